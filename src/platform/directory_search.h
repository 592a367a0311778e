#pragma once

#include <cstdint>
#include <ctime>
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

// True when name matches pattern ('*' and '?'), letter case ignored. "*.*" matches
// every name, also one without a dot.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The entries of one folder whose names match a pattern, in the order of their
// names with letter case ignored. A folder that cannot be read has no entries.
class DirectorySearch {
  public:
    DirectorySearch(const std::string& folder, std::string_view pattern);
    // The entries of an earlier search of the same folder that match pattern,
    // without reading the folder again.
    DirectorySearch(const DirectorySearch& from, std::string_view pattern);
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    bool empty() const { return entries_.empty(); }
    const std::vector<DirectoryEntry>& entries() const { return entries_; }
    // The last-write time of an entry, or nothing when it cannot be read.
    std::optional<std::time_t> lastWriteTime(const DirectoryEntry& entry) const;
    // Opens an entry, reads up to size bytes from its start in one read, takes its
    // last-write time and closes it. Returns the bytes read; 0 when it cannot be read.
    std::size_t readHead(const DirectoryEntry& entry, void* buffer, std::size_t size,
                         std::optional<std::time_t>* lastWrite) const;

  private:
    struct Folder {
        int fd = -1;
        ~Folder();
    };
    std::shared_ptr<const Folder> folder_;
    std::vector<DirectoryEntry> entries_;
};

} // namespace kalvendo
