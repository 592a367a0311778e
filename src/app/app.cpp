#include "app/app.h"

#include "platform/file_system.h"

namespace kalvendo {

void addRow(App& app, const SampleRecord& record, KilobyteRounding rounding) {
    app.rows().add(makeRow(record, app.settings, rounding));
}

std::string rowFilePath(const Row& row) {
    return joinPath(row.path, row.name);
}

std::string folderOfChosenPath(const ChosenPath& chosen) {
    const std::size_t drop = chosen.name.size() + 1;
    return chosen.path.size() >= drop ? chosen.path.substr(0, chosen.path.size() - drop)
                                      : std::string{};
}

} // namespace kalvendo
