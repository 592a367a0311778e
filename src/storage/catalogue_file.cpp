/*
 * Saves a catalogue as comma-separated text lines and reads it back. Saving checks whether any
 * text would break the line format, writes a count line and one line for each named entry to a
 * temporary file, and puts that in place of the target only once it is complete. Reading takes the
 * count line first, because it tells whether texts are escaped, and then entries one by one. Each
 * entry is tried as a whole line inside the buffer; failing that, it is read field by field from
 * the same position.
 */
#include "storage/catalogue_file.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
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
    // Takes sixteen bytes at a time while that many remain, so the load stays inside the text. The
    // plain loop below takes the tail and goes on with the count reached here.
    for (; at + 16 <= end && found < 10; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, comma)));
        // Bit n of the mask stands for byte n of the chunk, so the lowest set bit is the earliest
        // comma: a mask of 10010 gives at + 1 and then, with that bit cleared, at + 4.
        while (mask != 0 && found < 10) {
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

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether a text holds a line break, or a comma where commaEnds says it would end the field.
bool holdsBreakOrComma(std::string_view text, bool commaEnds) {
    for (const char c : text)
        if (c == '\n' || c == '\r' || (commaEnds && c == ','))
            return true;
    return false;
}

// Decides whether an entry can be written as it stands. It remembers the answer for the last
// folder and medium by their storage; an equal text in other storage is merely looked at again.
class EscapeCheck {
  public:
    bool needed(const SampleRecord& r) {
        // writeEntries leaves out entries without a name, so their other texts cannot force
        // escaping. It also makes front() below valid.
        if (r.fileName.empty())
            return false;
        // Folders and media are shared by many entries; each is looked at once.
        if (!r.folderPath.sameStorage(lastFolder_)) {
            lastFolder_ = r.folderPath;
            folderNeeds_ = holdsBreakOrComma(r.folderPath, true);
        }
        if (!r.medium.sameStorage(lastMedium_)) {
            lastMedium_ = r.medium;
            mediumNeeds_ = holdsBreakOrComma(r.medium, false);
        }
        // A blank at the start of a name would be lost on reading, since skipWhiteSpace runs on
        // from the line before into the next name.
        return folderNeeds_ || mediumNeeds_ || isWhiteSpace(r.fileName.view().front()) ||
               holdsBreakOrComma(r.fileName, true) || holdsBreakOrComma(r.dateText, true) ||
               holdsBreakOrComma(r.description, true);
    }

  private:
    SharedText lastFolder_, lastMedium_;
    bool folderNeeds_ = false, mediumNeeds_ = false;
};

// Gathers the output into blocks of up to 1 MiB. A failed write is remembered rather than reported
// by put, so the caller may write everything and ask once, through drain.
class LineBuffer {
  public:
    explicit LineBuffer(RawFile& file) : file_(file) { data_.reserve(capacity); }
    void put(std::string_view text) {
        // Draining first keeps the order: by the time a text larger than the whole buffer is
        // written directly, nothing older is still waiting.
        if (data_.size() + text.size() > capacity && !drain())
            return;
        if (text.size() > capacity) {
            failed_ = failed_ || !file_.writeAll(text.data(), text.size());
            return;
        }
        data_.append(text);
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    void putNumber(std::int32_t value) {
        // The longest value, -2147483648, takes 11 characters, so the conversion always fits.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }
    void putText(std::string_view text, bool escaped, bool isFileName) {
        if (!escaped) {
            put(text);
            return;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const bool leadingBlank = isFileName && i == 0 && isWhiteSpace(c);
            // The percent sign is escaped too, or a name that really holds "%2C" would come back
            // with a comma. A comma, byte 0x2C, becomes %2C, and a leading space %20.
            if (c == '%' || c == ',' || c == '\r' || c == '\n' || leadingBlank) {
                static const char hex[] = "0123456789ABCDEF";
                const auto byte = static_cast<unsigned char>(c);
                const char code[3] = {'%', hex[byte >> 4], hex[byte & 15]};
                put(std::string_view(code, 3));
            } else {
                put(c);
            }
        }
    }
    bool drain() {
        // After a failure nothing more is written, but the buffer is still emptied, so it does not
        // grow while the remaining entries pass through.
        if (!failed_ && !data_.empty())
            failed_ = !file_.writeAll(data_.data(), data_.size());
        data_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

  private:
    static constexpr std::size_t capacity = 1 << 20;
    RawFile& file_;
    std::string data_;
    bool failed_ = false;
};

// The marker on the count line applies to the whole file: either every text goes through the
// escaping or none does. The medium comes last because an unescaped one may hold commas.
void writeEntries(LineBuffer& out, const Catalogue& catalogue, bool escaped) {
    out.putNumber(catalogue.count());
    if (escaped)
        out.put(" escaped");
    out.put("\r\n");
    for (auto pos = catalogue.getHeadPosition(); pos;) {
        const SampleRecord& r = catalogue.getNext(pos);
        if (r.fileName.empty())
            continue;
        out.putText(r.fileName, escaped, true);
        out.put(',');
        out.putText(r.folderPath, escaped, false);
        out.put(',');
        out.putNumber(r.sizeBytes);
        out.put(',');
        out.putNumber(r.durationMs);
        out.put(',');
        out.putText(r.dateText, escaped, false);
        for (std::int32_t n : {r.channels, r.sampleRate, r.bitsPerSample, r.reserved}) {
            out.put(',');
            out.putNumber(n);
        }
        out.put(',');
        out.putText(r.description, escaped, false);
        out.put(',');
        out.putText(r.medium, escaped, false);
        out.put("\r\n");
    }
}

// The file that is really written: a link is followed to the file it names.
std::string resolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            ::free(real);
            return resolved;
        }
    }
    return path;
}

// An existing target must be a file that we may write, as an in-place write would need.
bool targetWritable(const std::string& path, mode_t* mode) {
    // A target that does not exist yet is fine and leaves mode as it was. Opening without O_TRUNC
    // tests the permission and leaves the contents alone.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    *mode = st.st_mode & 07777;
    return true;
}

// The name lies beside the target, such as "list.txt.tmp-4242-0". The process number keeps two
// processes apart, and the atomic counter two saves within one process.
std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

} // namespace

