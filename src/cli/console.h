#pragma once

#include "app/interfaces.h"

#include <optional>
#include <string>

namespace kalvendo {

// Status fields of a console: nothing is shown.
class QuietStatus : public StatusFields {
  public:
    void setMessage(std::string_view text) override { message = std::string(text); }
    void repaintMessage() override {}
    void setEntryCounter(std::string_view text) override { entryCounter = std::string(text); }
    void setProgressRange(int, int) override {}
    void setProgressStep(int) override {}
    void setProgressPosition(int) override {}
    void stepProgress() override {}
    std::string message;
    std::string entryCounter;
};

// Dialogs answered from the command line; messages go to standard error.
class ConsoleDialogs : public Dialogs {
  public:
    void showMessage(std::string_view text) override;
    std::optional<ChosenPath> chooseScanFolder() override { return scanFolder; }
    std::optional<std::string> askCdTitle() override { return cdTitle; }
    std::optional<std::string> chooseCatalogueToOpen() override { return catalogueToOpen; }
    std::optional<std::string> chooseCatalogueToSave() override { return catalogueToSave; }
    void showExtensionError() override;
    std::optional<ChosenPath> chooseCopyDestination() override { return std::nullopt; }
    std::string askDescription(std::string_view current) override { return std::string(current); }
    void askToInsertCd(std::string_view) override {}

    std::optional<ChosenPath> scanFolder;
    std::optional<std::string> cdTitle;
    std::optional<std::string> catalogueToOpen;
    std::optional<std::string> catalogueToSave;
    int messagesShown = 0;
};

class NoMedia : public MediaControl {
  public:
    void setFileName(const std::string&) override {}
    void run() override {}
    void stop() override {}
    bool isPlaying() override { return false; }
};

} // namespace kalvendo
