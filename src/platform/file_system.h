#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kalvendo {

#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// folder + separator + name; a file in the root folder "/" has the folder "".
std::string joinPath(std::string_view folder, std::string_view name);

// The local calendar time of a file time; nothing where the system cannot convert it.
std::optional<std::tm> localCalendarTime(std::time_t time);

// A path with a NUL byte names no file: the system would read it only up to the
// NUL. Every call below that takes a path says false or nothing for one.
bool holdsNul(std::string_view path);

bool fileExists(const std::string& path);
// Whether the path leads to anything at all (a file, a folder, a device).
bool pathExists(const std::string& path);
bool deleteFile(const std::string& path);

// Opens the file, reads up to size bytes from its start in one read, closes it.
// Returns the number of bytes read, 0 when the file cannot be opened or read.
std::size_t readFileHead(const std::string& path, void* buffer, std::size_t size);

// A file opened to read its first bytes and a few more at chosen offsets, without
// ever waiting: a named pipe or a device opens at once and is not a plain file.
// What the system says of the file (plain or not, length, last-write time) is taken
// once, when it is opened. Closed when it goes out of scope.
class HeadFile {
  public:
    HeadFile() = default;
    static HeadFile open(const std::string& path);
    HeadFile(HeadFile&& other) noexcept;
    HeadFile& operator=(HeadFile&& other) noexcept;
    HeadFile(const HeadFile&) = delete;
    HeadFile& operator=(const HeadFile&) = delete;
    ~HeadFile();

    bool isOpen() const { return fd_ >= 0; }
    // Up to size bytes from offset, in one read; 0 at the end, on an error, or from a
    // file that is not open or cannot be read at an offset (a named pipe).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    bool isRegular() const { return regular_; }
    // The length in bytes of a plain file; 0 for anything else.
    std::uint64_t length() const { return length_; }
    // Also known for an entry that could not be opened, where the system tells it.
    const std::optional<std::time_t>& lastWrite() const { return lastWrite_; }

  private:
    friend class DirectorySearch;
    // Takes over fd (may be -1) and asks the system about it.
    explicit HeadFile(int fd);
    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t length_ = 0;
    std::optional<std::time_t> lastWrite_;
};

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The size and last modification time of a plain file (a link is followed), which
// tell whether a file changed since it was last looked at.
struct FileStamp {
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since 1970
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> fileStamp(const std::string& path);
// Which file a path names and which state of it: another program that writes the
// file changes its stamp, and one that puts a new file in its place changes its
// identity too.
struct FileVersion {
    FileIdentity identity;
    FileStamp stamp;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};
// The version of the plain file that path names (a link is followed).
std::optional<FileVersion> fileVersion(const std::string& path);

// The path of the file that a write to path reaches, with every link on the way
// followed and none left in it. A link that another user planted in a folder that
// everyone may write to and that is sticky (such as /tmp) is not followed, by the
// rule of the kernel's protected links, nor are links that lead round in a circle:
// nothing then.
std::optional<std::string> pathToWrite(const std::string& path);

// Renames a file over another in one step; false when it fails.
bool renameFile(const std::string& from, const std::string& to);

// The identity of what path names; a link at its end is not followed.
std::optional<FileIdentity> entryIdentity(const std::string& path);

// The folder a path names, resolved through the file system: absolute, with every
// link, "." and ".." followed as the system follows them. Nothing when the path
// does not name an existing folder.
std::optional<std::string> resolvedFolder(const std::string& path);

// The working folder of the process, as the system gives it.
std::optional<std::string> currentFolder();

bool isDirectory(const std::string& path);

// What the file system tells of a folder that entries were catalogued in: whether
// it is there and, when it is not, the nearest folder above it that is, whether
// that one is the top folder of a mounted file system ("/" included), and the
// device each lies on.
struct FolderReach {
    bool probed = false; // false: no answer came (a dead network mount)
    bool exists = false;
    std::uint64_t device = 0; // of the folder, when it exists
    std::string nearest;      // the folder itself when it exists
    bool nearestIsMountTop = false;
    std::uint64_t nearestDevice = 0;
};
// Every call here may block as long as the file system does: call it off the
// window's thread.
FolderReach probeFolder(const std::string& folder);

// Reports that file systems were mounted or unmounted since it was last asked.
class MountWatch {
  public:
    MountWatch();
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;
    // A handle that becomes ready with an exceptional condition at every change of
    // the mount table; -1 where the system offers none.
    int handle() const { return fd_; }
    // True when the mount table changed since the last call; it does not block.
    bool changed();

