#pragma once

namespace kalvendo {

// The option flags. They are off until the main window sets its start values
// (applyStartValues).
struct Settings {
    bool scanSubdirectories = false;
    bool sizeInBytes = false;
    bool sizeInKilobytes = false;
    bool autoDeleteInvalid = false;
    // Scans also find FLAC, Ogg and MP3 files.
    bool compressedFiles = false;

    void applyStartValues() {
        scanSubdirectories = true;
        sizeInBytes = false;
        sizeInKilobytes = true;
        autoDeleteInvalid = false;
        compressedFiles = false;
    }
};

} // namespace kalvendo
