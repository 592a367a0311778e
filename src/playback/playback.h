#pragma once

#include "app/app.h"

namespace kalvendo {

void play(App& app);
void playAll(App& app);
void stopPlayback(App& app);
// The player's events.
void onMediaOpened(App& app);
void onMediaStateChange(App& app);
// The file handed over last exists but cannot be played; a change of state follows.
void onMediaFailed(App& app, const std::string& path);

} // namespace kalvendo