bool catalogueNeedsEscaping(const Catalogue& catalogue) {
    EscapeCheck check;
    for (auto pos = catalogue.getHeadPosition(); pos;)
        if (check.needed(catalogue.getNext(pos)))
            return true;
    return false;
}

// The old file stays untouched until the new one is written, synced and closed; on any failure
// before that the temporary file is removed and false is returned.
bool writeCatalogueFile(const std::string& path, const Catalogue& catalogue) {
    const std::string target = resolvedTarget(path);
    mode_t mode = 0;
    if (!targetWritable(target, &mode))
        return false;
    const std::string temporary = temporaryNameFor(target);
    RawFile file = RawFile::createNew(temporary);
    if (!file.isOpen())
        return false;
    LineBuffer out(file);
    writeEntries(out, catalogue, catalogueNeedsEscaping(catalogue));
    bool ok = out.drain() && file.syncToDisk();
    // The close comes first in the expression so that it happens even when writing or syncing
    // failed.
    ok = file.close() && ok;
    // A mode of 0 means there was no earlier file whose permissions could be carried over.
    if (ok && mode != 0)
        ::chmod(temporary.c_str(), mode);
    if (!ok || !replaceFile(temporary, target)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Skips leading white space, takes one sign and then digits up to the first other character;
// without digits the value is 0. When end is given it receives the position after the last digit,
// which is 2 for "12 escaped".
std::int32_t parseIntegerField(std::string_view text, std::size_t* end) {
    // The common case first: nothing but up to nine digits.
    if (end == nullptr && !text.empty() && text.size() <= 9) {
        std::int64_t value = 0;
        bool digitsOnly = true;
        for (char c : text) {
            digitsOnly = digitsOnly && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        if (digitsOnly)
            return static_cast<std::int32_t>(value);
    }
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Clamping at 2147483648 after each digit keeps the next multiplication in range however
        // long the number is. So 99999999999 ends as 2147483647, and with a minus sign as
        // -2147483648.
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
    file_ = RawFile::openForReading(path);
    if (!file_.isOpen())
        return false;
    struct stat st {};
    // A directory can be opened for reading on POSIX systems, so it has to be turned away
    // separately.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        file_.close();
        return false;
    }
    buffer_.resize(1 << 20);
    return true;
}

// Overwrites the whole buffer, so it may be called only when pos_ has reached end_; fillMore is
// the one that keeps unread bytes.
bool CatalogueFileReader::fill() {
    if (fileEnded_)
        return false;
    const long long got = file_.read(buffer_.data(), buffer_.size());
    pos_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (end_ == 0)
        fileEnded_ = true;
    return end_ > 0;
}

// Collects into field_ up to the delimiter, across as many refills as needed, and leaves the
// delimiter unread for consumeOne or skipWhiteSpace. At the end of the file, field_ keeps what
// came before it.
void CatalogueFileReader::readField(char delimiter) {
    field_.clear();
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
        field_.append(start, length);
        pos_ += length;
        found = hit != nullptr;
    }
    // Text mode: a CR directly before a LF is part of the line feed.
    if (field_.find('\r') == std::string::npos)
        return;
    if (found && delimiter == '\n' && field_.back() == '\r')
        field_.pop_back();
    // With a comma as delimiter, a field can run over line ends, so each CR LF pair inside it is
    // reduced to LF in place.
    std::size_t out = 0;
    for (std::size_t in = 0; in < field_.size(); ++in) {
        if (field_[in] == '\r' && in + 1 < field_.size() && field_[in + 1] == '\n')
            continue;
        field_[out++] = field_[in];
    }
    field_.resize(out);
}

void CatalogueFileReader::consumeOne() {
    if (pos_ == end_ && !fill()) {
        atEnd_ = true;
        return;
    }
    ++pos_;
}

void CatalogueFileReader::skipWhiteSpace() {
    for (;;) {
        if (pos_ == end_ && !fill()) {
            atEnd_ = true;
            return;
        }
        if (!isWhiteSpace(buffer_[pos_]))
            return;
        ++pos_;
    }
}

// Must be called before the entries: it sets escaped_, on which textField depends. The white space
// skipped afterwards includes the line feed that readField left.
std::int32_t CatalogueFileReader::readCountLine() {
    readField('\n');
    skipWhiteSpace();
    std::size_t end = 0;
    const std::int32_t count = parseIntegerField(field_, &end);
    escaped_ = end > 0 && std::string_view(field_).substr(end) == " escaped";
    return count;
}

std::int32_t CatalogueFileReader::integerField() {
    return parseIntegerField(field_);
}

// With reuse, a text equal to the last one returns that same SharedText, so a run of lines from
// one folder does not build its text again and again.
SharedText CatalogueFileReader::textField(std::string_view text, SharedText* reuse) {
    if (escaped_ && text.find('%') != std::string_view::npos) {
        auto hexValue = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        decoded_.clear();
        for (std::size_t in = 0; in < text.size(); ++in) {
            // "%2C" becomes 2 * 16 + 12 = 44, the comma. A percent sign without two hex digits
            // after it is kept as it is.
            if (text[in] == '%' && in + 2 < text.size() && hexValue(text[in + 1]) >= 0 &&
                hexValue(text[in + 2]) >= 0) {
                decoded_.push_back(
                    static_cast<char>(hexValue(text[in + 1]) * 16 + hexValue(text[in + 2])));
                in += 2;
            } else {
                decoded_.push_back(text[in]);
            }
        }
        // Decoding goes to a buffer of its own because text may point into field_ or buffer_.
        text = decoded_;
    }
    if (reuse != nullptr) {
        if (reuse->view() != text)
            *reuse = SharedText(text);
        return *reuse;
    }
    return SharedText(text);
}

// Moves the unread bytes to the front and reads more behind them, which invalidates pointers into
// the buffer. It gives up when the unread bytes already fill the buffer, as with a line longer
// than 1 MiB.
bool CatalogueFileReader::fillMore() {
    if (fileEnded_)
        return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    if (end_ == buffer_.size())
        return false;
    const long long got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
        fileEnded_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
}

// The quick way, for a line that lies whole in the buffer. Until it is sure to succeed it consumes
// nothing and leaves r alone, so readEntry can start over from the same position.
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
    std::string_view fields[11];
    const char* at = begin;
    for (int i = 0; i < 10; ++i) {
        fields[i] = std::string_view(at, static_cast<std::size_t>(commas[i] - at));
        at = commas[i] + 1;
    }
    // Everything after the tenth comma is the medium, further commas included.
    fields[10] = std::string_view(at, static_cast<std::size_t>(end - at));
    r.fileName = textField(fields[0]);
    r.folderPath = textField(fields[1], &lastFolder_);
    r.sizeBytes = parseIntegerField(fields[2]);
    r.durationMs = parseIntegerField(fields[3]);
    r.dateText = textField(fields[4], &lastDate_);
    r.channels = parseIntegerField(fields[5]);
    r.sampleRate = parseIntegerField(fields[6]);
    r.bitsPerSample = parseIntegerField(fields[7]);
    r.reserved = parseIntegerField(fields[8]);
    r.description = textField(fields[9]);
    r.medium = textField(fields[10], &lastMedium_);
    // The fields point into the buffer, so all of them must be converted before skipWhiteSpace,
    // which may refill it. That call also notices the end of the file after the last entry.
    pos_ = static_cast<std::size_t>(newline - buffer_.data()) + 1;
    skipWhiteSpace();
    return true;
}

SampleRecord CatalogueFileReader::readEntry() {
    SampleRecord r;
    if (readLineEntry(r))
        return r;
    // Reads one field and steps over its comma, leaving the text in field_ until the next call;
    // each value must be taken before that.
    auto next = [&] {
        readField(',');
        consumeOne();
    };
    next();
    r.fileName = textField(field_);
    next();
    r.folderPath = textField(field_, &lastFolder_);
    next();
    r.sizeBytes = integerField();
    next();
    r.durationMs = integerField();
    next();
    r.dateText = textField(field_, &lastDate_);
    next();
    r.channels = integerField();
    next();
    r.sampleRate = integerField();
    next();
    r.bitsPerSample = integerField();
    next();
    r.reserved = integerField();
    next();
    r.description = textField(field_);
    readField('\n');
    r.medium = textField(field_, &lastMedium_);
    skipWhiteSpace();
    return r;
}

} // namespace kalvendo
