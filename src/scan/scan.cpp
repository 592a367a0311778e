#include "scan/scan.h"

#include "audio/sound_file_info.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "scan/folder_prefetch.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>
#include <unordered_map>

namespace kalvendo {

namespace {

class TreeScan {
  public:
    TreeScan(App& app, std::string_view medium, int threads, const std::atomic<bool>* stop)
        : app_(app), medium_(medium), descend_(app.settings.scanSubdirectories),
          compressed_(app.settings.compressedFiles), threads_(threads), stop_(stop) {}

    ScanResult run(const std::string& root) {
        try {
            walk(root);
        } catch (const std::exception&) {
            result_.complete = false;
        } catch (const Stopped&) {
            result_.complete = false;
            result_.interrupted = true;
        }
        return result_;
    }

  private:
    struct Stopped {};
    void stopWhenTold() const {
        if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
            throw Stopped{};
    }

    void walk(const std::string& root) {
        folderQueue_.push_back(root);
        std::optional<FolderPrefetch> prefetch;
        if (threads_ > 1) {
            prefetch.emplace(threads_, descend_, compressed_);
            prefetch->restart(folderQueue_);
        }
        while (!folderQueue_.empty()) {
            stopWhenTold();
            const std::string folder = std::move(folderQueue_.front());
            folderQueue_.pop_front();
            if (prefetch)
                takeFolder(*prefetch, folder);
            else
                scanFolder(FolderRead(folder, compressed_), false);
        }
    }

    void takeFolder(FolderPrefetch& prefetch, const std::string& folder) {
        const std::unique_ptr<FolderRead> ahead = prefetch.take(folder);
        if (ahead && !ahead->listing.empty() && ahead->listing.stamp() &&
            ahead->listing.stamp() == folderStamp(folder)) {
            scanFolder(*ahead, true);
            return;
        }
        // The folder has changed since it was read ahead, or could not be read then:
        // it is read now, and what was read ahead beyond it holds only while its
        // subfolders are the same.
        const FolderRead now(folder, compressed_);
        const bool sameQueue = ahead && (!descend_ || subfoldersOf(ahead->listing, folder) ==
                                                          subfoldersOf(now.listing, folder));
        scanFolder(now, false);
        if (!sameQueue)
            prefetch.restart(folderQueue_);
    }

    void scanFolder(const FolderRead& read, bool headsRead) {
        if (read.listing.failure() == FolderFailure::Denied)
            ++result_.foldersDenied;
        else if (read.listing.failure() == FolderFailure::TooDeep)
            ++result_.foldersTooDeep;
        if (read.listing.empty())
            return;
        if (descend_)
            for (std::string& subfolder : subfoldersOf(read.listing, read.folder))
                folderQueue_.push_back(std::move(subfolder));
        ++result_.foldersSearched;
        app_.status.showMessageNow("Scanning " + read.folder);
        // One text for the folder of all its entries and their rows.
        const SharedText folder(read.folder, texts_);
        for (std::size_t i = 0; i < read.soundFileCount(); ++i) {
            stopWhenTold();
            const bool first = read.firstOfItsSearch(i);
            if (headsRead)
                addFile(folder, read.soundFile(i), read.heads[i], first);
            else
                addFile(folder, read.soundFile(i), read.readHead(i), first);
        }
    }

    void addFile(const SharedText& folder, const DirectoryEntry& entry, const FileHead& head,
                 bool first) {
        if (app_.catalogue.containsEntry(entry.name, folder))
            return;
        SampleRecord record;
        record.fileName = SharedText(entry.name, texts_);
        record.folderPath = folder;
        record.medium = medium_;
        record.sizeBytes = head.info.sizeBytes;
        record.dateText = sharedDate(head.dateText);
        record.channels = head.info.channels;
        record.sampleRate = head.info.sampleRate;
        record.bitsPerSample = head.info.bitsPerSample;
        record.durationMs = head.info.durationMs;
        app_.catalogue.addHead(record);
        addRow(app_, record, first ? KilobyteRounding::Truncated : KilobyteRounding::PlusOne);
        ++result_.entriesAdded;
        app_.markCatalogueChanged();
    }

    // Entries of one day hold one date text.
    const SharedText& sharedDate(const std::string& text) {
        const auto found = dates_.find(text);
        if (found != dates_.end())
            return found->second;
        return dates_.emplace(text, SharedText(text)).first->second;
    }

    App& app_;
    const SharedText medium_;
    const bool descend_;
    const bool compressed_;
    const int threads_;
    const std::atomic<bool>* stop_;
    std::deque<std::string> folderQueue_;
    std::unordered_map<std::string, SharedText> dates_;
    // The names and folders of the new entries, without a heap block each.
    TextChunks texts_;
    ScanResult result_;
};

void finishScan(App& app, const ScanResult& result, std::string_view message) {
    if (!result.complete)
        app.dialogs.showMessage(whyTheScanStopped(result));
    for (const std::string& notRead : foldersNotRead(result))
        app.dialogs.showMessage(notRead);
    app.showEntryCount();
    app.status.showMessageNow(message);
}

} // namespace

std::string dateTextOf(std::time_t lastWrite) {
    const std::optional<std::tm> local = localCalendarTime(lastWrite);
    if (!local)
        return {};
    const std::string year = std::to_string(local->tm_year + 1900);
    const int month = local->tm_mon + 1;
    return std::to_string(local->tm_mday) + "." + (month < 10 ? "0" : "") + std::to_string(month) +
           "." + (year.size() > 2 ? year.substr(year.size() - 2) : year);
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

ScanResult scanTree(App& app, const std::string& folder, std::string_view medium, int threads,
                    const std::atomic<bool>* stop) {
    return TreeScan(app, medium, threads, stop).run(folder);
}

void scanHardDisk(App& app) {
    // A cancelled picker still ends as a finished scan.
    ScanResult result;
    if (const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter))
        result = scanTree(app, folderOfChosenPath(*chosen), "HDD");
    finishScan(app, result, "HD-Scan completed");
}

void scanCd(App& app) {
    const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter);
    if (!chosen)
        return;
    const std::optional<std::string> title = app.dialogs.askCdTitle();
    if (!title)
        return;
    finishScan(app, scanTree(app, folderOfChosenPath(*chosen), *title), "CD-Scan completed");
}

} // namespace kalvendo
