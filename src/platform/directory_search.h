#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

inline constexpr std::uint32_t attributeHidden = 0x2;
inline constexpr std::uint32_t attributeDirectory = 0x10;
inline constexpr std::uint32_t attributeLink = 0x400;

struct DirectoryEntry {
    std::string name;
    // 16 for a folder that is neither a link nor named with a leading "."; 2 is
    // added for a leading ".", 0x400 for a symbolic link.
    std::uint32_t attributes = 0;
};

// What changes when an entry of a folder is added, removed or renamed, or the
// folder itself is replaced or made unreadable: its identity, times, links, size
// and mode. A change within the file system's clock tick after an earlier one may
// leave the times as they were.
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    std::int64_t modifySeconds = 0;
    std::int64_t modifyNanoseconds = 0;
    std::uint64_t links = 0;
    std::int64_t size = 0;
    std::uint32_t mode = 0;
    friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

// The stamp of the folder that a path names now; nothing when it is not a folder.
std::optional<FolderStamp> folderStamp(const std::string& folder);

// True when name matches pattern ('*' and '?'), letter case ignored. "*.*" matches
// every name, also one without a dot.
bool matchesPattern(std::string_view name, std::string_view pattern);

// Why a folder could not be read, where the user can do something about it.
enum class FolderFailure {
    None,
    Denied,  // no permission to read it
    TooDeep, // its path is longer than the system takes
    Other,   // gone, not a folder, out of handles...
};

// The entries of one folder whose names match a pattern, in the order of their
// names with letter case ignored. A folder that cannot be read has no entries.
class DirectorySearch {
  public:
    DirectorySearch(const std::string& folder, std::string_view pattern);
    // The entries of an earlier search of the same folder that match any of the
    // patterns, in its order, without reading the folder again.
    DirectorySearch(const DirectorySearch& from, std::initializer_list<std::string_view> patterns);
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    bool empty() const { return entries_.empty(); }
    // Why the folder could not be read; None when it was.
    FolderFailure failure() const { return failure_; }
    const std::vector<DirectoryEntry>& entries() const { return entries_; }
    // The folder's stamp as it was when it was read; nothing when it could not be.
    const std::optional<FolderStamp>& stamp() const { return stamp_; }
    // The last-write time of an entry, or nothing when it cannot be read.
    std::optional<std::time_t> lastWriteTime(const DirectoryEntry& entry) const;
    // Opens an entry to read its head, without waiting on a named pipe or a device.
    // One that cannot be opened gives a file that is not open, with the last-write
    // time of the entry where the system tells it.
    HeadFile openEntry(const DirectoryEntry& entry) const;
    // Lets go of the folder: the entries stay, but none can be read any more. The
    // folder is closed once every search taken from the same reading has let go.
    void closeFolder() { folder_.reset(); }

  private:
    struct Folder {
        int fd = -1;
        ~Folder();
    };
    int folderFd() const { return folder_ ? folder_->fd : -1; }
    std::shared_ptr<const Folder> folder_;
    std::vector<DirectoryEntry> entries_;
    std::optional<FolderStamp> stamp_;
    FolderFailure failure_ = FolderFailure::None;
};

} // namespace kalvendo
