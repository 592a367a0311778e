#include "ui/file_dialogs.h"

#include "ui/text_bytes.h"

#include <QFileInfo>

namespace kalvendo {

QStringList qtNameFilters(const FileFilter& filter) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns)
        patterns << fromBytes(pattern);
    return {fromBytes(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
            QLatin1Char(')')};
}

namespace {

std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const QString& title,
                                        const FileFilter& filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, title);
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
    return folderPicker(parent, QStringLiteral("Scanning"), filter,
                        QStringLiteral("all sound-files"), QStringLiteral("Scan..."));
}

std::unique_ptr<QFileDialog> makeCopyDestinationDialog(QWidget* parent, const FileFilter& filter) {
    return folderPicker(parent, QStringLiteral("Please choose destination"), filter,
                        QStringLiteral("chosen files"), QStringLiteral("Copy"));
}

std::unique_ptr<QFileDialog> makeOpenCatalogueDialog(QWidget* parent, const FileFilter& filter) {
    auto dialog = fileDialog(parent, QStringLiteral("Open Database"), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QFileDialog> makeSaveCatalogueDialog(QWidget* parent, const FileFilter& filter) {
    auto dialog = fileDialog(parent, QStringLiteral("Save as"), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

std::optional<ChosenPath> runPicker(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    return ChosenPath{toBytes(path), toBytes(QFileInfo(path).fileName())};
}

std::optional<std::string> runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return toBytes(dialog.selectedFiles().constFirst());
}

} // namespace kalvendo
