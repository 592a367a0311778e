#include "platform/file_system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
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

bool holdsNul(std::string_view path) {
    return path.find('\0') != std::string_view::npos;
}

bool fileExists(const std::string& path) {
    return !holdsNul(path) && ::access(path.c_str(), F_OK) == 0;
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return !holdsNul(path) && ::stat(path.c_str(), &st) == 0;
}

bool deleteFile(const std::string& path) {
    return !holdsNul(path) && ::unlink(path.c_str()) == 0;
}

std::size_t readFileHead(const std::string& path, void* buffer, std::size_t size) {
    // Not blocking: a named pipe under a sound file's name gives nothing instead of a hang.
    if (holdsNul(path))
        return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size);
    ::close(fd);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

namespace {

FileStamp stampOf(const struct stat& st) {
    return FileStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                         st.st_mtim.tv_nsec};
}

FileVersion versionOf(const struct stat& st) {
    return FileVersion{
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        stampOf(st)};
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::optional<FileStamp> fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

std::optional<FileVersion> fileVersion(const std::string& path) {
    struct stat st {};
    if (holdsNul(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return versionOf(st);
}

bool renameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

HeadFile::HeadFile(int fd) : fd_(fd) {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return;
    regular_ = S_ISREG(st.st_mode);
    length_ = regular_ && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    lastWrite_ = st.st_mtime;
}

HeadFile HeadFile::open(const std::string& path) {
    // Not blocking: a named pipe under a sound file's name gives nothing instead of a hang.
    return HeadFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

HeadFile::HeadFile(HeadFile&& other) noexcept
    : fd_(other.fd_), regular_(other.regular_), length_(other.length_),
      lastWrite_(other.lastWrite_) {
    other.fd_ = -1;
}

HeadFile& HeadFile::operator=(HeadFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        regular_ = other.regular_;
        length_ = other.length_;
        lastWrite_ = other.lastWrite_;
        other.fd_ = -1;
    }
    return *this;
}

HeadFile::~HeadFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t HeadFile::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0 || size == 0 || offset > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::optional<FileIdentity> entryIdentity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::string> resolvedFolder(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real || !isDirectory(real.get()))
        return std::nullopt;
    return std::string(real.get());
}

std::optional<std::string> currentFolder() {
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder)
        return std::nullopt;
    return std::string(folder.get());
}

namespace {

std::string parentFolder(const std::string& folder) {
    const std::size_t slash = folder.find_last_of(pathSeparator);
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string(1, pathSeparator) : folder.substr(0, slash);
}

bool statFolder(const std::string& path, struct stat& st) {
    return ::stat(path.empty() ? "/" : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FolderReach probeFolder(const std::string& folder) {
    FolderReach reach;
    reach.probed = true;
    struct stat st {};
    // A file in the root folder has the folder "", which stands for "/".
    std::string nearest = folder.empty() ? std::string(1, pathSeparator) : folder;
    if (statFolder(nearest, st)) {
        reach.exists = true;
        reach.device = static_cast<std::uint64_t>(st.st_dev);
    } else {
        do {
            nearest = parentFolder(nearest);
        } while (!nearest.empty() && !statFolder(nearest, st));
        if (nearest.empty())
            return reach; // a relative folder with no existing part
    }
    reach.nearest = nearest;
    reach.nearestDevice = static_cast<std::uint64_t>(st.st_dev);
    struct stat above {};
    const std::string parent = parentFolder(nearest);
    reach.nearestIsMountTop = parent.empty() || !statFolder(parent, above) ||
                              above.st_dev != st.st_dev || above.st_ino == st.st_ino;
    return reach;
}

MountWatch::MountWatch() : fd_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountWatch::~MountWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool MountWatch::changed() {
    if (fd_ < 0)
        return false;
    pollfd ready{fd_, POLLPRI, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLPRI | POLLERR)) != 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canOpenForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

RawFile RawFile::openRegularForReading(const std::string& path) {
    if (holdsNul(path))
        return {};
    RawFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {};
    return file;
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

long long RawFile::readAt(void* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::optional<std::uint64_t> RawFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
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

RawFile RawFile::duplicate() const {
    return RawFile(fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
}

std::optional<FileVersion> RawFile::version() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return versionOf(st);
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

namespace {

// What the new file takes over from the file it replaces.
struct TargetState {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Nothing when the target may not be replaced: only a plain file that we may
// write, as an in-place write would need, or no file at all; with Replace, a link.
std::optional<TargetState> inspectTarget(const std::string& path, LinkAtTarget atLink) {
    struct stat st {};
    const int found =
        atLink == LinkAtTarget::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found != 0)
        return errno == ENOENT ? std::optional<TargetState>(TargetState{}) : std::nullopt;
    if (S_ISLNK(st.st_mode))
        return TargetState{};
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (atLink == LinkAtTarget::Replace ? O_NOFOLLOW : 0));
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return TargetState{true, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// The target's folder as a prefix of its path: "" for a name without a folder.
std::string_view folderPrefix(std::string_view path) {
    const std::size_t slash = path.find_last_of(pathSeparator);
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view nameOf(std::string_view path) {
    return path.substr(folderPrefix(path).size());
}

// Whether a link found in folder may be followed, by the rule of the kernel's
// protected links: in a folder that everyone may write to and that is sticky
// (such as /tmp), only a link of our own, or of the folder's owner, is followed;
// another user could have planted it there to have our write land elsewhere.
bool mayFollowLinkIn(const std::string& folder, const struct stat& link) {
    struct stat dir {};
    if (::stat(folder.empty() ? "/" : folder.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(pathSeparator, start), path.size());
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The path of the file that is really written, with every link on the way
// followed and none left in it, so that the system follows none afterwards: a link
// to a file not made yet leads to the name of that file, as a plain write would
// follow it. With followLast false, a link under the last name is the file itself.
// Nothing for links that lead round in a circle, and nothing for a link that
// another user planted in a shared sticky folder (see mayFollowLinkIn).
std::optional<std::string> resolvedTarget(const std::string& path, bool followLast = true) {
    std::string resolved; // absolute; "" is the root folder
    std::deque<std::string> rest = componentsOf(path);
    if (path.empty() || path.front() != pathSeparator) {
        const std::optional<std::string> here = currentFolder();
        if (!here)
            return std::nullopt;
        std::deque<std::string> start = componentsOf(*here);
        rest.insert(rest.begin(), start.begin(), start.end());
    }
    for (int links = 0; !rest.empty();) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved.erase(std::min(resolved.size(), resolved.find_last_of(pathSeparator)));
            continue;
        }
        std::string next = resolved + pathSeparator + part;
        struct stat st {};
        const bool found = ::lstat(next.c_str(), &st) == 0;
        if (!found || !S_ISLNK(st.st_mode) || (rest.empty() && !followLast)) {
            resolved = std::move(next);
            // What does not exist yet is taken as it stands.
            for (; !found && !rest.empty(); rest.pop_front())
                resolved += pathSeparator + rest.front();
            continue;
        }
        if (++links > 40 || !mayFollowLinkIn(resolved, st))
            return std::nullopt;
        std::string to(static_cast<std::size_t>(st.st_size) + 256, '\0');
        const ssize_t length = ::readlink(next.c_str(), to.data(), to.size());
        if (length <= 0 || static_cast<std::size_t>(length) == to.size())
            return std::nullopt;
        to.resize(static_cast<std::size_t>(length));
        if (to.front() == pathSeparator)
            resolved.clear();
        std::deque<std::string> target = componentsOf(to);
        rest.insert(rest.begin(), target.begin(), target.end());
    }
    return resolved.empty() ? std::string(1, pathSeparator) : resolved;
}

constexpr std::string_view temporaryLead = ".kalvendo-";
constexpr std::size_t randomLength = 8;

// The part of a temporary name that tells whose it is: leftovers of one target can
// be found again without a name that grows with the target's.
std::string temporaryPrefixFor(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    static const char hex[] = "0123456789abcdef";
    std::string prefix(temporaryLead);
    for (int shift = 28; shift >= 0; shift -= 4)
        prefix.push_back(hex[(hash >> shift) & 15]);
    prefix.push_back('-');
    return prefix;
}

std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits)
        return bits;
    // Without the system's random numbers, the clock and the process are mixed.
    static std::uint64_t counter = 0;
    bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9e3779b97f4a7c15ull);
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ull;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebull;
    return bits ^ (bits >> 31);
}

std::string randomPart() {
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t bits = randomBits();
    std::string part;
    for (std::size_t i = 0; i < randomLength; ++i, bits /= 36)
        part.push_back(letters[bits % 36]);
    return part;
}

// Locks the temporary file just made under path, so that no sweep of leftovers
// takes it. False when a sweep got to it first: it holds the lock, or the name was
// already taken from the file. Where the file system has no such locks, the file
// goes without one, and the sweeps (which cannot tell) leave it alone too.
bool lockNewTemporary(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return false;
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && sameEntry(held, named);
}

// Makes the temporary file beside the target under a fresh random name, locked. A
// file that replaces another is created with no rights at all and is given the old
// one's owner and mode before anything is written, so that its bytes are never
// readable by more users than the old file's were.
int createTemporary(const std::string& target, const TargetState& state, std::string* path) {
    const std::string prefix =
        std::string(folderPrefix(target)) + temporaryPrefixFor(nameOf(target));
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *path = prefix + randomPart();
        fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    state.exists ? 0 : 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd >= 0 && !lockNewTemporary(fd, *path)) {
            ::close(fd); // the sweep that holds it removes it
            fd = -1;
        }
    }
    if (fd < 0 || !state.exists)
        return fd;
    // Changing the owner clears set-id bits, so the mode comes after it. Only root may
    // give a file away, and some file systems keep no owners: the new file then stays
    // the saver's own, with the old mode, as an editor's save would leave it.
    [[maybe_unused]] const int owned = ::fchown(fd, state.owner, state.group);
    if (::fchmod(fd, state.mode) != 0) {
        ::unlink(path->c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isLegacyTemporary(std::string_view entry, std::string_view name) {
    // NAME.tmp-PID-N, as earlier versions named their temporary files.
    constexpr std::string_view mark = ".tmp-";
    if (!entry.starts_with(name) || !entry.substr(name.size()).starts_with(mark))
        return false;
    const std::string_view rest = entry.substr(name.size() + mark.size());
    const std::size_t dash = rest.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(rest.substr(0, dash)) &&
           digits(rest.substr(dash + 1));
}

// Opens a temporary file found in a folder to learn whether a save holds it.
int openToTest(int dirFd, const char* name) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::openat(dirFd, name, O_RDONLY | flags);
    return fd >= 0 || errno != EACCES ? fd : ::openat(dirFd, name, O_WRONLY | flags);
}

// Removes the temporary file name of dirFd's folder when no running save holds its
// lock, and only when that name still names the very file tested: a save that took
// its lock first moves it in under another name, or removes it, itself.
void removeIfAbandoned(int dirFd, const char* name) {
    const int fd = openToTest(dirFd, name);
    if (fd < 0)
        return; // what cannot be tested is left alone
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(held, named))
        ::unlinkat(dirFd, name, 0);
    ::close(fd);
}

void removeLeftoversOf(const std::string& target) {
    const std::string_view prefixPath = folderPrefix(target);
    const std::string folder = prefixPath.empty() ? "." : std::string(prefixPath);
    const std::string_view name = nameOf(target);
    const std::string prefix = temporaryPrefixFor(name);
    struct CloseFolder {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    const std::unique_ptr<DIR, CloseFolder> dir(::opendir(folder.c_str()));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view entryName(entry->d_name);
        const bool ours =
            entryName.size() == prefix.size() + randomLength && entryName.starts_with(prefix);
        if (ours || isLegacyTemporary(entryName, name))
            removeIfAbandoned(dirFd, entry->d_name);
    }
}

void syncFolderOf(const std::string& path) {
    const std::string_view prefix = folderPrefix(path);
    const std::string folder = prefix.empty() ? "." : std::string(prefix);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

std::optional<std::string> pathToWrite(const std::string& path) {
    if (holdsNul(path))
        return std::nullopt;
    return resolvedTarget(path);
}

std::optional<FileReplacement> FileReplacement::begin(const std::string& target,
                                                      LinkAtTarget atLink, Durability durability) {
    if (holdsNul(target))
        return std::nullopt;
    std::optional<std::string> resolved = resolvedTarget(target, atLink == LinkAtTarget::Follow);
    if (!resolved)
        return std::nullopt;
    const std::optional<TargetState> state = inspectTarget(*resolved, atLink);
    if (!state)
        return std::nullopt;
    std::string temporary;
    RawFile file(createTemporary(*resolved, *state, &temporary));
    if (!file.isOpen())
        return std::nullopt;
    // The lock belongs to the opened file, which both handles share.
    RawFile lock(::fcntl(file.fd_, F_DUPFD_CLOEXEC, 0));
    if (!lock.isOpen()) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return FileReplacement(std::move(*resolved), std::move(temporary), std::move(file),
                           std::move(lock), durability);
}

FileReplacement::FileReplacement(std::string target, std::string temporary, RawFile file,
                                 RawFile lock, Durability durability)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)),
      lock_(std::move(lock)), durability_(durability) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)), lock_(std::move(other.lock_)), durability_(other.durability_),
      committed_(std::move(other.committed_)) {
    other.temporary_.clear();
}

FileReplacement::~FileReplacement() {
    abandon();
}

void FileReplacement::abandon() {
    if (temporary_.empty())
        return;
    file_.close();
    // Removed while it is still locked, so that no sweep tests a file on its way out.
    ::unlink(temporary_.c_str());
    lock_.close();
    temporary_.clear();
}

bool FileReplacement::commit() {
    return finish(nullptr) == Commit::Done;
}

FileReplacement::Commit FileReplacement::commitOver(const std::optional<FileVersion>& expected) {
    return finish(&expected);
}

FileReplacement::Commit FileReplacement::finish(const std::optional<FileVersion>* expected) {
    bool ok = durability_ == Durability::Unsynced || file_.syncToDisk();
    ok = file_.close() && ok;
    // Taken after the close, which on a network file system may still write.
    const std::optional<FileVersion> written = lock_.version();
    if (!ok || !written) {
        abandon();
        return Commit::Failed;
    }
    if (expected && fileVersion(target_) != *expected) {
        abandon();
        return Commit::Changed;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        abandon();
        return Commit::Failed;
    }
    temporary_.clear();
    lock_.close();
    committed_ = written;
    if (durability_ == Durability::Synced)
        syncFolderOf(target_);
    return Commit::Done;
}

void FileReplacement::removeLeftovers() const {
    removeLeftoversOf(target_);
}

} // namespace kalvendo
