#include "scan/scan.h"

#include "audio/sound_file_info.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"

#include <deque>

namespace kalvendo {

namespace {

class TreeScan {
  public:
    TreeScan(App& app, std::string_view medium) : app_(app), medium_(medium) {}

    ScanResult run(const std::string& root) {
        folderQueue_.push_back(root);
        while (!folderQueue_.empty()) {
            const std::string folder = std::move(folderQueue_.front());
            folderQueue_.pop_front();
            scanFolder(folder);
        }
        return result_;
    }

  private:
    void scanFolder(const std::string& folder) {
        // The folder is read once; the two file searches are taken from that listing.
        const DirectorySearch listing(folder, "*.*");
        if (listing.empty())
            return;
        if (app_.settings.scanSubdirectories)
            queueSubfolders(listing, folder);
        ++result_.foldersSearched;
        app_.status.showMessageNow("Scanning " + folder);
        for (const char* pattern : {"*.aif", "*.wav"}) {
            const DirectorySearch search(listing, pattern);
            bool first = true;
            for (const DirectoryEntry& entry : search.entries()) {
                processFile(folder, search, entry, first);
                first = false;
            }
        }
    }

    void queueSubfolders(const DirectorySearch& listing, const std::string& folder) {
        for (const DirectoryEntry& entry : listing.entries())
            if (entry.attributes == attributeDirectory && entry.name != "." && entry.name != "..")
                folderQueue_.push_back(joinPath(folder, entry.name));
    }

    void processFile(const std::string& folder, const DirectorySearch& search,
                     const DirectoryEntry& entry, bool first) {
        unsigned char header[soundHeaderSize];
        std::optional<std::time_t> lastWrite;
        const std::size_t got = search.readHead(entry, header, sizeof header, &lastWrite);
        const SoundFileInfo info = soundFileInfoFromHeader(entry.name, header, got);
        SampleRecord record;
        record.fileName = entry.name;
        record.folderPath = folder;
        record.medium = medium_;
        record.sizeBytes = info.sizeBytes;
        record.dateText = lastWrite ? dateTextOf(*lastWrite) : std::string();
        record.channels = info.channels;
        record.sampleRate = info.sampleRate;
        record.bitsPerSample = info.bitsPerSample;
        record.durationMs = info.durationMs;
        if (app_.catalogue.containsEntry(record.fileName, record.folderPath))
            return;
        app_.catalogue.addHead(record);
        addRow(app_, record, first ? KilobyteRounding::Truncated : KilobyteRounding::PlusOne);
        ++result_.entriesAdded;
    }

    App& app_;
    SharedText medium_;
    std::deque<std::string> folderQueue_;
    ScanResult result_;
};

void finishScan(App& app, std::string_view message) {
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

ScanResult scanTree(App& app, const std::string& folder, std::string_view medium) {
    return TreeScan(app, medium).run(folder);
}

void scanHardDisk(App& app) {
    // A cancelled picker still ends as a finished scan.
    if (const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter))
        scanTree(app, folderOfChosenPath(*chosen), "HDD");
    finishScan(app, "HD-Scan completed");
}

void scanCd(App& app) {
    const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder(soundFilesFilter);
    if (!chosen)
        return;
    const std::optional<std::string> title = app.dialogs.askCdTitle();
    if (!title)
        return;
    scanTree(app, folderOfChosenPath(*chosen), *title);
    finishScan(app, "CD-Scan completed");
}

} // namespace kalvendo
