#include "storage/database_commands.h"

#include "core/parallel.h"
#include "platform/file_system.h"
#include "platform/memory_pages.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

#include <exception>
#include <functional>
#include <optional>

namespace kalvendo {

namespace {

bool hasCatalogueExtension(std::string_view path) {
    return upperCaseExtension(path) == "KVD";
}

bool fileIsMissing(const SampleRecord& entry) {
    return !fileExists(joinPath(entry.folderPath, entry.fileName));
}

std::string keptText(int kept) {
    if (kept == 0)
        return {};
    return std::to_string(kept) + (kept == 1 ? " entry was" : " entries were") +
           " kept because their medium is offline";
}

// Leaves out the entries whose file is missing on a medium that is present.
MediaPresence leaveOutMissing(Catalogue& entries, OpenResult& result) {
    const MediaPresence presence = checkPresenceNow(entries);
    Catalogue::Position at = entries.getHeadPosition();
    while (at) {
        const Catalogue::Position here = at;
        const SampleRecord& entry = entries.getNext(at);
        if (presence.isOffline(entry)) {
            ++result.entriesKeptOffline;
        } else if (fileIsMissing(entry)) {
            entries.removeAt(here);
            ++result.entriesLeftOut;
            --result.entriesLoaded;
        }
    }
    return presence;
}

// What every Open ends with, a cancelled one too.
void finishOpen(App& app, const OpenResult& result) {
    app.showEntryCount();
    const std::string kept = keptText(result.entriesKeptOffline);
    app.status.setMessage(kept.empty() ? std::string("Database loaded")
                                       : "Database loaded; " + kept);
    // The file is written again only when entries were left out of it.
    if (result.entriesLeftOut > 0) {
        saveDatabase(app);
        std::string text = "Some sound-files could not be found.\n"
                           "The invalid references have been deleted from the database.";
        if (!kept.empty())
            text += "\n" + kept + ".";
        app.dialogs.showMessage(text);
    }
}

void tellSaveResult(App& app, SaveStatus status, FactsFileStatus facts, const std::string& path) {
    if (status == SaveStatus::RefusedExtension)
        app.dialogs.showExtensionError();
    else if (status == SaveStatus::Failed)
        app.dialogs.showMessage("The database could not be saved:\n" + path);
    else if (const std::string text = factsFileMessage(facts, factsFilePath(path), true);
             status == SaveStatus::Saved && !text.empty())
        app.dialogs.showMessage(text);
}

// Reads the entries of the file at path into entries. NotOpened when the file is
// not a plain file that can be read, or when memory runs out on the way.
OpenStatus readCatalogue(App& app, const std::string& path, Catalogue& entries, OpenResult& result,
                         std::optional<MediaPresence>& presence) {
    try {
        CatalogueFileReader reader;
        if (!reader.open(path))
            return OpenStatus::NotOpened;
        result.fileVersion = reader.fileVersion();
        const std::int32_t expected = reader.readCountLine();
        app.status.showMessageNow("Loading database...");
        app.status.startProgress(expected);
        std::int64_t shown = 0;
        auto progress = [&](std::int64_t read) {
            for (; shown < read; ++shown)
                app.status.advanceProgress();
        };
        const EntriesRead read =
            readEntriesAfterCountLine(reader, entries, workerThreads(), nullptr, progress);
        result.entriesLoaded = static_cast<int>(read.read);
        if (!reader.isCatalogue())
            return OpenStatus::NotACatalogue;
        if (app.settings.autoDeleteInvalid)
            presence = leaveOutMissing(entries, result);
        return OpenStatus::Opened;
    } catch (const std::exception&) {
        return OpenStatus::NotOpened;
    }
}

// A row for every entry of the catalogue, in catalogue order; no rows at all when
// memory runs out on the way.
bool addRowsOfCatalogue(App& app) {
    try {
        for (const SampleRecord& entry : app.catalogue)
            addRowOfEntry(app, entry, KilobyteRounding::Truncated);
        app.rows().settle();
        return true;
    } catch (const std::exception&) {
        app.rows().removeAll();
        return false;
    }
}

} // namespace

std::string upperCaseExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of(pathSeparator);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    std::string extension(dot == std::string_view::npos ? std::string_view{}
                                                        : name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

std::string openFailureMessage(OpenStatus status, const std::string& path) {
    if (status == OpenStatus::NotACatalogue)
        return "This is not a Kalvendo database:\n" + path;
    return "The database could not be opened:\n" + path;
}

OpenResult openCatalogueFile(App& app, const std::string& path) {
    if (!hasCatalogueExtension(path)) {
        app.currentCataloguePath.clear();
        app.showTitle();
        return {OpenStatus::RefusedExtension};
    }
    // The catalogue and the rows in memory go only once the new ones are whole.
    Catalogue loaded;
    OpenResult result;
    std::optional<MediaPresence> presence;
    if (const OpenStatus read = readCatalogue(app, path, loaded, result, presence);
        read != OpenStatus::Opened)
        return {read};
    app.catalogue.swap(loaded);
    app.rows().removeAll();
    if (!addRowsOfCatalogue(app)) {
        // The old entries come back, their rows made afresh once the new ones are gone.
        app.catalogue.swap(loaded);
        loaded.removeAll();
        addRowsOfCatalogue(app);
        return {OpenStatus::NotOpened};
    }
    giveBackFreeMemory();
    app.currentCataloguePath = path;
    app.knowCatalogueFile(path, result.fileVersion);
    app.markCatalogueUnchanged();
    // The entries left out are missing from the catalogue, not yet from its file.
    if (result.entriesLeftOut > 0)
        app.markCatalogueChanged();
    if (presence)
        app.presence = std::move(*presence);
    result.facts = readFactsFile(factsFilePath(path), app.catalogue, app.facts);
    return result;
}

void openDatabase(App& app) {
    if (!mayReplaceCatalogue(app))
        return;
    if (const std::optional<std::string> chosen =
            app.dialogs.chooseCatalogueToOpen(catalogueFilter))
        openDatabaseFrom(app, *chosen);
    else
        finishOpen(app, {});
}

void openDatabaseFrom(App& app, const std::string& path) {
    const OpenResult result = openCatalogueFile(app, path);
    switch (result.status) {
    case OpenStatus::NotACatalogue:
        // Its reading had begun; the catalogue shown is the old one.
        app.status.setMessage("");
        app.status.startProgress(0);
        [[fallthrough]];
    case OpenStatus::NotOpened:
        app.dialogs.showMessage(openFailureMessage(result.status, path));
        return;
    case OpenStatus::RefusedExtension:
        app.dialogs.showExtensionError();
        break;
    case OpenStatus::Opened:
        if (const std::string text = factsFileMessage(result.facts, factsFilePath(path), false);
            !text.empty())
            app.dialogs.showMessage(text);
        break;
    }
    finishOpen(app, result);
}

SaveStatus saveCatalogueTo(App& app, const std::string& path, FactsFileStatus* facts,
                           IfChangedOnDisk ifChanged) {
    app.currentCataloguePath = path;
    if (!hasCatalogueExtension(path)) {
        app.currentCataloguePath.clear();
        app.showTitle();
        return SaveStatus::RefusedExtension;
    }
    // An empty catalogue writes nothing, and nothing is left to lose.
    if (app.catalogue.count() == 0) {
        app.markCatalogueUnchanged();
        return SaveStatus::NothingToSave;
    }
    const std::optional<FileVersion> known = app.knownVersionOf(path);
    const bool keepChanges = ifChanged == IfChangedOnDisk::Keep && known.has_value();
    // Looked at before the writing, which takes long for a large catalogue, and again
    // just before the new file is moved in.
    if (keepChanges && fileVersion(path) != known)
        return SaveStatus::ChangedOnDisk;
    std::optional<FileVersion> written;
    const CatalogueWrite write =
        keepChanges ? writeCatalogueFileOver(path, app.catalogue, known, &written)
        : writeCatalogueFile(path, app.catalogue, &written) ? CatalogueWrite::Written
                                                            : CatalogueWrite::Failed;
    if (write == CatalogueWrite::ChangedOnDisk)
        return SaveStatus::ChangedOnDisk;
    if (write == CatalogueWrite::Failed) {
        app.showTitle();
        return SaveStatus::Failed;
    }
    app.knowCatalogueFile(path, written);
    app.markCatalogueUnchanged();
    const FactsFileStatus factsWritten =
        writeFactsFile(factsFilePath(path), app.catalogue, app.facts);
    if (facts)
        *facts = factsWritten;
    return SaveStatus::Saved;
}

void saveDatabaseAs(App& app) {
    if (const std::optional<std::string> chosen =
            app.dialogs.chooseCatalogueToSave(catalogueFilter)) {
        FactsFileStatus facts = FactsFileStatus::Done;
        const SaveStatus status = saveCatalogueTo(app, *chosen, &facts);
        tellSaveResult(app, status, facts, *chosen);
    }
}

void saveDatabase(App& app) {
    // Save as writes the file itself; writing it a second time would change nothing.
    if (app.currentCataloguePath.empty()) {
        saveDatabaseAs(app);
        return;
    }
    const std::string path = app.currentCataloguePath;
    FactsFileStatus facts = FactsFileStatus::Done;
    SaveStatus status = saveCatalogueTo(app, path, &facts, IfChangedOnDisk::Keep);
    if (status == SaveStatus::ChangedOnDisk) {
        switch (app.dialogs.askQuestion(
            "The database was changed by another program since it was opened.",
            {"Overwrite", "Save as...", "Cancel"})) {
        case 0:
            status = saveCatalogueTo(app, path, &facts);
            break;
        case 1:
            saveDatabaseAs(app);
            return;
        default:
            return;
        }
    }
    tellSaveResult(app, status, facts, path);
}

bool mayReplaceCatalogue(App& app) {
    if (!app.catalogueChanged())
        return true;
    switch (app.dialogs.askToSaveChanges()) {
    case SaveChangesAnswer::Discard:
        return true;
    case SaveChangesAnswer::Cancel:
        return false;
    case SaveChangesAnswer::Save:
        break;
    }
    saveDatabase(app);
    return !app.catalogueChanged();
}

void newDatabase(App& app) {
    if (!mayReplaceCatalogue(app))
        return;
    app.status.showMessageNow("Freeing memory");
    const std::int32_t entries = app.catalogue.count();
    // An empty catalogue shows a full bar.
    app.status.startProgress(entries == 0 ? 1 : entries);
    if (entries == 0)
        app.status.advanceProgress();
    // The rows go first, as they show the entries; any beyond them keep copies.
    app.rows().removeFirst(entries);
    app.rows().detachAll();
    while (app.catalogue.count() > 0) {
        app.catalogue.removeHead();
        app.status.advanceProgress();
    }
    giveBackFreeMemory();
    app.showEntryCount();
    app.status.setMessage("");
    app.currentCataloguePath.clear();
    app.catalogueFileKnown.reset();
    app.markCatalogueUnchanged();
    app.facts.clear();
}

} // namespace kalvendo
