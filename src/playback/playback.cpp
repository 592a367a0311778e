#include "playback/playback.h"

#include "platform/file_system.h"

#include <cmath>

namespace kalvendo {

namespace {

void checkCd(App& app, std::string_view medium) {
    if (medium == "HDD" || medium == app.playback.insertedCdTitle)
        return;
    app.playback.insertedCdTitle = std::string(medium);
    app.dialogs.askToInsertCd(medium);
}

PlayedFile playedFile(const Row& row) {
    return {row.name().str(), row.path().str(), row.medium().str()};
}

void setPlaying(App& app, std::optional<PlayedFile> file) {
    if (app.playback.playing == file)
        return;
    app.playback.playing = std::move(file);
    app.rowList.playingChanged();
}

// The sound that a sequence's "Playing NAME" told of is over.
void endSequenceMessage(App& app) {
    app.status.withdrawMessage(app.playback.sequenceMessage);
    app.playback.sequenceMessage.clear();
}

// Hands a file to the player, which leaves the file it played. Until the player
// reports the new one open, its changes of state belong to the file it is leaving,
// and they must not move a sequence on.
void handOver(App& app, const Row& row, const std::string& path) {
    endSequenceMessage(app);
    setPlaying(app, std::nullopt);
    app.playback.handedOver = playedFile(row);
    app.playback.awaitingOpen = true;
    const SampleRecord& entry = row.entry();
    const FactsRecord* record =
        app.facts.find(FactsKey{entry.medium.str(), entry.folderPath.str(), entry.fileName.str()});
    std::optional<LoudnessFacts> loudness;
    // A silent file has no loudness to match.
    if (record != nullptr && std::isfinite(record->facts.loudnessLufs))
        loudness = LoudnessFacts{record->facts.loudnessLufs, record->facts.peakDb};
    app.media.setLoudness(loudness);
    app.media.setFileName(path);
}

// Why a row's file cannot be played, in the message field's words; empty when it
// can. A row of an offline medium is told so without asking the file system.
std::string unreachableText(App& app, const Row& row, const std::string& path) {
    if (app.presence.isOffline(row.entry()))
        return "offline: " + row.name().str() + " (medium " + row.medium().str() + ")";
    if (!fileExists(path))
        return "missing: " + row.name().str();
    return {};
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
    handOver(app, row, path);
}

void playRowFrames(App& app, int row, std::int64_t start, std::optional<std::int64_t> end) {
    if (row < 0 || row >= app.rows().count())
        return;
    app.playback.isPlaying = true;
    app.playback.playAllIndex = -1;
    const Row shown = app.rows().at(row);
    const std::string path = rowFilePath(shown);
    if (const std::string unreachable = unreachableText(app, shown, path); !unreachable.empty()) {
        app.status.showMessageNow(unreachable);
        return;
    }
    app.media.setPlayRange(start, end);
    handOver(app, shown, path);
}

void audition(App& app) {
    const std::vector<int> selected = app.rowList.selectedRows();
    if (selected.empty()) {
        app.dialogs.showMessage("No file(s) selected");
        return;
    }
    app.playback.isPlaying = true;
    app.playback.playAllIndex = -1;
    const Row row = app.rows().at(selected.back());
    const std::string path = rowFilePath(row);
    if (const std::string unreachable = unreachableText(app, row, path); !unreachable.empty()) {
        app.status.showMessageNow(unreachable);
        return;
    }
    handOver(app, row, path);
}

void playAll(App& app) {
    // The rows shown, in the order shown: a filter leaves the others out.
    const int rowCount = app.rowList.shownCount();
    if (rowCount == 0) {
        app.dialogs.showMessage("No files found");
        return;
    }
    app.playback.isPlaying = true;
    // A sequence left past the end by deletions starts again at the first row.
    if (app.playback.playAllIndex < 0 || app.playback.playAllIndex >= rowCount)
        app.playback.playAllIndex = 0;
    // Rows that cannot be played are passed over here, one after another, since
    // no change of state of the player will come for them.
    for (;;) {
        const Row row = app.rows().at(app.rowList.shownRow(app.playback.playAllIndex));
        const std::string path = rowFilePath(row);
        const std::string unreachable = unreachableText(app, row, path);
        if (unreachable.empty()) {
            handOver(app, row, path);
            app.playback.sequenceMessage = "Playing " + row.name().str();
            app.status.showMessageNow(app.playback.sequenceMessage);
            return;
        }
        app.status.showMessageNow(unreachable);
        if (app.playback.playAllIndex + 1 >= rowCount) {
            app.playback.playAllIndex = -1;
            return;
        }
        ++app.playback.playAllIndex;
    }
}

void stopPlayback(App& app) {
    if (!app.playback.isPlaying)
        return;
    // The sequence is over before the player is told, so that a change of state
    // reported from inside the stop starts nothing.
    app.playback.playAllIndex = -1;
    app.playback.awaitingOpen = false;
    app.media.stop();
    endSequenceMessage(app);
    setPlaying(app, std::nullopt);
}

void onMediaOpened(App& app) {
    app.playback.awaitingOpen = false;
    // A file plays again: the one that could not be played is no news any more.
    app.status.withdrawMessage(app.playback.failureMessage);
    app.playback.failureMessage.clear();
    setPlaying(app, app.playback.handedOver);
    app.media.run();
}

void onMediaStateChange(App& app) {
    if (app.playback.awaitingOpen || app.media.isPlaying())
        return;
    // The sound has ended.
    endSequenceMessage(app);
    setPlaying(app, std::nullopt);
    if (app.playback.playAllIndex == -1)
        return;
    const int next = app.playback.playAllIndex + 1;
    if (next < app.rowList.shownCount()) {
        app.playback.playAllIndex = next;
        playAll(app);
    } else {
        app.playback.playAllIndex = -1;
    }
}

void onMediaFailed(App& app, const std::string& path) {
    // Nothing will open now, so the change of state that follows may move a sequence on.
    app.playback.awaitingOpen = false;
    setPlaying(app, std::nullopt);
    app.playback.failureMessage = "Cannot play " + path.substr(path.rfind(pathSeparator) + 1);
    app.status.setMessage(app.playback.failureMessage);
}

} // namespace kalvendo
