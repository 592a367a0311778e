#pragma once

#include "app/app.h"

#include <string>
#include <vector>

namespace kalvendo {

enum class CopyOutcome { Copied, SourceUnreadable, SameFile, TargetUnwritable, WriteFailed };
// Copies the file of each of rows (ascending row numbers), the last row first, into
// folder under the row's name; one outcome per row, in the order they were copied.
std::vector<CopyOutcome> copyRowFiles(App& app, const std::vector<int>& rows,
                                      const std::string& folder);

enum class DeleteOutcome { Deleted, RowWithoutEntry, NotDeleted };
// Deletes the file of each row's entry, then the entry and the row; a row without
// an entry loses only its row, and a file that cannot be deleted keeps both. Only
// sound files (of the extensions the scans find) are deleted, and they go to the
// desktop's trash where their file system has one, for good only where it has
// none. The last row first; one outcome per row, in that order.
std::vector<DeleteOutcome> deleteRowFiles(App& app, const std::vector<int>& rows);
// Removes each row and its entry; the files stay. Returns the entries removed.
int deleteRowReferences(App& app, const std::vector<int>& rows);
// Sets the description of a row and of its entry; false, and the cell reads
// "Error", when the row has no entry.
bool describeRow(App& app, int row, std::string_view text);

// The menu commands: they take the selected rows, ask, call the work and tell.
// Delete file asks once for the whole selection: "Delete 3 files from the disk?"
// (with "permanently" where a file has no trash), Delete or Cancel.
void copyFiles(App& app);
void deleteFiles(App& app);
void deleteReferences(App& app);
void changeDescription(App& app);

} // namespace kalvendo
