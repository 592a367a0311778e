#include "scan/scan.h"

#include "audio/sound_file_info.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"

#include <deque>

namespace kalvendo {

namespace {

struct ScanKind {
    std::string medium;
    std::string_view firstFileMessage;
    std::string_view furtherFileMessage;
};

void queueSubfolders(const DirectorySearch& listing, const std::string& folder,
                     std::deque<std::string>& folderQueue) {
    for (const DirectoryEntry& entry : listing.entries())
        if (entry.attributes == attributeDirectory && entry.name != "." && entry.name != "..")
            folderQueue.push_back(joinPath(folder, entry.name));
}

void processFile(App& app, const ScanKind& kind, const std::string& folder,
                 const DirectorySearch& search, const DirectoryEntry& entry, bool first) {
    unsigned char header[48];
    std::optional<std::time_t> lastWrite;
    const std::size_t got = search.readHead(entry, header, sizeof header, &lastWrite);
    const SoundFileInfo info = soundFileInfoFromHeader(entry.name, header, got);
    SampleRecord record;
    record.fileName = entry.name;
    record.folderPath = folder;
    record.medium = kind.medium;
    record.sizeBytes = info.sizeBytes;
    record.dateText = lastWrite ? dateTextOf(*lastWrite) : std::string();
    record.channels = info.channels;
    record.sampleRate = info.sampleRate;
    record.bitsPerSample = info.bitsPerSample;
    record.durationMs = info.durationMs;
    if (app.catalogue.containsEntry(record.fileName, record.folderPath))
        return;
    app.catalogue.addHead(record);
    addRow(app, record, first ? KilobyteRounding::Truncated : KilobyteRounding::PlusOne,
           first ? kind.firstFileMessage : kind.furtherFileMessage);
}

void scanFolder(App& app, const ScanKind& kind, const std::string& folder,
                std::deque<std::string>& folderQueue) {
    // The folder is read once; the two file searches are taken from that listing.
    const DirectorySearch listing(folder, "*.*");
    if (listing.empty())
        return;
    if (app.settings.scanSubdirectories == 1)
        queueSubfolders(listing, folder, folderQueue);
    app.status.setMessage("Scanning " + folder);
    app.status.repaintMessage();
    for (const char* pattern : {"*.aif", "*.wav"}) {
        const DirectorySearch search(listing, pattern);
        bool first = true;
        for (const DirectoryEntry& entry : search.entries()) {
            processFile(app, kind, folder, search, entry, first);
            first = false;
        }
    }
}

void walk(App& app, const ScanKind& kind, std::deque<std::string> folderQueue) {
    while (!folderQueue.empty()) {
        const std::string folder = std::move(folderQueue.front());
        folderQueue.pop_front();
        scanFolder(app, kind, folder, folderQueue);
    }
}

} // namespace

std::string dateTextOf(std::time_t lastWrite) {
    std::tm local{};
    if (::localtime_r(&lastWrite, &local) == nullptr)
        return {};
    const std::string year = std::to_string(local.tm_year + 1900);
    const int month = local.tm_mon + 1;
    return std::to_string(local.tm_mday) + "." + (month < 10 ? "0" : "") + std::to_string(month) +
           "." + (year.size() > 2 ? year.substr(year.size() - 2) : year);
}

void scanHardDisk(App& app) {
    std::deque<std::string> folderQueue;
    if (const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder())
        folderQueue.push_back(folderOfChosenPath(*chosen));
    walk(app, {"HDD", "Fehler FindItem", "Error FindItem"}, std::move(folderQueue));
    app.showEntryCount();
    app.status.setMessage("HD-Scan completed");
    app.status.repaintMessage();
}

void scanCd(App& app) {
    const std::optional<ChosenPath> chosen = app.dialogs.chooseScanFolder();
    if (!chosen)
        return;
    const std::optional<std::string> title = app.dialogs.askCdTitle();
    if (!title)
        return;
    walk(app, {*title, "Error FindItem", "Fehler FindItem"}, {folderOfChosenPath(*chosen)});
    app.showEntryCount();
    app.status.setMessage("CD-Scan completed");
    app.status.repaintMessage();
}

} // namespace kalvendo