  private:
    int fd_ = -1;
};
// True for a plain file, or a link to one; false for a folder, pipe or device.
bool isRegularFile(const std::string& path);
// Whether the file can be opened for reading; a named pipe is not waited for.
bool canOpenForReading(const std::string& path);

class RawFile;
enum class KernelCopy { Done, Failed, Unsupported };
// Copies the rest of from to the end of to inside the system, where it can;
// Unsupported when nothing was copied and the caller must copy through a buffer.
KernelCopy copyInKernel(RawFile& from, RawFile& to);

// A raw file handle, closed when it goes out of scope.
class RawFile {
  public:
    RawFile() = default;
    // Opens a plain file (a link is followed) for reading. A named pipe, a device or
    // a folder gives a file that is not open, at once: nothing waits for a writer.
    static RawFile openRegularForReading(const std::string& path);
    RawFile(RawFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawFile& operator=(RawFile&& other) noexcept;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    // Bytes read, 0 at the end of the file, -1 on an error.
    long long read(void* buffer, std::size_t size);
    // The same from offset on, leaving the position where read goes on.
    long long readAt(void* buffer, std::size_t size, std::uint64_t offset);
    std::optional<std::uint64_t> size() const;
    bool writeAll(const void* data, std::size_t size);
    bool syncToDisk();
    bool close();
    std::optional<FileIdentity> identity() const;
    std::optional<FileVersion> version() const;
    // Another handle of the same opened file: it reads that file whatever is put
    // under its name meanwhile. Not open when the system has no handle to spare.
    RawFile duplicate() const;

  private:
    friend KernelCopy copyInKernel(RawFile& from, RawFile& to);
    friend class FileReplacement;
    explicit RawFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// What a replacement does with a symbolic link under the target's name.
enum class LinkAtTarget {
    Follow,  // the file the link names is replaced; the link stays
    Replace, // the link itself is replaced by the new file
};
// Whether commit waits until the new file is on the disk before it moves it in.
enum class Durability { Synced, Unsynced };

// A new version of a file, written beside it and moved into its place only once
// it is whole, so that the file is always either the old one or the new one. The
// new file is made under a short, random, hidden name in the target's folder
// (".kalvendo-" and two groups of eight characters, the first naming the target),
// and gets the old file's mode, owner and group before its first byte is written,
// where the system permits. A replacement that is not committed is abandoned: its
// temporary file is removed when it goes out of scope. From its making until it is
// moved in or removed, the temporary file is locked (an advisory lock of the whole
// file), which tells every other save that it is in use.
class FileReplacement {
  public:
    // Starts replacing target. Nothing when an existing target is not a plain file
    // that may be written (a folder, pipe or device; a read-only file), or when no
    // temporary file can be made beside it.
    static std::optional<FileReplacement> begin(const std::string& target,
                                                LinkAtTarget atLink = LinkAtTarget::Follow,
                                                Durability durability = Durability::Synced);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    RawFile& file() { return file_; }
    // Closes the new file and moves it over the target. False when any step fails;
    // the target is then as it was.
    bool commit();
    // The same, only when the file in the target's place is still the one that
    // expected describes (nothing: no file is there); otherwise the replacement is
    // abandoned, the target left as it is, and Changed is the answer.
    enum class Commit { Done, Failed, Changed };
    Commit commitOver(const std::optional<FileVersion>& expected);
    // After a commit, the version of the file that took the target's place.
    const std::optional<FileVersion>& committedVersion() const { return committed_; }
    // Removes the temporary files that earlier replacements of the same target left
    // behind when they were killed: those that no running replacement holds locked.
    // It reads the whole folder.
    void removeLeftovers() const;

  private:
    FileReplacement(std::string target, std::string temporary, RawFile file, RawFile lock,
                    Durability durability);
    void abandon();
    // expected: nothing when the target is not looked at.
    Commit finish(const std::optional<FileVersion>* expected);

    std::string target_;
    std::string temporary_;
    RawFile file_;
    // A second handle of the temporary file that holds its lock until it is moved
    // in, after the handle it was written through is closed.
    RawFile lock_;
    Durability durability_ = Durability::Synced;
    std::optional<FileVersion> committed_;
};

} // namespace kalvendo
