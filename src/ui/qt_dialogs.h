#pragma once

#include "app/interfaces.h"

#include <QWidget>

namespace kalvendo {

// The dialogs and message boxes of the window, each run modally.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    void showMessage(std::string_view text) override;
    std::optional<ChosenPath> chooseScanFolder(const FileFilter& filter) override;
    std::optional<std::string> askCdTitle() override;
    std::optional<std::string> chooseCatalogueToOpen(const FileFilter& filter) override;
    std::optional<std::string> chooseCatalogueToSave(const FileFilter& filter) override;
    void showExtensionError() override;
    std::optional<ChosenPath> chooseCopyDestination(const FileFilter& filter) override;
    std::string askDescription(std::string_view current) override;
    void askToInsertCd(std::string_view title) override;
    SaveChangesAnswer askToSaveChanges() override;

  private:
    QWidget* parent_;
};

} // namespace kalvendo
