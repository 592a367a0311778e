#include "storage/catalogue_file.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvendo {

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool entryNeedsEscaping(const SampleRecord& r) {
    if (r.fileName.empty())
        return false;
    for (const SharedText* t : {&r.fileName, &r.folderPath, &r.dateText, &r.description})
        if (t->view().find(',') != std::string_view::npos || hasLineBreak(*t))
            return true;
    return hasLineBreak(r.medium) || isWhiteSpace(r.fileName.view().front());
}

class LineBuffer {
public:
    explicit LineBuffer(RawFile& file) : file_(file) { data_.reserve(capacity); }
    void put(std::string_view text) {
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

std::string temporaryNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

} // namespace

bool catalogueNeedsEscaping(const Catalogue& catalogue) {
    for (auto pos = catalogue.getHeadPosition(); pos;)
        if (entryNeedsEscaping(catalogue.getNext(pos)))
            return true;
    return false;
}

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
    ok = file.close() && ok;
    if (ok && mode != 0)
        ::chmod(temporary.c_str(), mode);
    if (!ok || !replaceFile(temporary, target)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::int32_t parseIntegerField(std::string_view text, std::size_t* end) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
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
    file_ = RawFile::openForReading(path);
    if (!file_.isOpen())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        file_.close();
        return false;
    }
    buffer_.resize(1 << 18);
    return true;
}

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
        const std::size_t length = hit != nullptr ? static_cast<std::size_t>(hit - start) : end_ - pos_;
        field_.append(start, length);
        pos_ += length;
        found = hit != nullptr;
    }
    // Text mode: a CR directly before a LF is part of the line feed.
    if (field_.find('\r') == std::string::npos)
        return;
    if (found && delimiter == '\n' && field_.back() == '\r')
        field_.pop_back();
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

std::int32_t CatalogueFileReader::readCountLine() {
    readField('\n');
    skipWhiteSpace();
    std::size_t end = 0;
    const std::int32_t count = parseIntegerField(field_, &end);
    escaped_ = end > 0 && std::string_view(field_).substr(end) == " escaped";
    return count;
}

std::int32_t CatalogueFileReader::integerField() { return parseIntegerField(field_); }

SharedText CatalogueFileReader::textField(SharedText* reuse) {
    if (escaped_ && field_.find('%') != std::string::npos) {
        auto hexValue = [](char c) {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        std::size_t out = 0;
        for (std::size_t in = 0; in < field_.size(); ++in) {
            if (field_[in] == '%' && in + 2 < field_.size() && hexValue(field_[in + 1]) >= 0 &&
                hexValue(field_[in + 2]) >= 0) {
                field_[out++] = static_cast<char>(hexValue(field_[in + 1]) * 16 + hexValue(field_[in + 2]));
                in += 2;
            } else {
                field_[out++] = field_[in];
            }
        }
        field_.resize(out);
    }
    if (reuse != nullptr) {
        if (reuse->view() != field_)
            *reuse = SharedText(field_);
        return *reuse;
    }
    return SharedText(field_);
}

SampleRecord CatalogueFileReader::readEntry() {
    SampleRecord r;
    auto next = [&] {
        readField(',');
        consumeOne();
    };
    next();
    r.fileName = textField();
    next();
    r.folderPath = textField(&lastFolder_);
    next();
    r.sizeBytes = integerField();
    next();
    r.durationMs = integerField();
    next();
    r.dateText = textField(&lastDate_);
    next();
    r.channels = integerField();
    next();
    r.sampleRate = integerField();
    next();
    r.bitsPerSample = integerField();
    next();
    r.reserved = integerField();
    next();
    r.description = textField();
    readField('\n');
    r.medium = textField(&lastMedium_);
    skipWhiteSpace();
    return r;
}

} // namespace kalvendo
