#pragma once

#include "app/app.h"

#include <cstdint>
#include <optional>

namespace kalvendo {

// The Play button: the lowest selected row, after asking for its CD when it is
// not the CD asked for last; a missing file is told in a message box.
void play(App& app);
// Plays the lowest selected row as the list's own gestures do (a key, a double
// click, play on selection): no question about a CD, and no box but Play's "No
// file(s) selected". A row whose file cannot be
// reached is only named in the message field, "offline: NAME (medium M)" or
// "missing: NAME".
void audition(App& app);
// Plays the rows one after another in list order. A row whose file cannot be
// reached is named in the message field as audition names it, and the sequence
// goes on with the next row.
void playAll(App& app);
void stopPlayback(App& app);
// Plays a row's file from frame start up to frame end (the file's end when there is
// none), as audition plays a selected row: what the waveform's click and range play.
void playRowFrames(App& app, int row, std::int64_t start, std::optional<std::int64_t> end);
// The player's events.
void onMediaOpened(App& app);
void onMediaStateChange(App& app);
// The file handed over last exists but cannot be played; a change of state follows.
void onMediaFailed(App& app, const std::string& path);

} // namespace kalvendo
