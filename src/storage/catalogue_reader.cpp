/*
 * Parses a comma-separated catalogue through a refillable buffer, with one reader or with several
 * on cuts of the same file. A reader is opened, reads the count line, which also settles whether
 * texts are escaped, then yields entries until atEnd(). Each entry is first tried as a whole line
 * in the buffer; if that fails, nothing is consumed and the fields are gathered one by one.
 * readEntriesAfterCountLine cuts a large file at line feeds, gives each cut its own reader and
 * joins the results in file order, reading again from the first cut that cannot stand alone.
 */
#include "storage/catalogue_reader.h"

#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvendo {

namespace {

// The positions of the first ten commas in [begin, end); false when there are fewer.
bool findTenCommas(const char* begin, const char* end, const char* commas[10]) {
    int found = 0;
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    // A chunk is loaded only while 16 bytes remain before end, so no load reads past the line; the
    // up to 15 bytes left over go to the plain loop below.
    for (; at + 16 <= end && found < 10; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, comma)));
        while (mask != 0 && found < 10) {
            // Bit n of the mask stands for byte n of the chunk, so taking the lowest set bit first
            // yields the commas in line order.
            commas[found++] = at + __builtin_ctz(mask);
            mask &= mask - 1;
        }
    }
    if (found == 10)
        return true;
#endif
    for (; at < end && found < 10; ++at)
        if (*at == ',')
            commas[found++] = at;
    return found == 10;
}

// Gives -1 for anything but a hex digit, which textField uses to leave a "%" that starts no escape
// as it is.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::int32_t parseIntegerField(std::string_view text, std::size_t* end) {
    // The common case first: nothing but up to nine digits.
    if (end == nullptr && !text.empty() && text.size() <= 9) {
        std::int64_t value = 0;
        bool digitsOnly = true;
        for (char c : text) {
            digitsOnly = digitsOnly && c >= '0' && c <= '9';
            // A character that is no digit makes value meaningless, but it is then discarded; nine
            // digits reach at most 999999999, so this path needs no clamping.
            value = value * 10 + (c - '0');
        }
        if (digitsOnly)
            return static_cast<std::int32_t>(value);
    }
    std::size_t i = 0;
    while (i < text.size() && isCatalogueWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // One above the largest int32, so that -2147483648 can be held before the sign is applied.
    // Clamping at each digit keeps value from overflowing however long the number is:
    // "99999999999" ends as 2147483647, and with a minus as -2147483648.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min(value * 10 + (text[i] - '0'), limit);
        ++i;
    }
    if (end != nullptr)
        *end = i;
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit - 1));
}

bool CatalogueFileReader::open(const std::string& path) {
    // Only a plain file: a named pipe would wait for a writer for ever, and a device
    // such as /dev/zero never ends.
    return openFile(RawFile::openRegularForReading(path));
}

bool CatalogueFileReader::openFile(RawFile file) {
    file_ = std::move(file);
    if (!file_.isOpen())
        return false;
    version_ = file_.version();
    buffer_.resize(bufferBytes_);
    // Must be settled before the first fill, which translates by it. It reads at offset 0 without
    // moving fileOffset_, so a reader of a stretch judges line ends by the head of the file too.
    crLineEnds_ = hasCrLineEnds();
    return true;
}

// Compares the first CR with the first LF in the head: "12\r34" has CR line ends, while "12\r\n34"
// and "12\n34\r" do not.
bool CatalogueFileReader::hasCrLineEnds() {
    char head[4096];
    const long long got = file_.readAt(head, sizeof head, 0);
    if (got <= 0)
        return false;
    const auto size = static_cast<std::size_t>(got);
    const char* end = static_cast<const char*>(std::memchr(head, '\n', size));
    const char* cr = static_cast<const char*>(std::memchr(head, '\r', size));
    if (cr == nullptr || (end != nullptr && end < cr))
        return false;
    // A CR as the last byte read is a line end of its own only at the end of the file.
    if (cr + 1 == head + size)
        return size < sizeof head;
    return cr[1] != '\n';
}

