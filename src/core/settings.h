#pragma once

namespace kalvendo {

// The four option flags, kept in memory only. They are off until the main window
// sets its start values (applyStartValues).
struct Settings {
    bool scanSubdirectories = false;
    bool sizeInBytes = false;
    bool sizeInKilobytes = false;
    bool autoDeleteInvalid = false;

    void applyStartValues() {
        scanSubdirectories = true;
        sizeInBytes = false;
        sizeInKilobytes = true;
        autoDeleteInvalid = false;
    }
};

} // namespace kalvendo
