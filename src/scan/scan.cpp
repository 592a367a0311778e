#include "scan/scan.h"

#include "audio/sound_file_info.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>

namespace kalvendo {

namespace {

std::string dateTextOf(const std::tm& local) {
    const std::string year = std::to_string(local.tm_year + 1900);
    const int month = local.tm_mon + 1;
    return std::to_string(local.tm_mday) + "." + (month < 10 ? "0" : "") + std::to_string(month) +
           "." + (year.size() > 2 ? year.substr(year.size() - 2) : year);
}

bool sameDayAndOffset(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
           a.tm_gmtoff == b.tm_gmtoff;
}

} // namespace

std::string dateTextOf(std::time_t lastWrite) {
    // Each thread keeps the last local day it found and the times it spans: the
    // conversion to local time takes the C library's time-zone lock, which the
    // threads of a scan would otherwise take for every file.
    struct Day {
        std::time_t first = 1;
        std::time_t last = 0;
        std::string text;
    };
    thread_local Day day;
    if (lastWrite >= day.first && lastWrite <= day.last)
        return day.text;
    const std::optional<std::tm> local = localCalendarTime(lastWrite);
    if (!local)
        return {};
    Day found{lastWrite, lastWrite, dateTextOf(*local)};
    // The day runs from its midnight for 24 hours unless the offset from UTC changes
    // within it; one that has the same date and offset at both ends keeps them
    // between, for the offset changes at most once in a day.
    constexpr std::time_t dayLength = 24 * 60 * 60;
    const std::time_t intoDay = local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
    if (lastWrite > std::numeric_limits<std::time_t>::min() + dayLength &&
        lastWrite < std::numeric_limits<std::time_t>::max() - dayLength) {
        const std::time_t first = lastWrite - intoDay;
        const std::time_t last = first + dayLength - 1;
        const std::optional<std::tm> atFirst = localCalendarTime(first);
        const std::optional<std::tm> atLast = localCalendarTime(last);
        if (atFirst && atLast && sameDayAndOffset(*atFirst, *local) &&
            sameDayAndOffset(*atLast, *local)) {
            found.first = first;
            found.last = last;
        }
    }
    day = std::move(found);
    return day.text;
}

std::string whyTheScanStopped(const ScanResult& result) {
    return result.interrupted ? "The scan was interrupted."
                              : "The scan stopped early: there was not enough memory.";
}

std::vector<std::string> foldersNotRead(const ScanResult& result) {
    std::vector<std::string> texts;
    if (result.foldersDenied > 0)
        texts.push_back("Folders that could not be read (permission denied): " +
                        std::to_string(result.foldersDenied));
    if (result.foldersTooDeep > 0)
        texts.push_back("Folders not entered (deeper than the system's path limit): " +
                        std::to_string(result.foldersTooDeep));
    return texts;
}

int defaultScanThreads() {
    // Reading ahead from a cold disk waits on it, and the disk serves several reads at
    // once, so even a small machine reads on four threads; from a warm cache it is
    // processor work, which more threads than processors (or than eight, measured
    // here) only slow by their coordination.
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 4, 8);
}

TreeScan::TreeScan(App& app, std::vector<std::string> folders, std::string_view medium, int threads,
                   bool eachMessageAtOnce, FolderHook beforeListing,
                   const std::vector<std::string>& files)
    : app_(app), medium_(medium), eachMessageAtOnce_(eachMessageAtOnce),
      job_(std::make_unique<ScanJob>(std::move(folders), app.settings.scanSubdirectories,
                                     app.settings.compressedFiles, threads,
                                     std::move(beforeListing), filesByFolder(files))) {
    if (!eachMessageAtOnce_)
        app_.catalogue.buildIndexInBackground();
}

bool TreeScan::addFound(Clock::time_point until) {
    if (over_)
        return true;
    if (!eachMessageAtOnce_ && !app_.catalogue.indexReady())
        return false;
    try {
        for (std::size_t step = 0;; ++step) {
            // The clock is read every few files: a file takes a microsecond or two.
            if (step % 16 == 15 && Clock::now() >= until)
                return false;
            if (found_.empty()) {
                found_ = job_->take();
                if (found_.empty()) {
                    if (!job_->ended())
                        return false;
                    if (job_->outOfMemory())
                        result_.complete = false;
                    over_ = true;
                    return true;
                }
            }
            addFolder(found_.front());
        }
    } catch (const std::exception&) {
        result_.complete = false;
        stop();
        return true;
    }
}