// Replaces byte for byte, so positions in the buffer still match offsets in the file. Bytes before
// from were translated when they were read.
void CatalogueFileReader::translateLineEnds(std::size_t from) {
    if (!crLineEnds_)
        return;
    for (std::size_t i = from; i < end_; ++i)
        if (buffer_[i] == '\r')
            buffer_[i] = '\n';
}

bool CatalogueFileReader::openStretch(const CatalogueFileReader& whole, std::uint64_t begin,
                                      std::uint64_t end, bool escaped) {
    if (!openFile(whole.file_.duplicate()))
        return false;
    // The range has to be in place before skipWhiteSpace, which causes the first read. A stretch
    // of nothing but white space is at its end right after opening and yields no entry.
    fileOffset_ = begin;
    stretchEnd_ = end;
    escaped_ = escaped;
    // What the entry before this stretch would have skipped.
    skipWhiteSpace();
    return true;
}

// File content reaches the buffer through here, so fileOffset_ is the offset just after the last
// buffered byte, as offset() needs. The end of a stretch gives 0, like the end of the file, and
// callers take a failed read as the end too.
long long CatalogueFileReader::readMore(char* into, std::size_t size) {
    if (fileOffset_ >= stretchEnd_)
        return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, stretchEnd_ - fileOffset_));
    const long long got = file_.readAt(into, size, fileOffset_);
    if (got > 0)
        fileOffset_ += static_cast<std::uint64_t>(got);
    return got;
}

// Overwrites the buffer, so it may be called only when pos_ == end_; fillMore is the one that
// keeps unread bytes.
bool CatalogueFileReader::fill() {
    if (fileEnded_)
        return false;
    const long long got = readMore(buffer_.data(), buffer_.size());
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (end_ == 0)
        fileEnded_ = true;
    translateLineEnds(0);
    return end_ > 0;
}

void CatalogueFileReader::readField(char delimiter, std::string& field) {
    field.clear();
    bool found = false;
    while (!found) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            break;
        }
        const char* start = buffer_.data() + pos_;
        const auto* hit = static_cast<const char*>(std::memchr(start, delimiter, end_ - pos_));
        const std::size_t length =
            hit != nullptr ? static_cast<std::size_t>(hit - start) : end_ - pos_;
        // A field may span several fills, so its pieces are collected in field, which outlives the
        // buffer's content.
        field.append(start, length);
        pos_ += length;
        found = hit != nullptr;
    }
    // The last field is exempt, since the final line may end with the file instead of a line feed.
    if (delimiter != '\n' && (!found || field.find('\n') != std::string::npos))
        ranOn_ = true;
    // Text mode: a CR directly before a LF is part of the line feed.
    if (field.find('\r') == std::string::npos)
        return;
    // The line feed itself is not in field, so its CR is the last character and the loop below
    // would not see the pair.
    if (found && delimiter == '\n' && field.back() == '\r')
        field.pop_back();
    std::size_t out = 0;
    for (std::size_t in = 0; in < field.size(); ++in) {
        if (field[in] == '\r' && in + 1 < field.size() && field[in + 1] == '\n')
            continue;
        field[out++] = field[in];
    }
    field.resize(out);
}

void CatalogueFileReader::consumeOne() {
    if (pos_ == end_ && !fill()) {
        atEnd_ = true;
        return;
    }
    ++pos_;
}

// Steps over the line feed that ended the last line, blank lines and leading blanks. Looking ahead
// like this sets atEnd_ straight after the last entry, so trailing blank lines do not produce an
// empty one.
void CatalogueFileReader::skipWhiteSpace() {
    for (;;) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            return;
        }
        if (!isCatalogueWhiteSpace(buffer_[pos_]))
            return;
        ++pos_;
    }
}

