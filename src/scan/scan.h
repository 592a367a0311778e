#pragma once

#include "app/app.h"

#include <atomic>
#include <ctime>
#include <string>
#include <string_view>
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

// Walks folder breadth-first (and below it when scanSubdirectories is on) and adds
// every AIFF and WAV file (and FLAC, Ogg and MP3 file when compressedFiles is on)
// that the catalogue does not hold yet, with its row and
// the given medium. Shows "Scanning " and each folder as it is searched.
// With more than one thread, folders are listed and headers read ahead on that many
// worker threads, while this thread takes them in the same order as a walk on one
// thread and alone adds entries and rows, so the outcome is the same. When stop
// is given and becomes true, the walk stops before the next file.
ScanResult scanTree(App& app, const std::string& folder, std::string_view medium,
                    int threads = defaultScanThreads(), const std::atomic<bool>* stop = nullptr);

// The menu commands: they ask for the folder (and the CD's title), scan and tell.
void scanHardDisk(App& app);
void scanCd(App& app);

// day "." two-digit month "." last two digits of the year, in local time.
std::string dateTextOf(std::time_t lastWrite);

} // namespace kalvendo
