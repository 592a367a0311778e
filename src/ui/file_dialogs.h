#pragma once

#include "app/interfaces.h"

#include <QFileDialog>
#include <QStringList>

#include <memory>

namespace kalvendo {

// A modal message box with an OK button and the program's name as its title.
void showMessageBox(QWidget* parent, const QString& text);

// Qt's name filter for each entry: "description (pattern pattern ...)".
QStringList qtNameFilters(const FileFilter& filter);

// The file dialogs, made afresh for every use.
std::unique_ptr<QFileDialog> makeScanDialog(QWidget* parent, const FileFilter& filter);
std::unique_ptr<QFileDialog> makeCopyDestinationDialog(QWidget* parent, const FileFilter& filter);
std::unique_ptr<QFileDialog> makeOpenCatalogueDialog(QWidget* parent, const FileFilter& filter);
std::unique_ptr<QFileDialog> makeSaveCatalogueDialog(QWidget* parent, const FileFilter& filter);

// The path the user confirmed and its last component; nothing when cancelled, or
// after a message when Qt could not hold the name of the folder it is in.
std::optional<ChosenPath> runPicker(QFileDialog& dialog);
std::optional<std::string> runFileDialog(QFileDialog& dialog);

} // namespace kalvendo
