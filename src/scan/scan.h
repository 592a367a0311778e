#pragma once

#include "app/app.h"

#include <ctime>
#include <string>

namespace kalvendo {

void scanHardDisk(App& app);
void scanCd(App& app);

// day "." two-digit month "." last two digits of the year, in local time.
std::string dateTextOf(std::time_t lastWrite);

inline constexpr std::string_view scanFilter = "sound-files | *.*|";

} // namespace kalvendo
