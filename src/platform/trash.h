#pragma once

#include <string>

namespace kalvendo {

// The desktop's trash (the freedesktop.org trash): the home trash under
// $XDG_DATA_HOME/Trash (~/.local/share/Trash) for files on its file system, and
// for files elsewhere the trash at the top of their file system ($topdir/.Trash/UID
// or $topdir/.Trash-UID) where one is there already.
enum class TrashOutcome { Moved, NoTrash, Failed };

// Whether a file at path could go to a trash.
bool hasTrashFor(const std::string& path);
// Moves the file (or link) at path to its trash, with the note of where it was and
// when it went, so that a file manager can put it back. NoTrash when none takes
// it; Failed when it could not be moved, and the file is then where it was.
TrashOutcome moveToTrash(const std::string& path);

} // namespace kalvendo
