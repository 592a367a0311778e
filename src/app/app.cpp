/*
 * Ties the rows of the list to the catalogue's entries and keeps the title in step with the
 * catalogue's state. A row is made either on a stored entry or on a copy of a record, and removing
 * a row also removes its entry and, with the last such entry, its facts. Removal ends by marking
 * the catalogue changed, which the title shows.
 */
#include "app/app.h"

#include "core/version.h"
#include "platform/file_system.h"

namespace kalvendo {

namespace {

bool sameRecord(const SampleRecord& a, const SampleRecord& b) {
    // Texts match by storage, not by characters, so equal text stored elsewhere does not make two
    // records the same.
    return a.fileName.sameStorage(b.fileName) && a.folderPath.sameStorage(b.folderPath) &&
           a.medium.sameStorage(b.medium) && a.dateText.sameStorage(b.dateText) &&
           a.description.sameStorage(b.description) && a.sizeBytes == b.sizeBytes &&
           a.channels == b.channels && a.sampleRate == b.sampleRate &&
           a.bitsPerSample == b.bitsPerSample && a.reserved == b.reserved &&
           a.durationMs == b.durationMs;
}

// The catalogue's entry that record is, or is a copy of, at either end of the list.
const SampleRecord* storedEntry(Catalogue& catalogue, const SampleRecord& record) {
    // Only the two ends are compared, so the cost does not grow with the catalogue; an entry in
    // between gives null.
    for (Catalogue::Position end : {catalogue.getHeadPosition(), catalogue.getTailPosition()})
        if (end && sameRecord(catalogue.at(end), record))
            return &catalogue.at(end);
    return nullptr;
}

} // namespace

void App::markCatalogueChanged() {
    if (catalogueChanged_)
        return;
    catalogueChanged_ = true;
    showTitle();
}

void App::markCatalogueUnchanged() {
    catalogueChanged_ = false;
    // Shown even if nothing was marked, since the title also depends on currentCataloguePath.
    showTitle();
}

void App::showTitle() {
    status.setTitle(catalogueTitle(currentCataloguePath, catalogueChanged_));
}

std::string catalogueTitle(const std::string& cataloguePath, bool changed) {
    std::string title = std::string("Kalvendo ") + programVersion;
    if (!cataloguePath.empty()) {
        const std::size_t slash = cataloguePath.find_last_of(pathSeparator);
        title += " - ";
        title += slash == std::string::npos ? cataloguePath : cataloguePath.substr(slash + 1);
    }
    if (changed)
        title += " *";
    return title;
}

void addRow(App& app, const SampleRecord& record, KilobyteRounding rounding) {
    const bool kilobytes = app.settings.sizeInKilobytes;
    const SampleRecord* entry = storedEntry(app.catalogue, record);
    app.rows().add(entry ? Row::ofEntry(*entry, kilobytes, rounding)
                         : Row::ofCopy(record, kilobytes, rounding));
}

void addRowOfEntry(App& app, const SampleRecord& entry, KilobyteRounding rounding) {
    app.rows().add(Row::ofEntry(entry, app.settings.sizeInKilobytes, rounding));
}

void removeRowAndEntry(App& app, int row, Catalogue::Position entry) {
    const SampleRecord& record = app.catalogue.at(entry);
    // When the given row does not itself show this entry, the rows are detached from it before it
    // goes.
    if (!app.rows().at(row).shows(record))
        app.rows().detachFrom(record);
    // The row is marked first, so that whatever reads the rows elsewhere has let go
    // of them before its entry goes.
    app.rows().remove(row);
    // The key copies the texts, because record refers into the catalogue and must not be used
    // after removeAt.
    const FactsKey key{record.medium.str(), record.folderPath.str(), record.fileName.str()};
    app.catalogue.removeAt(entry);
    // The facts go with the last entry of their file: the sound has one copy less.
    if (app.catalogue.findEntry(key.name, key.folder, key.medium) == Catalogue::Position() &&
        app.facts.find(key) != nullptr)
        app.facts.erase(key);
    app.markCatalogueChanged();
}

std::string rowFilePath(const Row& row) {
    return joinPath(row.path(), row.name());
}

std::string folderOfChosenPath(const ChosenPath& chosen) {
    // The name and the separator before it: "/a/kick.wav" has 11 characters, 9 are dropped and
    // "/a" stays. A path too short for that gives an empty folder.
    const std::size_t drop = chosen.name.size() + 1;
    return chosen.path.size() >= drop ? chosen.path.substr(0, chosen.path.size() - drop)
                                      : std::string{};
}

} // namespace kalvendo
