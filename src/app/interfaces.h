#pragma once

#include "audio/play_signal.h"
#include "core/sorted_rows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

// The list of rows as the commands see it: the rows themselves and which of them
// the user has selected.
class RowList {
  public:
    virtual ~RowList() = default;
    virtual SortedRows& rows() = 0;
    // The selected rows in ascending order.
    virtual std::vector<int> selectedRows() = 0;
    // Makes exactly these rows, given in ascending order, the selection.
    virtual void setSelectedRows(const std::vector<int>& rows) = 0;
    // The rows shown, in the order shown: every row, unless a filter leaves some
    // out. The count settles the rows first.
    virtual int shownCount() { return rows().count(); }
    virtual int shownRow(int position) { return position; }
    // Where a row is shown, or -1 when it is not.
    virtual int positionShown(int row) { return row; }
    // The file that plays is another now (or none): a list that shows its rows
    // marks the playing one.
    virtual void playingChanged() {}
};

// The status fields of the main window: the message field, the entry counter and
// the progress bar.
class StatusFields {
  public:
    virtual ~StatusFields() = default;
    // The message field's text, shown when the window next paints.
    virtual void setMessage(std::string_view text) = 0;
    // The message field's text, shown at once while the command goes on.
    virtual void showMessageNow(std::string_view text) = 0;
    // The message field empties if it still shows text: what it told is over.
    virtual void withdrawMessage(std::string_view text) = 0;
    virtual void setEntryCounter(std::string_view text) = 0;
    // An empty bar for total steps; a total of 0 or below shows an empty bar.
    virtual void startProgress(std::int64_t total) = 0;
    virtual void advanceProgress() = 0;
    // The window's title: the program, the catalogue's file and whether it is changed.
    virtual void setTitle(std::string_view text) = 0;
};

// A path chosen in a file dialog and its last component.
struct ChosenPath {
    std::string path;
    std::string name;
};

// One entry of a file dialog's list of file types: what the user reads and the
// name patterns it stands for.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// The answers to "Save changes?".
enum class SaveChangesAnswer { Save, Discard, Cancel };

// What Relink folder proposes: the folder of the row it was chosen on, and that
// row's medium.
struct RelinkProposal {
    std::string folder;
    std::string medium;
};
// What the user chose: the folder prefix to replace, the folder that takes its
// place, and whether only entries of the proposal's medium change.
struct RelinkChoice {
    std::string from;
    std::string to;
    bool rowMediumOnly = false;
};
// How many entries a choice would change, and of how many of them, checked one
// by one up to a limit, the file exists at its new path.
struct RelinkCounts {
    std::int64_t entries = 0;
    std::int64_t checked = 0;
    std::int64_t existing = 0;
};

// The dialogs and message boxes that commands open. Each returns when the user
// has answered; nullopt means cancelled.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void showMessage(std::string_view text) = 0;
    virtual std::optional<ChosenPath> chooseScanFolder(const FileFilter& filter) = 0;
    virtual std::optional<std::string> askCdTitle() = 0;
    virtual std::optional<std::string> chooseCatalogueToOpen(const FileFilter& filter) = 0;
    virtual std::optional<std::string> chooseCatalogueToSave(const FileFilter& filter) = 0;
    virtual void showExtensionError() = 0;
    virtual std::optional<ChosenPath> chooseCopyDestination(const FileFilter& filter) = 0;
    // The text after the dialog: the edited one after OK, current after Escape.
    virtual std::string askDescription(std::string_view current) = 0;
    virtual void askToInsertCd(std::string_view title) = 0;
    // "Save changes?" with the buttons "Save", "Discard" and "Cancel".
    virtual SaveChangesAnswer askToSaveChanges() = 0;
    // A question with buttons, the first the default and the last the one that
    // Escape and the close box stand for. The index of the button the user chose.
    virtual std::size_t askQuestion(std::string_view question,
                                    const std::vector<std::string>& buttons) = 0;
    // Asks which folder to relink to which; count gives the figures of a choice,
    // for the dialog to show while the user makes it.
    virtual std::optional<RelinkChoice>
    askRelink(const RelinkProposal& proposal,
              const std::function<RelinkCounts(const RelinkChoice&)>& count) = 0;
};

// The player: a file name that opens the file and then reports that it is open
// (onMediaOpened), a start, a stop, and whether it is playing now. Every change of
// state is reported too (onMediaStateChange).
class MediaControl {
  public:
    virtual ~MediaControl() = default;
    virtual void setFileName(const std::string& path) = 0;
    // The frames of the file handed over next that are played: from start up to end,
    // or to the file's end. Each file handed over plays from its start otherwise.
    virtual void setPlayRange(std::int64_t start, std::optional<std::int64_t> end) = 0;
    // The loudness facts of the file handed over next, for playing at matched
    // loudness; nullopt when it has none.
    virtual void setLoudness(std::optional<LoudnessFacts> facts) = 0;
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
    // Whether something plays or is on its way to play: what a toggle between play
    // and stop goes by.
    virtual bool isBusy() = 0;
};

} // namespace kalvendo
