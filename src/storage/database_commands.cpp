#include "storage/database_commands.h"

#include "platform/file_system.h"
#include "storage/catalogue_file.h"

#include <limits>

namespace kalvendo {

namespace {

bool hasCatalogueExtension(std::string_view path) {
    return upperCaseExtension(path) == "KVD";
}

void finishOpen(App& app, int missingFiles) {
    app.showEntryCount();
    app.status.setMessage("Database loaded");
    if (missingFiles > 0) {
        saveDatabase(app);
        app.dialogs.showMessage("Some sound-files could not be found.\n"
                                "The invalid references have been deleted from the database.");
    }
}

void startProgress(App& app, int high) {
    app.status.setProgressRange(0, high);
    app.status.setProgressStep(1);
    app.status.setProgressPosition(0);
}

void writeOrReport(App& app) {
    if (!writeCatalogueFile(app.currentCataloguePath, app.catalogue))
        app.dialogs.showMessage("The database could not be saved:\n" + app.currentCataloguePath);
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

void openDatabase(App& app) {
    const std::optional<std::string> chosen = app.dialogs.chooseCatalogueToOpen();
    if (!chosen) {
        finishOpen(app, 0);
        return;
    }
    if (!hasCatalogueExtension(*chosen)) {
        app.currentCataloguePath.clear();
        app.dialogs.showExtensionError();
        finishOpen(app, 0);
        return;
    }
    // The catalogue in memory goes only once the new one can be read.
    CatalogueFileReader reader;
    if (!reader.open(*chosen)) {
        app.dialogs.showMessage("The database could not be opened:\n" + *chosen);
        return;
    }
    app.currentCataloguePath = *chosen;
    app.catalogue.removeAll();
    app.rows().removeAll();

    const std::int32_t expected = reader.readCountLine();
    app.status.setMessage("Loading database...");
    app.status.repaintMessage();
    startProgress(app, expected);
    int missingFiles = 0;
    while (!reader.atEnd()) {
        SampleRecord entry = reader.readEntry();
        if (app.settings.autoDeleteInvalid == 1 &&
            !fileExists(joinPath(entry.folderPath, entry.fileName))) {
            ++missingFiles;
        } else {
            addRow(app, entry, KilobyteRounding::Truncated, "Fehler FindItem");
            app.catalogue.addTail(std::move(entry));
        }
        app.status.stepProgress();
    }
    finishOpen(app, missingFiles);
}

void saveDatabaseAs(App& app) {
    const std::optional<std::string> chosen = app.dialogs.chooseCatalogueToSave();
    if (!chosen)
        return;
    app.currentCataloguePath = *chosen;
    if (!hasCatalogueExtension(*chosen)) {
        app.currentCataloguePath.clear();
        app.dialogs.showExtensionError();
        return;
    }
    if (app.catalogue.count() == 0)
        return;
    writeOrReport(app);
}

void saveDatabase(App& app) {
    // Save as writes the file itself; writing it a second time would change nothing.
    if (app.currentCataloguePath.empty()) {
        saveDatabaseAs(app);
        return;
    }
    if (app.catalogue.count() == 0)
        return;
    writeOrReport(app);
}

void newDatabase(App& app) {
    app.status.setMessage("Freeing memory");
    app.status.repaintMessage();
    const std::int32_t entries = app.catalogue.count();
    startProgress(app, entries);
    if (entries == 0) {
        app.status.setProgressRange(0, 1);
        app.status.stepProgress();
    }
    while (app.catalogue.count() > 0) {
        app.catalogue.removeHead();
        app.status.stepProgress();
    }
    app.rows().removeFirst(entries);
    app.showEntryCount();
    app.status.setMessage("");
    app.currentCataloguePath.clear();
}

} // namespace kalvendo
