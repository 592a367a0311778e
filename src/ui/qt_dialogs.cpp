/*
 * Runs the window's modal dialogs and hands each answer back as bytes or app types, with an empty
 * optional where the user cancelled a picker or a form. The file and folder pickers share one
 * path: build the dialog, point it at the folder kept under a settings key, run it, then keep the
 * new folder if something was chosen. Text goes through fromBytes on its way into Qt and through
 * toBytes on its way out. Without a settings store the pickers still run, but no folder is read or
 * kept.
 */
#include "ui/qt_dialogs.h"

#include "platform/file_system.h"
#include "ui/file_dialogs.h"
#include "ui/relink_dialog.h"
#include "ui/template_dialogs.h"
#include "ui/text_bytes.h"
#include "ui/translations.h"

#include <QMessageBox>
#include <QPushButton>

namespace kalvendo {

void QtDialogs::showMessage(std::string_view text) {
    showMessageBox(parent_, translatedMessage(text));
}

// Returns the dialog it was given, so that the call can stand inside the call that runs it.
QFileDialog& QtDialogs::inLastFolder(QFileDialog& dialog, const SettingKey<QByteArray>& key) {
    if (store_ == nullptr)
        return dialog;
    // A kept folder may have been removed or its drive unplugged since, so it is used only while
    // it is still a directory; otherwise the dialog keeps its own starting folder.
    const QByteArray folder = store_->value(key);
    if (!folder.isEmpty() && isDirectory(folder.toStdString()))
        dialog.setDirectory(fromBytes(folder.toStdString()));
    return dialog;
}

// Call it after the dialog has run, as it reads the folder the dialog stands in at that moment. A
// cancelled dialog leaves the kept folder as it was.
void QtDialogs::keepFolder(const QFileDialog& dialog, const SettingKey<QByteArray>& key,
                           bool confirmed) {
    if (store_ != nullptr && confirmed)
        store_->setValue(key,
                         QByteArray::fromStdString(toBytes(dialog.directory().absolutePath())));
}

std::optional<ChosenPath> QtDialogs::chooseScanFolder(const FileFilter& filter) {
    const auto dialog = makeScanDialog(parent_, filter);
    std::optional<ChosenPath> chosen = runPicker(inLastFolder(*dialog, kept::scanFolder));
    keepFolder(*dialog, kept::scanFolder, chosen.has_value());
    return chosen;
}

std::optional<std::string> QtDialogs::askCdTitle() {
    CdTitleDialog dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return toBytes(dialog.cdTitle());
}

std::optional<std::string> QtDialogs::chooseCatalogueToOpen(const FileFilter& filter) {
    const auto dialog = makeOpenCatalogueDialog(parent_, filter);
    // Opening and saving share one key: a folder confirmed in either is where both start next
    // time.
    std::optional<std::string> chosen = runFileDialog(inLastFolder(*dialog, kept::catalogueFolder));
    keepFolder(*dialog, kept::catalogueFolder, chosen.has_value());
    return chosen;
}

std::optional<std::string> QtDialogs::chooseCatalogueToSave(const FileFilter& filter) {
    const auto dialog = makeSaveCatalogueDialog(parent_, filter);
    std::optional<std::string> chosen = runFileDialog(inLastFolder(*dialog, kept::catalogueFolder));
    keepFolder(*dialog, kept::catalogueFolder, chosen.has_value());
    return chosen;
}

void QtDialogs::showExtensionError() {
    ExtensionErrorDialog(parent_).exec();
}

std::optional<ChosenPath> QtDialogs::chooseCopyDestination(const FileFilter& filter) {
    const auto dialog = makeCopyDestinationDialog(parent_, filter);
    std::optional<ChosenPath> chosen = runPicker(inLastFolder(*dialog, kept::copyFolder));
    keepFolder(*dialog, kept::copyFolder, chosen.has_value());
    return chosen;
}

// Cancel gives current back too, so the caller sees a cancelled dialog and an unchanged text as
// the same answer.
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
    // The result of exec is not needed, because the dialog itself holds which of its answers was
    // given.
    dialog.exec();
    return dialog.answer();
}

// Returns the index of the pressed button in buttons. Callers must put the harmless answer last:
// with three buttons, Escape returns 2.
std::size_t QtDialogs::askQuestion(std::string_view question,
                                   const std::vector<std::string>& buttons) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kalvendo"), translatedMessage(question),
                    QMessageBox::NoButton, parent_);
    // Plain text keeps characters such as < and & in a question from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // Kept in the order of buttons, so that a position here is the index to return.
    std::vector<QPushButton*> made;
    for (const std::string& text : buttons)
        made.push_back(box.addButton(translatedMessage(text), QMessageBox::ActionRole));
    // With no buttons nothing is shown. The early return also keeps made.back() and made.size() -
    // 1 below valid.
    if (made.empty())
        return 0;
    // The questions ask before something is deleted or written over: Enter, like
    // Escape, gives the last answer, which leaves everything as it is.
    box.setDefaultButton(made.back());
    box.setEscapeButton(made.back());
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return i;
    // Reached when the box reports none of these buttons as clicked; that counts as the last
    // answer.
    return made.size() - 1;
}

std::optional<RelinkChoice>
QtDialogs::askRelink(const RelinkProposal& proposal,
                     const std::function<RelinkCounts(const RelinkChoice&)>& count) {
    RelinkDialog dialog(parent_, proposal, count);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace kalvendo
