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

bool fileExists(const std::string& path);
bool deleteFile(const std::string& path);

// Opens the file, reads up to size bytes from its start in one read, closes it.
// Returns the number of bytes read, 0 when the file cannot be opened or read.
std::size_t readFileHead(const std::string& path, void* buffer, std::size_t size);

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);

class RawFile;
enum class KernelCopy { Done, Failed, Unsupported };
// Copies the rest of from to the end of to inside the system, where it can;
// Unsupported when nothing was copied and the caller must copy through a buffer.
KernelCopy copyInKernel(RawFile& from, RawFile& to);

// A raw file handle, closed when it goes out of scope.
class RawFile {
  public:
    RawFile() = default;
    static RawFile openForReading(const std::string& path);
    // Creates the file or cuts it to length 0; the file is made writable by its owner.
    static RawFile createForWriting(const std::string& path);
    // Creates a file that must not exist yet.
    static RawFile createNew(const std::string& path);
    RawFile(RawFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawFile& operator=(RawFile&& other) noexcept;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    // Bytes read, 0 at the end of the file, -1 on an error.
    long long read(void* buffer, std::size_t size);
    bool writeAll(const void* data, std::size_t size);
    bool syncToDisk();
    bool close();
    std::optional<FileIdentity> identity() const;
    bool isRegularFile() const;
    bool isDirectory() const;

  private:
    friend KernelCopy copyInKernel(RawFile& from, RawFile& to);
    explicit RawFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A new version of a file, written beside it and moved into its place only once
// it is whole and on disk, so that the file is always either the old one or the
// new one. A replacement that is not committed is abandoned: its temporary file
// is removed when it goes out of scope.
class FileReplacement {
  public:
    // Starts replacing target; a link is followed to the file it names. Nothing when
    // an existing target is not a plain file that may be written, or when no
    // temporary file can be made beside it.
    static std::optional<FileReplacement> begin(const std::string& target);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    RawFile& file() { return file_; }
    // Syncs and closes the new file, gives it the old file's mode and moves it over
    // the target. False when any step fails; the target is then as it was.
    bool commit();

  private:
    FileReplacement(std::string target, std::string temporary, RawFile file, unsigned mode);
    void abandon();

    std::string target_;
    std::string temporary_;
    RawFile file_;
    unsigned mode_ = 0;
};

} // namespace kalvendo
