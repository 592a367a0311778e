#pragma once

#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

namespace kalvendo {

// Files for another program, by drag or clipboard: a text/uri-list of file URLs made
// from the paths' bytes, and the paths as plain text.
std::unique_ptr<QMimeData> filesMimeData(const std::vector<std::string>& paths);

// The same for the clipboard, with the list of copied files that GNOME's file
// manager pastes from.
std::unique_ptr<QMimeData> clipboardFilesMimeData(const std::vector<std::string>& paths);

} // namespace kalvendo
