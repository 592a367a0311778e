#pragma once

#include "app/app.h"

namespace kalvendo {

void copyFiles(App& app);
void deleteFiles(App& app);
void deleteReferences(App& app);
void changeDescription(App& app);

} // namespace kalvendo