// Adds the next file of the folder at the front, or starts that folder.
void TreeScan::addFolder(FoundFolder& found) {
    if (!folder_) {
        if (found.failure == FolderFailure::Denied)
            ++result_.foldersDenied;
        else if (found.failure == FolderFailure::TooDeep)
            ++result_.foldersTooDeep;
        foldersKnown_ = found.foldersKnown;
        if (found.listed) {
            ++result_.foldersSearched;
            const std::string message = "Scanning " + found.folder;
            if (eachMessageAtOnce_)
                app_.status.showMessageNow(message);
            else
                app_.status.setMessage(message);
        }
        // One text for the folder of all its entries and their rows.
        folder_.emplace(found.folder, texts_);
        nextFile_ = 0;
    }
    if (nextFile_ < found.files.size()) {
        addFile(*folder_, found.files[nextFile_++]);
        return;
    }
    folder_.reset();
    ++foldersDone_;
    found_.pop_front();
}

void TreeScan::addFile(const SharedText& folder, const FoundFile& file) {
    if (app_.catalogue.containsEntry(file.name, folder))
        return;
    SampleRecord record;
    record.fileName = SharedText(file.name, texts_);
    record.folderPath = folder;
    record.medium = medium_;
    record.sizeBytes = file.head.info.sizeBytes;
    record.dateText = sharedDate(file.head.dateText);
    record.channels = file.head.info.channels;
    record.sampleRate = file.head.info.sampleRate;
    record.bitsPerSample = file.head.info.bitsPerSample;
    record.durationMs = file.head.info.durationMs;
    app_.catalogue.addHead(record);
    addRow(app_, record,
           file.firstOfItsSearch ? KilobyteRounding::Truncated : KilobyteRounding::PlusOne);
    ++result_.entriesAdded;
    app_.markCatalogueChanged();
}

// Entries of one day hold one date text.
const SharedText& TreeScan::sharedDate(const std::string& text) {
    const auto found = dates_.find(text);
    if (found != dates_.end())
        return found->second;
    return dates_.emplace(text, SharedText(text)).first->second;
}

void TreeScan::waitForFound(std::chrono::milliseconds wait) {
    if (over_ || !found_.empty())
        return;
    found_ = job_->take(wait);
}

void TreeScan::stop() {
    if (job_)
        job_->cancel();
    found_.clear();
    folder_.reset();
    over_ = true;
}

ScanResult scanTree(App& app, const std::string& folder, std::string_view medium, int threads,
                    const std::atomic<bool>* stop) {
    TreeScan scan(app, {folder}, medium, threads);
    const auto told = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    for (;;) {
        // Told to stop, the walk stops before the next file: a few files at a time.
        const bool over =
            told() ? false
                   : scan.addFound(stop != nullptr
                                       ? TreeScan::Clock::now() + std::chrono::milliseconds(5)
                                       : TreeScan::Clock::time_point::max());
        if (told()) {
            scan.stop();
            ScanResult result = scan.result();
            result.complete = false;
            result.interrupted = true;
            return result;
        }
        if (over)
            return scan.result();
        scan.waitForFound(std::chrono::milliseconds(20));
    }
}

void finishScan(App& app, const ScanResult& result, std::string_view message) {
    if (!result.complete)
        app.dialogs.showMessage(whyTheScanStopped(result));
    for (const std::string& notRead : foldersNotRead(result))
        app.dialogs.showMessage(notRead);
    app.showEntryCount();
    app.status.showMessageNow(message);
}

void tellScanCancelled(App& app, const ScanResult& result) {
    app.showEntryCount();
    app.status.showMessageNow("Scan cancelled: " + std::to_string(result.entriesAdded) +
                              " files added");
}

ScanRequest hardDiskScanOf(std::vector<std::string> folders, std::vector<std::string> files) {
    return {std::move(folders), "HDD", "HD-Scan completed", std::move(files)};
}

ScanRequest askForHardDiskScan(App& app) {
    // A cancelled picker still ends as a finished scan.
    std::vector<std::string> folders;
    if (const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter))
        folders.push_back(folderOfChosenPath(*chosen));
    return hardDiskScanOf(std::move(folders));
}

std::optional<ScanRequest> askForCdScan(App& app) {
    const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter);
    if (!chosen)
        return std::nullopt;
    std::optional<std::string> title = app.dialogs.askCdTitle();
    if (!title)
        return std::nullopt;
    return ScanRequest{{folderOfChosenPath(*chosen)}, std::move(*title), "CD-Scan completed", {}};
}

namespace {

void scanToTheEnd(App& app, const ScanRequest& request) {
    TreeScan scan(app, request.folders, request.medium, defaultScanThreads(), true, {},
                  request.files);
    while (!scan.addFound())
        scan.waitForFound(std::chrono::milliseconds(20));
    finishScan(app, scan.result(), request.endMessage);
}

} // namespace

void scanHardDisk(App& app) {
    scanToTheEnd(app, askForHardDiskScan(app));
}

void scanCd(App& app) {
    if (const std::optional<ScanRequest> request = askForCdScan(app))
        scanToTheEnd(app, *request);
}

} // namespace kalvendo