std::int32_t CatalogueFileReader::readCountLine() {
    std::string& field = fieldTexts_[0];
    readField('\n', field);
    skipWhiteSpace();
    std::size_t end = 0;
    const std::int32_t count = parseIntegerField(field, &end);
    // The rest after the number must be the marker exactly: for "120 escaped" end is 3 and "
    // escaped" is compared. readField has already dropped the CR of a CR LF.
    escaped_ = end > 0 && std::string_view(field).substr(end) == escapedMarker;
    // A sign alone moves end but is no number, hence the search for a digit.
    countHasNumber_ = std::any_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return c >= '0' && c <= '9'; });
    sawContent_ =
        std::any_of(field.begin(), field.end(), [](char c) { return !isCatalogueWhiteSpace(c); });
    return count;
}

SharedText CatalogueFileReader::textField(std::string_view text, SharedText* reuse) {
    if (escaped_ && text.find('%') != std::string_view::npos) {
        decoded_.clear();
        for (std::size_t in = 0; in < text.size(); ++in) {
            // Decoding is a single pass whose output is not looked at again, so "%252C" becomes
            // "%2C" and not a comma. An incomplete or invalid escape such as "%2" or "%G1" stays
            // as written.
            if (text[in] == '%' && in + 2 < text.size() && hexValue(text[in + 1]) >= 0 &&
                hexValue(text[in + 2]) >= 0) {
                decoded_.push_back(
                    static_cast<char>(hexValue(text[in + 1]) * 16 + hexValue(text[in + 2])));
                in += 2;
            } else {
                decoded_.push_back(text[in]);
            }
        }
        text = decoded_;
    }
    // An empty text leaves the remembered one in place, so after "A", "", "A" in one column the
    // third entry still shares the first one's text.
    if (reuse == nullptr || text.empty())
        return SharedText(text, chunks_);
    if (reuse->view() != text)
        *reuse = SharedText(text, chunks_);
    return *reuse;
}

// The views may point into buffer_ or fieldTexts_, so neither may change until this returns.
void CatalogueFileReader::setFields(
    SampleRecord& r, const std::array<std::string_view, catalogueFieldCount>& fields) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (setField<I>(r, fields[I]), ...);
    }
    (std::make_index_sequence<catalogueFieldCount>());
}

bool CatalogueFileReader::fillMore() {
    if (fileEnded_)
        return false;
    // Moves the unread bytes to the front, so pointers into the buffer taken earlier no longer
    // hold; readLineEntry searches afresh from pos_ after each call.
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    // The line is longer than the buffer. fileEnded_ stays false, as field-by-field reading still
    // has more to fetch.
    if (end_ == buffer_.size())
        return false;
    const long long got = readMore(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
        fileEnded_ = true;
        return false;
    }
    const std::size_t from = end_;
    end_ += static_cast<std::size_t>(got);
    translateLineEnds(from);
    return true;
}

// On false pos_ still marks the start of the entry, though the bytes may have moved within the
// buffer, so readEntry can read the same entry another way.
bool CatalogueFileReader::readLineEntry(SampleRecord& r) {
    const char* newline = nullptr;
    for (;;) {
        newline = static_cast<const char*>(std::memchr(buffer_.data() + pos_, '\n', end_ - pos_));
        if (newline != nullptr || !fillMore())
            break;
    }
    if (newline == nullptr)
        return false;
    const char* begin = buffer_.data() + pos_;
    const char* end = newline > begin && newline[-1] == '\r' ? newline - 1 : newline;
    const char* commas[10];
    if (!findTenCommas(begin, end, commas))
        return false; // fewer than ten commas: the fields run on into the next line
    std::array<std::string_view, catalogueFieldCount> fields;
    const char* at = begin;
    for (int i = 0; i < 10; ++i) {
        fields[i] = std::string_view(at, static_cast<std::size_t>(commas[i] - at));
        at = commas[i] + 1;
    }
    // Any further commas belong to the last field, just as when readField reads it up to the line
    // feed.
    fields[10] = std::string_view(at, static_cast<std::size_t>(end - at));
    sawEntryLine_ = true;
    // Must come before skipWhiteSpace, which may refill the buffer that the views in fields point
    // into.
    setFields(r, fields);
    pos_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
    skipWhiteSpace();
    return true;
}

