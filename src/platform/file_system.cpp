#include "platform/file_system.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvendo {

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(pathSeparator);
    path.append(name);
    return path;
}

std::optional<std::tm> localCalendarTime(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr)
        return std::nullopt;
    return local;
}

bool fileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

bool deleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::size_t readFileHead(const std::string& path, void* buffer, std::size_t size) {
    // Not blocking: a named pipe under a sound file's name gives nothing instead of a hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size);
    ::close(fd);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

RawFile RawFile::openForReading(const std::string& path) {
    return RawFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

RawFile RawFile::createForWriting(const std::string& path) {
    return RawFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

RawFile RawFile::createNew(const std::string& path) {
    return RawFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

long long RawFile::read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool RawFile::writeAll(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool RawFile::syncToDisk() {
    return ::fsync(fd_) == 0;
}

bool RawFile::close() {
    if (fd_ < 0)
        return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

std::optional<FileIdentity> RawFile::identity() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

bool RawFile::isRegularFile() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

KernelCopy copyInKernel(RawFile& from, RawFile& to) {
#ifdef __linux__
    bool copiedSome = false;
    for (;;) {
        const ssize_t copied =
            ::copy_file_range(from.fd_, nullptr, to.fd_, nullptr, std::size_t{1} << 30, 0);
        if (copied == 0)
            return KernelCopy::Done;
        if (copied > 0) {
            copiedSome = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        const bool unsupported =
            errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL;
        return unsupported && !copiedSome ? KernelCopy::Unsupported : KernelCopy::Failed;
    }
#else
    (void)from;
    (void)to;
    return KernelCopy::Unsupported;
#endif
}

bool RawFile::isDirectory() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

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
bool targetWritable(const std::string& path, unsigned* mode) {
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

void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(pathSeparator);
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

std::optional<FileReplacement> FileReplacement::begin(const std::string& target) {
    std::string resolved = resolvedTarget(target);
    unsigned mode = 0;
    if (!targetWritable(resolved, &mode))
        return std::nullopt;
    std::string temporary = temporaryNameFor(resolved);
    RawFile file = RawFile::createNew(temporary);
    if (!file.isOpen())
        return std::nullopt;
    return FileReplacement(std::move(resolved), std::move(temporary), std::move(file), mode);
}

FileReplacement::FileReplacement(std::string target, std::string temporary, RawFile file,
                                 unsigned mode)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)),
      mode_(mode) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)), mode_(other.mode_) {
    other.temporary_.clear();
}

FileReplacement::~FileReplacement() {
    abandon();
}

void FileReplacement::abandon() {
    if (temporary_.empty())
        return;
    file_.close();
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool FileReplacement::commit() {
    bool ok = file_.syncToDisk();
    ok = file_.close() && ok;
    if (ok && mode_ != 0)
        ::chmod(temporary_.c_str(), mode_);
    if (!ok || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon();
        return false;
    }
    temporary_.clear();
    syncFolderOf(target_);
    return true;
}

} // namespace kalvendo
