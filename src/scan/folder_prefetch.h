#pragma once

#include "audio/sound_file_info.h"
#include "platform/directory_search.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo {

// Called on a scan's threads before a folder is listed: how tests make a slow tree.
using FolderHook = std::function<void(const std::string& folder)>;

// What a scan takes from one sound file: the header's numbers and the date text of
// its last-write time (empty when that cannot be read).
struct FileHead {
    SoundFileInfo info;
    std::string dateText;
};

// One folder as a scan sees it: the listing of every entry, and its sound files in
// the searches of a scan, each in name order: the AIFF files (".aif", ".aiff" and
// ".aifc"), the WAV files (".wav" and ".wave"), and when compressed files are looked
// for too, the FLAC files (".flac"), the Ogg files (".ogg", ".oga" and ".opus") and
// the MP3 files (".mp3").
struct FolderRead {
    FolderRead(const std::string& folder, bool compressed,
               const FolderHook* beforeListing = nullptr);

    std::string folder;
    DirectorySearch listing;
    std::deque<DirectorySearch> searches;
    // When read ahead: the heads of the files of every search, in the searches' order.
    std::vector<FileHead> heads;

    std::size_t soundFileCount() const { return soundFileCount_; }
    const DirectoryEntry& soundFile(std::size_t i) const;
    // Whether a sound file is the first that its search found.
    bool firstOfItsSearch(std::size_t i) const;
    FileHead readHead(std::size_t i) const;
    // Closes the folder once every head that is needed has been read.
    void closeFolder();

  private:
    std::size_t soundFileCount_ = 0;
};

// The folders that a scan queues from a listing: entries whose attribute word is the
// folder attribute alone, except "." and "..", in the listing's order.
std::vector<std::string> subfoldersOf(const DirectorySearch& listing, const std::string& folder);

// Lists folders and reads the heads of their sound files on worker threads, ahead of a
// walk that takes them one at a time in breadth-first order: the order in which the
// walk queues them, which the prefetch follows from the same listings. The earliest
// folder's work is always done first, and no more than a window of folders is read
// ahead. The workers only read the file system; what they read is handed over whole,
// under the lock, to the thread that takes it.
class FolderPrefetch {
  public:
    FolderPrefetch(int threads, bool descend, bool compressed,
                   const FolderHook* beforeListing = nullptr);
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // Drops whatever was read ahead and starts again from these folders in this order,
    // followed by their subfolders breadth-first.
    void restart(const std::deque<std::string>& queue);
    // The next folder of the walk, listed and with every head read. While it is not
    // ready the calling thread helps with it. Nothing when the next folder is not this
    // one or there is none: then the walk has gone another way and must restart.
    std::unique_ptr<FolderRead> take(const std::string& folder);

  private:
    struct Slot;
    struct Task {
        std::shared_ptr<Slot> slot;
        bool listing = false;
        std::size_t first = 0;
        std::size_t count = 0;
        explicit operator bool() const { return slot != nullptr; }
    };

    void work();
    void takeReadyFolders();
    void releaseAndWake(std::unique_lock<std::mutex>& lock);
    Task claimTask(std::size_t slotLimit);
    Task claimTaskOf(const std::shared_ptr<Slot>& slot);
    void runTask(Task task, std::unique_lock<std::mutex>& lock);
    void runTaskSteps(Task task, std::unique_lock<std::mutex>& lock);
    static bool allClaimed(const Slot& slot);
    void finishListing(Slot& slot, std::unique_ptr<FolderRead> read, std::size_t headsRead);
    void appendSubfoldersInOrder();
    bool canReadAhead(std::size_t index) const;

    const bool descend_;
    const bool compressed_;
    const FolderHook* beforeListing_;
    const std::size_t windowFolders_;
    const std::size_t chunkFiles_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable frontReady_;
    std::deque<std::shared_ptr<Slot>> slots_;
    // Slots at the front whose subfolders have been appended to slots_.
    std::size_t expanded_ = 0;
    // Slots before this one have had all their work claimed.
    std::size_t claimFrom_ = 0;
    std::size_t entriesHeld_ = 0;
    std::size_t idleWorkers_ = 0;
    // Wakings owed once the lock is given up: workers for new work, the taking
    // thread for a change at the front.
    std::size_t wakesDue_ = 0;
    bool frontDue_ = false;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
    // Memory ran out while reading ahead: nothing more is read ahead, and the walk
    // reads the remaining folders itself.
    bool failed_ = false;
    std::vector<std::thread> workers_;
    // Folders taken from the front and not yet handed out; only the taking thread
    // touches them.
    std::deque<std::unique_ptr<FolderRead>> taken_;
};

} // namespace kalvendo
