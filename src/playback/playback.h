#pragma once

#include "app/app.h"

namespace kalvendo {

void play(App& app);
void playAll(App& app);
void stopPlayback(App& app);
// The player's events.
void onMediaOpened(App& app);
void onMediaStateChange(App& app);

} // namespace kalvendo
