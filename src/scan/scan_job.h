#pragma once

#include "platform/directory_search.h"
#include "scan/folder_prefetch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo {

// A sound file as the walk found it: its name, its head and whether it was the first
// that its search found.
struct FoundFile {
    std::string name;
    FileHead head;
    bool firstOfItsSearch = false;
};

// One folder as the walk found it, in the walk's order. A folder whose listing was
// empty (gone, unreadable or empty) has listed false and no files.
struct FoundFolder {
    std::string folder;
    FolderFailure failure = FolderFailure::None;
    bool listed = false;
    std::vector<FoundFile> files;
    // The folders walked so far, this one included, and those still queued then.
    std::size_t foldersWalked = 0;
    std::size_t foldersKnown = 0;
};

// Files that a scan adds alone, without the rest of their folder: the folder, as a
// scan of it names it, and their names there.
struct FilesOfFolder {
    std::string folder;
    std::vector<std::string> names;
};
// The paths grouped by their folders, in the order in which each folder first comes;
// the names of each folder sorted, each once.
std::vector<FilesOfFolder> filesByFolder(const std::vector<std::string>& paths);

// Walks folder trees breadth-first on threads of its own: one walker, and with more
// than one thread that many workers that list folders and read heads ahead. It reads
// only the file system and what it was handed; it never touches a catalogue. What it
// finds waits, in the walk's order, for the thread that owns the catalogue to take
// it; while too much waits, the walk waits too. After the trees it reads the folders
// of files, each without going below it, and hands on only those files of its own.
class ScanJob {
  public:
    ScanJob(std::vector<std::string> roots, bool descend, bool compressed, int threads,
            FolderHook beforeListing = {}, std::vector<FilesOfFolder> files = {});
    ~ScanJob(); // cancels and waits for its threads
    ScanJob(const ScanJob&) = delete;
    ScanJob& operator=(const ScanJob&) = delete;

    // The walk stops before its next folder or file.
    void cancel();
    // The folders found since the last call. Waits up to wait for more to come: for a
    // batch of them, or the walk's end; when the time is up, what came is taken.
    std::deque<FoundFolder> take(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Whether the walk is over (ended, cancelled or out of memory) and all it found
    // was taken.
    bool ended();
    // Whether its threads have all stopped.
    bool stopped() const { return stopped_.load(); }
    // Memory ran out during the walk: what it found before is all there is.
    bool outOfMemory() const { return outOfMemory_.load(); }

  private:
    struct Cancelled {};
    void run();
    bool walkStep();
    void walkInline();
    void endWalk();
    void takeFolder(const std::string& folder);
    void hand(const FolderRead& read, bool headsRead,
              const std::vector<std::string>* onlyNames = nullptr);
    void stopWhenTold() const;
    bool batchWaits() const;

    const std::vector<std::string> roots_;
    const std::vector<FilesOfFolder> files_;
    const bool descend_;
    const bool compressed_;
    const int threads_;
    const FolderHook beforeListing_;
    // The walk's state, which only the walking thread touches.
    std::size_t nextRoot_ = 0;
    std::size_t nextFiles_ = 0;
    std::deque<std::string> queue_;
    std::optional<FolderPrefetch> prefetch_;
    std::size_t walked_ = 0;
    // No thread could be started for the walk: take walks a folder at a time.
    bool inline_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> outOfMemory_{false};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable found_;
    std::condition_variable room_;
    std::deque<FoundFolder> waiting_;
    std::size_t filesWaiting_ = 0;
    bool takerWaits_ = false;
    bool walking_ = true;
    std::thread walker_;
};

} // namespace kalvendo
