#include "ui/qt_dialogs.h"

#include "ui/file_dialogs.h"
#include "ui/template_dialogs.h"
#include "ui/text_bytes.h"
#include "ui/translations.h"

namespace kalvendo {

void QtDialogs::showMessage(std::string_view text) {
    showMessageBox(parent_, translatedMessage(text));
}

std::optional<ChosenPath> QtDialogs::chooseScanFolder(const FileFilter& filter) {
    return runPicker(*makeScanDialog(parent_, filter));
}

std::optional<std::string> QtDialogs::askCdTitle() {
    CdTitleDialog dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return toBytes(dialog.cdTitle());
}

std::optional<std::string> QtDialogs::chooseCatalogueToOpen(const FileFilter& filter) {
    return runFileDialog(*makeOpenCatalogueDialog(parent_, filter));
}

std::optional<std::string> QtDialogs::chooseCatalogueToSave(const FileFilter& filter) {
    return runFileDialog(*makeSaveCatalogueDialog(parent_, filter));
}

void QtDialogs::showExtensionError() {
    ExtensionErrorDialog(parent_).exec();
}

std::optional<ChosenPath> QtDialogs::chooseCopyDestination(const FileFilter& filter) {
    return runPicker(*makeCopyDestinationDialog(parent_, filter));
}

std::string QtDialogs::askDescription(std::string_view current) {
    const QString shown = fromBytes(current);
    DescriptionDialog dialog(parent_, shown);
    // An unchanged text keeps its bytes, also those that UTF-8 cannot carry.
    if (dialog.exec() != QDialog::Accepted || dialog.newDescription() == shown)
        return std::string(current);
    return toBytes(dialog.newDescription());
}

void QtDialogs::askToInsertCd(std::string_view title) {
    InsertCdDialog(parent_, fromBytes(title)).exec();
}

SaveChangesAnswer QtDialogs::askToSaveChanges() {
    SaveChangesDialog dialog(parent_);
    dialog.exec();
    return dialog.answer();
}

} // namespace kalvendo
