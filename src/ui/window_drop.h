#pragma once

#include <QCoreApplication>
#include <QMimeData>
#include <QString>

#include <string>
#include <vector>

namespace kalvendo {

// What a drop on the window holds, sorted by what the window does with each item.
struct DroppedItems {
    std::vector<std::string> catalogues; // files with the .kvd extension
    std::vector<std::string> folders;    // as a scan names them: the root folder is ""
    std::vector<std::string> soundFiles; // files of the kinds that a scan takes
    // FLAC, Ogg and MP3 files while the Options leave compressed files out.
    int compressedLeftOut = 0;
    // Files of other kinds, what is not there, URLs of other machines or schemes.
    int others = 0;
};

enum class DropOutcome { Open, Scan, Refused };

// A drop on the window: a catalogue dropped alone is opened, folders and sound files
// are scanned as Scan HD scans them, anything else is left out with a word in the
// message field; a drop that holds nothing to take is refused.
class WindowDrop {
    Q_DECLARE_TR_FUNCTIONS(kalvendo::WindowDrop)
  public:
    // The local files and folders that the drop's URLs name, as bytes; a drop without
    // URLs holds nothing.
    static DroppedItems sort(const QMimeData& data, bool compressedFiles);
    static DropOutcome outcome(const DroppedItems& items);
    // What the message field says of what the drop cannot take; empty when it takes
    // everything.
    static QString refusal(const DroppedItems& items);
};

} // namespace kalvendo
