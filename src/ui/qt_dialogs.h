#pragma once

#include "app/interfaces.h"
#include "ui/settings_store.h"

#include <QFileDialog>

#include <QWidget>

namespace kalvendo {

// The dialogs and message boxes of the window, each run modally.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    // Each file dialog opens in the folder where the user last confirmed one of its
    // kind, also in a later run.
    void useSettings(SettingsStore& store) { store_ = &store; }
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
    std::size_t askQuestion(std::string_view question,
                            const std::vector<std::string>& buttons) override;
    std::optional<RelinkChoice>
    askRelink(const RelinkProposal& proposal,
              const std::function<RelinkCounts(const RelinkChoice&)>& count) override;

  private:
    QFileDialog& inLastFolder(QFileDialog& dialog, const SettingKey<QByteArray>& key);
    void keepFolder(const QFileDialog& dialog, const SettingKey<QByteArray>& key, bool confirmed);

    QWidget* parent_;
    SettingsStore* store_ = nullptr;
};

} // namespace kalvendo