// Call only while atEnd() is false; at the end it would return a record of empty fields and zeros.
SampleRecord CatalogueFileReader::readEntry() {
    sawContent_ = true;
    SampleRecord r;
    if (readLineEntry(r))
        return r;
    // Fields one by one: the first ten end at a comma, the last at the line feed,
    // wherever they are.
    std::array<std::string_view, catalogueFieldCount> fields;
    for (std::size_t i = 0; i + 1 < catalogueFieldCount; ++i) {
        readField(',', fieldTexts_[i]);
        consumeOne();
        fields[i] = fieldTexts_[i];
    }
    // A line longer than the buffer still counts as an entry's line when its first
    // ten fields ended at commas on it.
    const bool tenCommas =
        !atEnd_ && std::none_of(fieldTexts_.begin(), fieldTexts_.end() - 1,
                                [](const std::string& f) { return f.find('\n') != f.npos; });
    // Read after tenCommas is settled, because a final line without a line feed sets atEnd_ here
    // and would then not count as an entry's line.
    readField('\n', fieldTexts_.back());
    fields.back() = fieldTexts_.back();
    sawEntryLine_ = sawEntryLine_ || tenCommas;
    setFields(r, fields);
    skipWhiteSpace();
    return r;
}

} // namespace kalvendo

namespace kalvendo {

namespace {

// The start of the line after the one that holds offset - 1: offset itself when a
// line ends just before it, the end of the file when no line feed follows.
std::uint64_t nextLineStart(RawFile& file, std::uint64_t offset, std::uint64_t fileEnd) {
    std::array<char, 4096> window{};
    // Starting one byte early makes offset its own answer when a line feed lies just before it:
    // for offset 100, a line feed at 99 gives 100 and one at 120 gives 121. offset must be above
    // 0.
    for (std::uint64_t at = offset - 1; at < fileEnd;) {
        const long long got = file.readAt(window.data(), window.size(), at);
        if (got <= 0)
            break;
        const auto* hit = static_cast<const char*>(
            std::memchr(window.data(), '\n', static_cast<std::size_t>(got)));
        if (hit != nullptr)
            return at + static_cast<std::uint64_t>(hit - window.data()) + 1;
        at += static_cast<std::uint64_t>(got);
    }
    return fileEnd;
}

// One cut of the file with its results. A single task fills it, so its members need no lock.
struct Stretch {
    std::uint64_t begin = 0, end = 0;
    Catalogue entries;
    EntriesRead done;
    bool opened = true;
    bool ranOn = false;
    CatalogueFileReader::Seen seen;
};

void readAll(CatalogueFileReader& reader, Stretch& into,
             const std::function<bool(const SampleRecord&)>& keep,
             std::atomic<std::int64_t>& read) {
    std::int64_t unreported = 0;
    while (!reader.atEnd()) {
        SampleRecord entry = reader.readEntry();
        ++into.done.read;
        if (!keep || keep(entry))
            into.entries.addTail(std::move(entry));
        else
            ++into.done.leftOut;
        // Reports in batches of 4096 to keep threads from contending for the shared counter; the
        // remainder is added after the loop, so the total matches done.read exactly.
        if (++unreported == 4096) {
            read += unreported;
            unreported = 0;
        }
    }
    read += unreported;
    into.ranOn = reader.ranOn();
    into.seen = reader.seen();
}

} // namespace

EntriesRead readEntriesAfterCountLine(CatalogueFileReader& reader, Catalogue& entries, int threads,
                                      const std::function<bool(const SampleRecord&)>& keep,
                                      const std::function<void(std::int64_t)>& progress,
                                      std::uint64_t smallestStretch) {
    std::atomic<std::int64_t> read{0};
    auto report = [&] {
        if (progress)
            progress(read.load());
    };
    const std::uint64_t first = reader.offset();
    RawFile file = reader.sameFile();
    const std::uint64_t fileEnd = file.isOpen() ? file.size().value_or(0) : 0;
    const std::uint64_t bytes = fileEnd > first ? fileEnd - first : 0;
    // At most four pieces per thread, and fewer when the file is small: with 4 threads and 4 MiB
    // as the smallest stretch, 40 MiB gives 10 pieces and 100 MiB gives 16. A handle that did not
    // open gives 0, which leads to the single pass below.
    const std::uint64_t pieces =
        threads <= 1 ? 1
                     : std::min<std::uint64_t>(std::uint64_t(threads) * 4,
                                               bytes / std::max<std::uint64_t>(smallestStretch, 1));
    if (pieces <= 1) {
        Stretch all;
        readAll(reader, all, keep, read);
        entries.appendAll(all.entries);
        report();
        return all.done;
    }
    std::deque<Stretch> stretches;
    std::uint64_t begin = first;
    for (std::uint64_t piece = 1; piece <= pieces && begin < fileEnd; ++piece) {
        // Each cut starts where the previous one ended and the last ends at fileEnd, so no byte is
        // skipped or read twice. A line longer than a piece puts several cuts at the same line
        // end, and the empty ones are dropped.
        const std::uint64_t end =
            piece == pieces
                ? fileEnd
                : std::max(begin, nextLineStart(file, first + bytes * piece / pieces, fileEnd));
        if (end > begin) {
            stretches.emplace_back();
            stretches.back().begin = begin;
            stretches.back().end = end;
        }
        begin = end;
    }
    const bool escaped = reader.escaped();
    runTasks(
        stretches.size(), threads,
        [&](std::size_t i) {
            Stretch& stretch = stretches[i];
            CatalogueFileReader part;
            if (!part.openStretch(reader, stretch.begin, stretch.end, escaped)) {
                stretch.opened = false; // read again below
                return;
            }
            readAll(part, stretch, keep, read);
        },
        report);
    // A stretch whose entry ran on past its line ended in the middle of that entry,
    // and the next one began there: the rest is read again from its start.
    std::size_t whole = 0;
    // Stops at the first stretch that did not open or ran on. The last one may run on, since it
    // ends where the file does and no stretch follows it.
    while (whole + 1 < stretches.size() && stretches[whole].opened && !stretches[whole].ranOn)
        ++whole;
    Stretch rest;
    std::size_t kept = stretches.size();
    if (whole + 1 < stretches.size() || !stretches[whole].opened) {
        kept = whole;
        // Takes back what the discarded stretches counted, so that progress does not count their
        // entries twice. keep is called again for entries read anew.
        for (std::size_t i = whole; i < stretches.size(); ++i)
            read -= stretches[i].done.read;
        CatalogueFileReader part;
        if (part.openStretch(reader, stretches[whole].begin, fileEnd, escaped))
            readAll(part, rest, keep, read);
    }
    EntriesRead done;
    // The turn i == kept takes rest in place of the discarded stretches: if stretch 2 of 0 to 4
    // ran on, 0 and 1 are joined and then rest. With nothing read again, kept is the number of
    // stretches and rest is empty.
    for (std::size_t i = 0; i <= kept && i <= stretches.size(); ++i) {
        Stretch& stretch = i < kept ? stretches[i] : rest;
        entries.appendAll(stretch.entries);
        reader.sawAlso(stretch.seen);
        done.read += stretch.done.read;
        done.leftOut += stretch.done.leftOut;
    }
    report();
    return done;
}

} // namespace kalvendo
