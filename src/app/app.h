#pragma once

#include "analysis/facts_table.h"
#include "app/interfaces.h"
#include "app/media_presence.h"
#include "core/catalogue.h"
#include "core/settings.h"
#include "platform/file_system.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kalvendo {

// A row's file as the playback state names it: its Name, Path and Medium texts.
struct PlayedFile {
    std::string fileName, folderPath, medium;
    friend bool operator==(const PlayedFile&, const PlayedFile&) = default;
};

struct PlaybackState {
    std::int32_t playAllIndex = -1;
    bool isPlaying = false;
    std::string insertedCdTitle;
    bool awaitingOpen = false;
    // What playback last wrote in the message field, to be taken back when it is
    // over: "Playing NAME" of a sequence's row, "Cannot play NAME".
    std::string sequenceMessage;
    std::string failureMessage;
    // The file handed to the player last, and the one that plays now: from the
    // player's report that it is open until its sound ends or stops.
    std::optional<PlayedFile> handedOver;
    std::optional<PlayedFile> playing;
};

// What every command reaches: the catalogue, the settings, the file last opened
// or saved, the playback state, and the window through its interfaces.
struct App {
    App(RowList& rowList, StatusFields& statusFields, Dialogs& dialogs, MediaControl& media)
        : rowList(rowList), status(statusFields), dialogs(dialogs), media(media) {
        // The rows are shown, sorted and filtered by their facts too.
        rowList.rows().setFacts(&facts);
        rowList.rows().setEntries(&catalogue);
    }

    Catalogue catalogue;
    Settings settings;
    std::string currentCataloguePath;
    // The catalogue file as this program last read or wrote it. A Save to that path
    // that finds another version there asks before it writes over what another
    // program wrote.
    struct KnownFile {
        std::string path;
        FileVersion version;
    };
    std::optional<KnownFile> catalogueFileKnown;
    // The version known of the file at path; nothing when it was neither read nor
    // written here under that name.
    std::optional<FileVersion> knownVersionOf(const std::string& path) const {
        if (!catalogueFileKnown || catalogueFileKnown->path != path)
            return std::nullopt;
        return catalogueFileKnown->version;
    }
    void knowCatalogueFile(const std::string& path, const std::optional<FileVersion>& version) {
        if (version)
            catalogueFileKnown = KnownFile{path, *version};
        else
            catalogueFileKnown.reset();
    }
    // The facts of the entries' sounds, kept in the facts file beside the catalogue.
    FactsTable facts;
    PlaybackState playback;
    // Which media were reachable when last checked; the window keeps it fresh.
    MediaPresence presence;

    RowList& rowList;
    StatusFields& status;
    Dialogs& dialogs;
    MediaControl& media;

    SortedRows& rows() { return rowList.rows(); }
    void showEntryCount() { status.setEntryCounter(catalogue.countText()); }

    // Whether the catalogue differs from its file (or holds entries never saved).
    // Every command that changes the catalogue marks it; a save, an open and a new
    // catalogue clear the mark. The window's title follows both this and
    // currentCataloguePath.
    bool catalogueChanged() const { return catalogueChanged_; }
    void markCatalogueChanged();
    void markCatalogueUnchanged();
    // Shows the title again, for a change of currentCataloguePath alone.
    void showTitle();

  private:
    bool catalogueChanged_ = false;
};

// "Kalvendo 1.0", then " - " and the catalogue file's name when there is one, then
// " *" while the catalogue is changed.
std::string catalogueTitle(const std::string& cataloguePath, bool changed);

// The files the folder pickers of the scans and of Copy file show: every file.
inline const FileFilter soundFilesFilter{"sound-files", {"*"}};

// Adds the row of a record, placed by its name before rows of an equal name. The
// row knows where it was placed, so it always gets its own texts. When record is
// the catalogue's first or last entry, or a copy of it, the row shows that entry
// instead of a copy: add the entry first, then its row. An entry with a row leaves
// the catalogue after its row, or with it through removeRowAndEntry.
void addRow(App& app, const SampleRecord& record, KilobyteRounding rounding);
// The same for an entry of the catalogue, wherever it is in the list, which the row
// shows.
void addRowOfEntry(App& app, const SampleRecord& entry, KilobyteRounding rounding);

// Removes a row and the entry found for it. That entry may be another row's (one of
// equal texts): that row keeps what it shows.
void removeRowAndEntry(App& app, int row, Catalogue::Position entry);

// The full path of a row's file: its Path cell, the separator and its Name cell.
std::string rowFilePath(const Row& row);

// The folder of a path chosen in a file dialog: the path without the name and
// the separator before it.
std::string folderOfChosenPath(const ChosenPath& chosen);

} // namespace kalvendo
