#include "playback/playback.h"

#include "platform/file_system.h"

namespace kalvendo {

namespace {

void checkCd(App& app, std::string_view medium) {
    if (medium == "HDD" || medium == app.playback.insertedCdTitle)
        return;
    app.playback.insertedCdTitle = std::string(medium);
    app.dialogs.askToInsertCd(medium);
}

// Hands a file to the player. Until the player reports it open, its changes of
// state belong to the file it is leaving, and they must not move a sequence on.
void handOver(App& app, const std::string& path) {
    app.playback.awaitingOpen = true;
    app.media.setFileName(path);
}

} // namespace

void play(App& app) {
    const std::vector<int> selected = app.rowList.selectedRows();
    if (selected.empty()) {
        app.dialogs.showMessage("No file(s) selected");
        return;
    }
    app.playback.isPlaying = true;
    const Row row = app.rows().at(selected.back());
    checkCd(app, row.medium());
    const std::string path = rowFilePath(row);
    app.playback.playAllIndex = -1;
    if (!fileExists(path)) {
        app.dialogs.showMessage("File not found : \n" + path);
        return;
    }
    handOver(app, path);
}

void playAll(App& app) {
    const int rowCount = app.rows().count();
    if (rowCount == 0) {
        app.dialogs.showMessage("No files found");
        return;
    }
    app.playback.isPlaying = true;
    // A sequence left past the end by deletions starts again at the first row.
    if (app.playback.playAllIndex < 0 || app.playback.playAllIndex >= rowCount)
        app.playback.playAllIndex = 0;
    const Row row = app.rows().at(app.playback.playAllIndex);
    checkCd(app, row.medium());
    const std::string path = rowFilePath(row);
    app.status.showMessageNow("Playing " + row.name().str());
    if (!fileExists(path)) {
        app.dialogs.showMessage("File not found : \n" + path);
        return;
    }
    handOver(app, path);
}

void stopPlayback(App& app) {
    if (!app.playback.isPlaying)
        return;
    // The sequence is over before the player is told, so that a change of state
    // reported from inside the stop starts nothing.
    app.playback.playAllIndex = -1;
    app.playback.awaitingOpen = false;
    app.media.stop();
}

void onMediaOpened(App& app) {
    app.playback.awaitingOpen = false;
    app.media.run();
}

void onMediaStateChange(App& app) {
    if (app.playback.playAllIndex == -1 || app.playback.awaitingOpen)
        return;
    if (app.media.isPlaying())
        return;
    const int next = app.playback.playAllIndex + 1;
    if (next < app.rows().count()) {
        app.playback.playAllIndex = next;
        playAll(app);
    } else {
        app.playback.playAllIndex = -1;
    }
}

void onMediaFailed(App& app, const std::string& path) {
    // Nothing will open now, so the change of state that follows may move a sequence on.
    app.playback.awaitingOpen = false;
    app.status.setMessage("Cannot play " + path.substr(path.rfind(pathSeparator) + 1));
}

} // namespace kalvendo
