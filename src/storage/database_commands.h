#pragma once

#include "app/app.h"
#include "storage/facts_file.h"

#include <string>
#include <string_view>

namespace kalvendo {

// The catalogue files the file dialogs offer.
inline const FileFilter catalogueFilter{"Sample-Database", {"*.kvd"}};

enum class OpenStatus { Opened, NotOpened, NotACatalogue, RefusedExtension };
struct OpenResult {
    OpenStatus status = OpenStatus::Opened;
    int entriesLoaded = 0;
    // Entries whose files were missing, left out because autoDeleteInvalid is on.
    int entriesLeftOut = 0;
    // Entries kept although autoDeleteInvalid is on, because their medium is offline.
    int entriesKeptOffline = 0;
    // How the facts file beside the catalogue was read; without one, or when it
    // cannot be used, the facts are worked out again.
    FactsFileStatus facts = FactsFileStatus::Missing;
    // The version of the file when it was opened to be read.
    std::optional<FileVersion> fileVersion = std::nullopt;
};

// Replaces the catalogue and the rows by the entries of the file at path. A path
// without the .kvd extension empties currentCataloguePath and changes nothing else;
// a file that is not a plain file (a named pipe, a device, a folder), that cannot
// be opened, or whose reading runs out of memory changes nothing at all, and
// neither does text that is no catalogue (NotACatalogue). With autoDeleteInvalid
// on, only entries of a medium that is present and whose file is missing are left
// out; those of an offline medium stay (see MediaPresence).
OpenResult openCatalogueFile(App& app, const std::string& path);

enum class SaveStatus { Saved, NothingToSave, RefusedExtension, Failed, ChangedOnDisk };
// What a save does when the file at the current catalogue path is no longer the
// version this program last read or wrote there: write over it, or write nothing
// and say ChangedOnDisk.
enum class IfChangedOnDisk { Overwrite, Keep };
// Makes path the current catalogue file and writes the catalogue there; an empty
// catalogue writes nothing. A path without the .kvd extension empties
// currentCataloguePath and writes nothing. Once the catalogue file is in place, the
// facts file beside it is brought up to date; facts, when given, tells how.
SaveStatus saveCatalogueTo(App& app, const std::string& path, FactsFileStatus* facts = nullptr,
                           IfChangedOnDisk ifChanged = IfChangedOnDisk::Overwrite);

// The menu commands: they ask, call the work above and tell the user.
void openDatabase(App& app);
// Everything Open database does once its dialog returned path.
void openDatabaseFrom(App& app, const std::string& path);
// Save asks "The database was changed by another program since it was opened."
// (Overwrite, Save as..., Cancel) when the file is no longer the version this
// program last read or wrote; Cancel writes nothing and leaves the catalogue changed.
void saveDatabase(App& app);
void saveDatabaseAs(App& app);
void newDatabase(App& app);

// Before the catalogue goes (New, Open, the end of the program): when it is
// changed, asks "Save changes?" and saves on Save. True when the caller may go on:
// nothing was changed, the user discarded the changes, or the save wrote them;
// false after Cancel or a save that did not write.
bool mayReplaceCatalogue(App& app);

// What the user reads when path is refused as NotOpened or NotACatalogue.
std::string openFailureMessage(OpenStatus status, const std::string& path);

// The text after the last dot of the file name of path, upper-cased; empty without one.
std::string upperCaseExtension(std::string_view path);

} // namespace kalvendo
