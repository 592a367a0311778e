#pragma once

#include "core/catalogue.h"
#include "core/sample_record.h"
#include "platform/file_system.h"
#include "storage/catalogue_fields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kalvendo {

// Saturating decimal conversion: leading white space, an optional sign, digits;
// anything after them is ignored, and no digit gives 0.
std::int32_t parseIntegerField(std::string_view text, std::size_t* end = nullptr);

// Reads a catalogue file as it was written: a count line, then entries until the
// end of the file. Malformed content never stops it; missing fields read as empty
// or 0. Text-mode line ends: CR LF and a lone LF are both a line feed; a file whose
// first line ends in a lone CR (as old Mac editors wrote them) has CR line ends,
// and every CR in it is a line feed.
class CatalogueFileReader {
  public:
    static constexpr std::size_t defaultBufferBytes = std::size_t{1} << 20;
    // The file is read through a buffer of bufferBytes; lines longer than it are
    // read field by field. Any size reads the same entries.
    explicit CatalogueFileReader(std::size_t bufferBytes = defaultBufferBytes)
        : bufferBytes_(bufferBytes < 2 ? 2 : bufferBytes) {}
    bool open(const std::string& path);
    // The version of the file opened, as it was when it was opened.
    const std::optional<FileVersion>& fileVersion() const { return version_; }
    // Opens the file that whole has open, to read the entries of its bytes
    // [begin, end) only, where begin is the start of a line and the count line said
    // whether texts are escaped. The very file whole reads is read, whatever another
    // program puts under its name meanwhile.
    bool openStretch(const CatalogueFileReader& whole, std::uint64_t begin, std::uint64_t end,
                     bool escaped);
    // Another handle of the file opened.
    RawFile sameFile() const { return file_.duplicate(); }
    std::int32_t readCountLine();
    bool atEnd() const { return atEnd_; }
    SampleRecord readEntry();
    bool escaped() const { return escaped_; }
    // After the whole file was read: false for text that is no catalogue, a file
    // with something in it whose first line holds no number and none of whose
    // further lines holds an entry's ten commas. An empty file, or one of white
    // space only, is an empty catalogue.
    bool isCatalogue() const { return countHasNumber_ || sawEntryLine_ || !sawContent_; }
    // Where in the file the next entry begins.
    std::uint64_t offset() const { return fileOffset_ - (end_ - pos_); }
    // True once an entry ran on past the line it began on: one of its first ten
    // fields took in a line feed or reached the end of what is read.
    bool ranOn() const { return ranOn_; }
    // What isCatalogue goes by, as a reader of a stretch of the file saw it; the
    // reader of the count line takes in what the readers of the stretches saw.
    struct Seen {
        bool entryLine = false;
        bool content = false;
    };
    Seen seen() const { return {sawEntryLine_, sawContent_}; }
    void sawAlso(Seen seen) {
        sawEntryLine_ = sawEntryLine_ || seen.entryLine;
        sawContent_ = sawContent_ || seen.content;
    }

  private:
    bool openFile(RawFile file);
    bool fill();
    long long readMore(char* into, std::size_t size);
    // Whether the first line end of the file is a lone CR.
    bool hasCrLineEnds();
    // Turns the CR line ends of bytes just read into line feeds.
    void translateLineEnds(std::size_t from);
    // Keeps the unread bytes and reads more after them; false at the end of the file
    // or when the buffer is full.
    bool fillMore();
    // Reads an entry whose whole line is in the buffer and has ten commas.
    bool readLineEntry(SampleRecord& record);
    void setFields(SampleRecord& record,
                   const std::array<std::string_view, catalogueFieldCount>& fields);
    template <std::size_t I> void setField(SampleRecord& r, std::string_view text) {
        constexpr CatalogueField field = catalogueFields[I];
        if constexpr (field.text == nullptr)
            r.*field.number = parseIntegerField(text);
        else if constexpr (field.shared)
            r.*field.text = textField(text, &lastShared_[I]);
        else
            r.*field.text = textField(text, nullptr);
    }
    // Copies up to the delimiter (not consumed) or the end of the file into field.
    void readField(char delimiter, std::string& field);
    void consumeOne();
    void skipWhiteSpace();
    SharedText textField(std::string_view text, SharedText* reuse);

    std::size_t bufferBytes_;
    RawFile file_;
    std::optional<FileVersion> version_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t fileOffset_ = 0;
    std::uint64_t stretchEnd_ = std::uint64_t(-1);
    bool fileEnded_ = false;
    bool ranOn_ = false;
    bool atEnd_ = false;
    bool escaped_ = false;
    bool crLineEnds_ = false;
    bool countHasNumber_ = false;
    bool sawEntryLine_ = false;
    bool sawContent_ = false;
    std::array<std::string, catalogueFieldCount> fieldTexts_;
    std::string decoded_;
    std::array<SharedText, catalogueFieldCount> lastShared_;
    TextChunks chunks_;
};

// What readEntriesAfterCountLine did: entries read, and those of them left out.
struct EntriesRead {
    std::int64_t read = 0;
    std::int64_t leftOut = 0;
};

// Reads the entries after the count line that reader has just read to the end of
// its file, adding to entries, in file order, those for which
// keep is true. A large file is cut at line ends into stretches that several
// threads read at once (keep is called on them). Where a stretch holds an entry
// that runs on past its line, the rest of the file is read again from there in one
// pass, so that the entries are always those of a reading from start to end.
// progress(n) is called now and then on the calling thread with the number of
// entries read so far. Throws std::bad_alloc when memory runs out. Without keep,
// every entry is added. A stretch holds at least smallestStretch bytes.
EntriesRead readEntriesAfterCountLine(CatalogueFileReader& reader, Catalogue& entries, int threads,
                                      const std::function<bool(const SampleRecord&)>& keep,
                                      const std::function<void(std::int64_t)>& progress,
                                      std::uint64_t smallestStretch = std::uint64_t{4} << 20);

} // namespace kalvendo
