#pragma once

#include "core/settings.h"
#include "core/sorted_rows.h"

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
};

// The status fields of the main window.
class StatusFields {
  public:
    virtual ~StatusFields() = default;
    virtual void setMessage(std::string_view text) = 0;
    // Shows the message field's text at once, while the command goes on.
    virtual void repaintMessage() = 0;
    virtual void setEntryCounter(std::string_view text) = 0;
    virtual void setProgressRange(int low, int high) = 0;
    virtual void setProgressStep(int step) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void stepProgress() = 0;
};

// A path chosen in a file dialog and its last component.
struct ChosenPath {
    std::string path;
    std::string name;
};

// The dialogs and message boxes that commands open. Each returns when the user
// has answered; nullopt means cancelled.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual void showMessage(std::string_view text) = 0;
    virtual std::optional<ChosenPath> chooseScanFolder() = 0;
    virtual std::optional<std::string> askCdTitle() = 0;
    virtual std::optional<std::string> chooseCatalogueToOpen() = 0;
    virtual std::optional<std::string> chooseCatalogueToSave() = 0;
    virtual void showExtensionError() = 0;
    virtual std::optional<ChosenPath> chooseCopyDestination() = 0;
    // The text after the dialog: the edited one after OK, current after Escape.
    virtual std::string askDescription(std::string_view current) = 0;
    virtual void askToInsertCd(std::string_view title) = 0;
};

// The player: a file name that opens the file and then reports that it is open
// (onMediaOpened), a start, a stop, and whether it is playing now. Every change of
// state is reported too (onMediaStateChange).
class MediaControl {
  public:
    virtual ~MediaControl() = default;
    virtual void setFileName(const std::string& path) = 0;
    virtual void run() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
};

} // namespace kalvendo
