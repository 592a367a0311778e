#pragma once

#include "app/app.h"

#include <string>
#include <string_view>

namespace kalvendo {

void openDatabase(App& app);
void saveDatabase(App& app);
void saveDatabaseAs(App& app);
void newDatabase(App& app);

// The text after the last dot of the file name of path, upper-cased; empty without one.
std::string upperCaseExtension(std::string_view path);

inline constexpr std::string_view catalogueFilter = "Sample-Database (*.kvd) | *.kvd|";

} // namespace kalvendo
