#pragma once

#include "app/app.h"

#include <ctime>
#include <string>
#include <string_view>

namespace kalvendo {

struct ScanResult {
    int foldersSearched = 0;
    int entriesAdded = 0;
};

// Walks folder breadth-first (and below it when scanSubdirectories is on) and adds
// every AIFF and WAV file that the catalogue does not hold yet, with its row and
// the given medium. Shows "Scanning " and each folder as it is searched.
ScanResult scanTree(App& app, const std::string& folder, std::string_view medium);

// The menu commands: they ask for the folder (and the CD's title), scan and tell.
void scanHardDisk(App& app);
void scanCd(App& app);

// day "." two-digit month "." last two digits of the year, in local time.
std::string dateTextOf(std::time_t lastWrite);

} // namespace kalvendo
