#pragma once

#include "app/app.h"
#include "scan/scan_job.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvendo {

struct ScanResult {
    int foldersSearched = 0;
    int entriesAdded = 0;
    // False when the walk stopped early, because memory ran out or because it was
    // told to stop (interrupted); what was added stays.
    bool complete = true;
    bool interrupted = false;
    // Folders that could not be read for want of permission, and folders not
    // entered because their paths are longer than the system takes.
    int foldersDenied = 0;
    int foldersTooDeep = 0;
};

// Why a scan that is not complete stopped, as the user reads it.
std::string whyTheScanStopped(const ScanResult& result);
// What the user is told of the folders a scan could not read, one text for each
// reason; none when it read them all (or they were gone, which needs no word).
std::vector<std::string> foldersNotRead(const ScanResult& result);

// The number of threads that a scan reads on when it is not told, from the machine.
int defaultScanThreads();

// What a scan command asked for: the folders to walk (none when its picker was
// cancelled), the medium of its entries and its message at the end; after the
// folders, files to add alone (paths), each as a scan of its folder adds it.
struct ScanRequest {
    std::vector<std::string> folders;
    std::string medium;
    std::string endMessage;
    std::vector<std::string> files;
};

// The scan that the Scan HD button starts for these folders, one after another, and
// then for these files alone (what is dropped on the window).
ScanRequest hardDiskScanOf(std::vector<std::string> folders, std::vector<std::string> files = {});

// Whether a scan takes a file of this name: its searches find AIFF and WAV files,
// and FLAC, Ogg and MP3 files when compressed files are looked for too.
bool isScannedSoundFile(std::string_view name, bool compressed);
// The questions of the menu commands: the folder (and the CD's title). Scan HD always
// goes on, to say it is done even when its picker was cancelled; Scan CD ends when
// either question is cancelled.
ScanRequest askForHardDiskScan(App& app);
std::optional<ScanRequest> askForCdScan(App& app);

// A scan under way. Its job walks the folders on threads of its own (see ScanJob);
// the thread that owns the catalogue takes what the walk found with addFound and
// alone adds the entries and rows, in the order of a walk on one thread, so the
// outcome is the same on any number of threads. Walks folder breadth-first (and
// below it when scanSubdirectories is on) and adds every AIFF and WAV file (and
// FLAC, Ogg and MP3 file when compressedFiles is on) that the catalogue does not
// hold yet, with its row and the given medium; shows "Scanning " and each folder as
// it comes to be added. Then it adds the files given, each as a scan of its folder
// would, and no other file of their folders.
class TreeScan {
  public:
    using Clock = std::chrono::steady_clock;
    // eachMessageAtOnce: every "Scanning " message is painted at once, for a caller
    // that does not return to the window's events until the scan is over. A caller
    // that does return to them meanwhile has the catalogue's duplicate index, which
    // a large catalogue takes a while to build, built on another thread while the
    // walk begins; nothing is added until it is there.
    TreeScan(App& app, std::vector<std::string> folders, std::string_view medium,
             int threads = defaultScanThreads(), bool eachMessageAtOnce = true,
             FolderHook beforeListing = {}, const std::vector<std::string>& files = {});

    // Adds what the walk has found, until the time given is up or nothing waits.
    // True once the scan is over: everything the walk found has been added, or it
    // was stopped.
    bool addFound(Clock::time_point until = Clock::time_point::max());
    // Waits up to wait for the walk to find more.
    void waitForFound(std::chrono::milliseconds wait);
    // The walk stops and nothing more is added; what was added stays.
    void stop();
    const ScanResult& result() const { return result_; }
    // Folders added so far, and those the walk knew of when it found the last one.
    std::size_t foldersDone() const { return foldersDone_; }
    std::size_t foldersKnown() const { return foldersKnown_; }
    // The job, for a caller that lets its threads end without waiting for them.
    std::unique_ptr<ScanJob> releaseJob() { return std::move(job_); }

  private:
    void addFolder(FoundFolder& found);
    void addFile(const SharedText& folder, const FoundFile& file);
    const SharedText& sharedDate(const std::string& text);

    App& app_;
    const SharedText medium_;
    const bool eachMessageAtOnce_;
    std::unique_ptr<ScanJob> job_;
    std::deque<FoundFolder> found_;
    // The folder being added: its text, and how many of its files are done.
    std::optional<SharedText> folder_;
    std::size_t nextFile_ = 0;
    std::size_t foldersDone_ = 0;
    std::size_t foldersKnown_ = 0;
    bool over_ = false;
    std::unordered_map<std::string, SharedText> dates_;
    // The names and folders of the new entries, without a heap block each.
    TextChunks texts_;
    ScanResult result_;
};

// Scans to the end on the calling thread's time, as kalvendo-cli does. When stop is
// given and becomes true, the walk stops before the next file.
ScanResult scanTree(App& app, const std::string& folder, std::string_view medium,
                    int threads = defaultScanThreads(), const std::atomic<bool>* stop = nullptr);

// What a scan says at its end: why it stopped early, the folders it could not read,
// the entry count and its message.
void finishScan(App& app, const ScanResult& result, std::string_view message);
// "Scan cancelled: N files added", with the entry count.
void tellScanCancelled(App& app, const ScanResult& result);

// The menu commands, run to their end: they ask for the folder (and the CD's
// title), scan and tell.
void scanHardDisk(App& app);
void scanCd(App& app);

// day "." two-digit month "." last two digits of the year, in local time.
std::string dateTextOf(std::time_t lastWrite);

} // namespace kalvendo
