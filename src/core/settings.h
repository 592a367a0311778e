#pragma once

namespace kalvendo {

// The four option flags, each 0 or 1, kept in memory only. They are 0 until the
// main window sets its start values (applyStartValues).
struct Settings {
    int scanSubdirectories = 0;
    int sizeInBytes = 0;
    int sizeInKilobytes = 0;
    int autoDeleteInvalid = 0;

    void applyStartValues() {
        scanSubdirectories = 1;
        sizeInBytes = 0;
        sizeInKilobytes = 1;
        autoDeleteInvalid = 0;
    }
};

} // namespace kalvendo
