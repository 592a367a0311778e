#pragma once

#include "core/catalogue.h"
#include "platform/file_system.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalvendo {

// Writes the catalogue, head to tail, as a count line and one line of eleven
// comma-separated fields per entry with a non-empty fileName, each line ended by
// CR LF. When some text holds a comma where the format cannot carry one, a line
// break, or a leading blank in a fileName, the count line is followed by
// " escaped" and every text is written with "%", ",", CR and LF as %25, %2C, %0D
// and %0A. The file is written beside the target and moved over it only once it
// is complete and on disk. False when the file could not be written; the old
// file is then as it was.
bool writeCatalogueFile(const std::string& path, const Catalogue& catalogue);

// Whether the catalogue needs the escaped form to come back as written.
bool catalogueNeedsEscaping(const Catalogue& catalogue);

// Reads a catalogue file as it was written: a count line, then entries until the
// end of the file. Malformed content never stops it; missing fields read as empty
// or 0. Text-mode line ends: CR LF and a lone LF are both a line feed.
class CatalogueFileReader {
  public:
    bool open(const std::string& path);
    std::int32_t readCountLine();
    bool atEnd() const { return atEnd_; }
    SampleRecord readEntry();
    bool escaped() const { return escaped_; }

  private:
    bool fill();
    // Keeps the unread bytes and reads more after them; false at the end of the file
    // or when the buffer is full.
    bool fillMore();
    // Reads an entry whose whole line is in the buffer and has ten commas.
    bool readLineEntry(SampleRecord& record);
    // Copies up to the delimiter (not consumed) or the end of the file into field_.
    void readField(char delimiter);
    void consumeOne();
    void skipWhiteSpace();
    std::int32_t integerField();
    SharedText textField(std::string_view text, SharedText* reuse = nullptr);

    RawFile file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool fileEnded_ = false;
    bool atEnd_ = false;
    bool escaped_ = false;
    std::string field_;
    std::string decoded_;
    SharedText lastFolder_;
    SharedText lastMedium_;
    SharedText lastDate_;
};

// Saturating decimal conversion: leading white space, an optional sign, digits;
// anything after them is ignored, and no digit gives 0.
std::int32_t parseIntegerField(std::string_view text, std::size_t* end = nullptr);

} // namespace kalvendo
