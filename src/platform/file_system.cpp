#include "platform/file_system.h"

#include <cerrno>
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

bool replaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    const std::size_t slash = to.find_last_of(pathSeparator);
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace kalvendo
