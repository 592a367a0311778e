#pragma once

#include "app/interfaces.h"

#include <optional>
#include <string>

namespace kalvendo {

// Status fields of a console: nothing is shown.
class QuietStatus : public StatusFields {
  public:
    void setMessage(std::string_view) override {}
    void showMessageNow(std::string_view) override {}
    void withdrawMessage(std::string_view) override {}
    void setEntryCounter(std::string_view) override {}
    void startProgress(std::int64_t) override {}
    void advanceProgress() override {}
    void setTitle(std::string_view) override {}
};

// The console asks nothing: its commands call the work directly with what the
// command line gave. Messages go to standard error.
class ConsoleDialogs : public Dialogs {
  public:
    void showMessage(std::string_view text) override;
    std::optional<ChosenPath> chooseScanFolder(const FileFilter&) override { return {}; }
    std::optional<std::string> askCdTitle() override { return {}; }
    std::optional<std::string> chooseCatalogueToOpen(const FileFilter&) override { return {}; }
    std::optional<std::string> chooseCatalogueToSave(const FileFilter&) override { return {}; }
    void showExtensionError() override;
    std::optional<ChosenPath> chooseCopyDestination(const FileFilter&) override { return {}; }
    std::string askDescription(std::string_view current) override { return std::string(current); }
    void askToInsertCd(std::string_view) override {}
    // A console command saves only where its command line says so.
    SaveChangesAnswer askToSaveChanges() override { return SaveChangesAnswer::Discard; }
    // Nothing is done that was not asked for on the command line.
    std::size_t askQuestion(std::string_view, const std::vector<std::string>& buttons) override {
        return buttons.empty() ? 0 : buttons.size() - 1;
    }
    // kalvendo-cli relink takes its folders from the command line.
    std::optional<RelinkChoice>
    askRelink(const RelinkProposal&,
              const std::function<RelinkCounts(const RelinkChoice&)>&) override {
        return {};
    }
};

class NoMedia : public MediaControl {
  public:
    void setFileName(const std::string&) override {}
    void setPlayRange(std::int64_t, std::optional<std::int64_t>) override {}
    void setLoudness(std::optional<LoudnessFacts>) override {}
    void run() override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    bool isBusy() override { return false; }
};

} // namespace kalvendo
