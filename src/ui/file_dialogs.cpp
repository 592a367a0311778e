#include "ui/file_dialogs.h"

#include "platform/file_system.h"
#include "ui/text_bytes.h"
#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace kalvendo {

QStringList qtNameFilters(const FileFilter& filter) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
        patterns << fromBytes(pattern);
    return {translatedMessage(filter.description) + QStringLiteral(" (") +
            patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

void showMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kalvendo"), text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

// Whether Qt holds a path as the file system names it: Qt's text of it turns back
// into the same bytes. A name that is not UTF-8 does not.
bool qtHolds(const std::string& path) {
    return QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(path))).toStdString() ==
           path;
}

// The folder in which the user last confirmed a file dialog.
QString& lastFolder() {
    static QString folder;
    return folder;
}

// Qt opens a dialog in the working folder, and when it cannot hold that folder's
// name, silently in another one. The user is told, and the dialog opens where the
// last one was confirmed, or in the home folder.
void openInAFolderQtHolds(QFileDialog& dialog) {
    const std::optional<std::string> working = currentFolder();
    if (!working || qtHolds(*working))
        return;
    if (lastFolder().isEmpty())
        showMessageBox(
            dialog.parentWidget(),
            QCoreApplication::translate(
                "FileDialogs",
                "The file dialog cannot show the folder\n%1\nIt opens in your home folder instead.")
                .arg(fromBytes(*working)));
    dialog.setDirectory(lastFolder().isEmpty() ? QDir::homePath() : lastFolder());
}

// Whether the path is one that Qt made up for a name it could not hold: relative,
// or with a replacement character in a folder that does not exist.
bool madeUpByQt(const QString& chosen, const std::string& path) {
    if (path.empty() || path.front() != pathSeparator)
        return true;
    const std::size_t slash = path.find_last_of(pathSeparator);
    return chosen.contains(QChar::ReplacementCharacter) &&
           !isDirectory(slash == 0 ? std::string(1, pathSeparator) : path.substr(0, slash));
}

// The path the user confirmed, as bytes; nothing when cancelled, and nothing after
// a message when it is not the path of the folder the user was in.
std::optional<std::string> confirmedPath(QFileDialog& dialog) {
    openInAFolderQtHolds(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    std::string path = toBytes(chosen);
    if (madeUpByQt(chosen, path)) {
        showMessageBox(
            dialog.parentWidget(),
            QCoreApplication::translate("FileDialogs", "The file dialog cannot show this path:\n%1")
                .arg(chosen));
        return std::nullopt;
    }
    lastFolder() = dialog.directory().absolutePath();
    return path;
}

// The Open dialog takes no named pipe or device: reading one would wait for ever
// or never end.
class OpenCatalogueDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const std::string path = toBytes(files.constFirst());
            if (fileExists(path) && !isDirectory(path) && !isRegularFile(path)) {
                showMessageBox(this, QCoreApplication::translate(
                                         "Messages", "The database could not be opened:\n%1")
                                         .arg(files.constFirst()));
                return;
            }
        }
        QFileDialog::accept();
    }
};

template <typename Dialog = QFileDialog>
std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const QString& title,
                                        const FileFilter& filter) {
    std::unique_ptr<QFileDialog> dialog = std::make_unique<Dialog>(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(qtNameFilters(filter));
    return dialog;
}

std::unique_ptr<QFileDialog> folderPicker(QWidget* parent, const QString& title,
                                          const FileFilter& filter, const QString& name,
                                          const QString& accept) {
    auto dialog = fileDialog(parent, title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::Accept, accept);
    dialog->selectFile(name);
    return dialog;
}

} // namespace

std::unique_ptr<QFileDialog> makeScanDialog(QWidget* parent, const FileFilter& filter) {
    return folderPicker(parent, QCoreApplication::translate("FileDialogs", "Scanning"), filter,
                        QCoreApplication::translate("FileDialogs", "all sound-files"),
                        QCoreApplication::translate("FileDialogs", "Scan..."));
}

std::unique_ptr<QFileDialog> makeCopyDestinationDialog(QWidget* parent, const FileFilter& filter) {
    return folderPicker(parent,
                        QCoreApplication::translate("FileDialogs", "Please choose destination"),
                        filter, QCoreApplication::translate("FileDialogs", "chosen files"),
                        QCoreApplication::translate("FileDialogs", "Copy"));
}

std::unique_ptr<QFileDialog> makeOpenCatalogueDialog(QWidget* parent, const FileFilter& filter) {
    auto dialog = fileDialog<OpenCatalogueDialog>(
        parent, QCoreApplication::translate("FileDialogs", "Open Database"), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QFileDialog> makeSaveCatalogueDialog(QWidget* parent, const FileFilter& filter) {
    auto dialog = fileDialog(parent, QCoreApplication::translate("FileDialogs", "Save as"), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

std::optional<ChosenPath> runPicker(QFileDialog& dialog) {
    std::optional<std::string> path = confirmedPath(dialog);
    if (!path)
        return std::nullopt;
    const std::size_t slash = path->find_last_of(pathSeparator);
    std::string name = path->substr(slash + 1);
    return ChosenPath{std::move(*path), std::move(name)};
}

std::optional<std::string> runFileDialog(QFileDialog& dialog) {
    return confirmedPath(dialog);
}

} // namespace kalvendo
