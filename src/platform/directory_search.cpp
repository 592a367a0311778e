/*
 * Lists one folder: the names that match a wildcard pattern, each with attribute bits, sorted,
 * along with a stamp that can later be compared with folderStamp to notice changes. The
 * constructor that reads the folder keeps its descriptor open, and searches filtered from that one
 * share it. Entry times and contents are reached by name relative to this descriptor, so they
 * still come from the folder that was read if its path is renamed. After closeFolder, that search
 * can no longer reach them.
 */
#include "platform/directory_search.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvendo {

namespace {

// Folds ASCII letters only, whatever the locale; bytes of other UTF-8 letters compare as they are.
unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Matches greedily and, on a mismatch, goes back to the latest '*' and lets it take one more byte.
// For "abab" against "*ab", the first "ab" matches but leaves name over, so the star grows to one
// byte, then two, and the second "ab" ends both. Going back to earlier stars is never needed. '?'
// takes one byte, not one UTF-8 character.
bool matchFrom(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, or a '*' in the name would use up the pattern's
        // star as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower(static_cast<unsigned char>(pattern[p])) ==
                                             lower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end may stand for nothing: "ab" matches "ab**" but not "ab?".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool nameLess(const DirectoryEntry& a, const DirectoryEntry& b) {
    const std::size_t common = std::min(a.name.size(), b.name.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ca = lower(static_cast<unsigned char>(a.name[i]));
        const unsigned char cb = lower(static_cast<unsigned char>(b.name[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    // Names that differ only in case, such as "Kick" and "kick", are ordered by their bytes, so
    // the result does not depend on the order in which the system lists them.
    return a.name < b.name;
}

std::uint32_t attributesOf(int folderFd, const char* name, unsigned char type) {
    bool isDirectory = type == DT_DIR;
    bool isLink = type == DT_LNK;
    // Some file systems report no type, and a link's type does not tell what it leads to. A link
    // to a folder gets both bits, so ".x" linking to one gives 0x412; a dangling link is no
    // folder.
    if (type == DT_UNKNOWN || isLink) {
        struct stat st {};
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            isLink = S_ISLNK(st.st_mode);
            isDirectory = S_ISDIR(st.st_mode);
            if (isLink && ::fstatat(folderFd, name, &st, 0) == 0)
                isDirectory = S_ISDIR(st.st_mode);
        }
    }
    std::uint32_t attributes = isDirectory ? attributeDirectory : 0;
    if (name[0] == '.')
        attributes |= attributeHidden;
    if (isLink)
        attributes |= attributeLink;
    return attributes;
}

FolderStamp stampOf(const struct stat& st) {
    FolderStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.changeSeconds = st.st_ctim.tv_sec;
    stamp.changeNanoseconds = st.st_ctim.tv_nsec;
    stamp.modifySeconds = st.st_mtim.tv_sec;
    stamp.modifyNanoseconds = st.st_mtim.tv_nsec;
    stamp.links = st.st_nlink;
    stamp.size = st.st_size;
    stamp.mode = st.st_mode;
    return stamp;
}

FolderFailure failureOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return FolderFailure::Denied;
    case ENAMETOOLONG:
        return FolderFailure::TooDeep;
    default:
        return FolderFailure::Other;
    }
}

// The root folder is kept as "", which the system calls would reject as a path.
std::string folderPathOf(const std::string& folder) {
    return folder.empty() ? std::string(1, '/') : folder;
}

} // namespace

std::optional<FolderStamp> folderStamp(const std::string& folder) {
    struct stat st {};
    if (::stat(folderPathOf(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    return pattern == "*.*" || matchFrom(name, pattern);
}

DirectorySearch::Folder::~Folder() {
    if (fd >= 0)
        ::close(fd);
}

DirectorySearch::DirectorySearch(const DirectorySearch& from,
                                 std::initializer_list<std::string_view> patterns)
    : folder_(from.folder_), stamp_(from.stamp_), failure_(from.failure_) {
    for (const DirectoryEntry& entry : from.entries_)
        for (std::string_view pattern : patterns)
            if (matchesPattern(entry.name, pattern)) {
                entries_.push_back(entry);
                // An entry that matches several patterns is taken once.
                break;
            }
}

DirectorySearch::DirectorySearch(const std::string& folder, std::string_view pattern) {
    auto handle = std::make_shared<Folder>();
    handle->fd = ::open(folderPathOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder_ = handle;
    const int folderFd = handle->fd;
    if (folderFd < 0) {
        failure_ = failureOf(errno);
        return;
    }
    // Taken before the entries are read, so that a change made while they are read
    // shows as a later stamp.
    struct stat st {};
    const bool stamped = ::fstat(folderFd, &st) == 0;
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // folderFd stays open for later calls.
    const int listFd = ::dup(folderFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        // errno is read before close, which may overwrite it. The duplicate is still ours to close
        // when fdopendir fails.
        failure_ = failureOf(errno);
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!matchesPattern(entry->d_name, pattern))
            continue;
        entries_.push_back({entry->d_name, attributesOf(folderFd, entry->d_name, entry->d_type)});
    }
    ::closedir(dir);
    std::sort(entries_.begin(), entries_.end(), nameLess);
    if (stamped)
        stamp_ = stampOf(st);
}

std::optional<std::time_t> DirectorySearch::lastWriteTime(const DirectoryEntry& entry) const {
    struct stat st {};
    // Follows a link to its target's time first; a dangling link falls back to its own.
    if (::fstatat(folderFd(), entry.name.c_str(), &st, 0) != 0 &&
        ::fstatat(folderFd(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st.st_mtime;
}

HeadFile DirectorySearch::openEntry(const DirectoryEntry& entry) const {
    HeadFile file(
        ::openat(folderFd(), entry.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // An opened file already took its time from its descriptor. One without read permission can
    // still be asked by name, since that needs no right to read the file.
    if (!file.isOpen())
        file.lastWrite_ = lastWriteTime(entry);
    return file;
}

} // namespace kalvendo
