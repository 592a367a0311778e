#include "fileops/file_commands.h"

#include "platform/file_system.h"

#include <vector>

namespace kalvendo {

namespace {

constexpr std::size_t copyBufferSize = 1 << 20;

std::optional<std::vector<int>> selectedOrTell(App& app) {
    std::vector<int> selected = app.rowList.selectedRows();
    if (selected.empty()) {
        app.dialogs.showMessage("No file(s) selected");
        return std::nullopt;
    }
    return selected;
}

Catalogue::Position entryOfRow(App& app, const Row& row) {
    return app.catalogue.findEntry(row.name, row.path, row.medium);
}

// The name a copy gets: the last component of the row's Name, so that a name
// from an edited catalogue file never leads outside the chosen folder.
std::string targetName(std::string_view name) {
    const std::size_t slash = name.find_last_of(pathSeparator);
    std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (last == "." || last == "..")
        last.clear();
    return last;
}

enum class CopyOutcome { Copied, SourceUnreadable, SameFile, TargetUnwritable, WriteFailed };

CopyOutcome copyOneFile(const std::string& source, const std::string& target,
                        std::vector<char>& buffer) {
    RawFile in = RawFile::openForReading(source);
    if (!in.isOpen())
        return CopyOutcome::SourceUnreadable;
    const std::optional<FileIdentity> sourceId = in.identity();
    if (sourceId && fileIdentity(target) == sourceId)
        return CopyOutcome::SameFile;
    RawFile out = RawFile::createForWriting(target);
    if (!out.isOpen())
        return CopyOutcome::TargetUnwritable;
    // Only a plain file that this copy wrote is removed again after a failure.
    const bool removable = out.isRegularFile();
    auto fail = [&] {
        out.close();
        if (removable)
            deleteFile(target);
        return CopyOutcome::WriteFailed;
    };
    switch (copyInKernel(in, out)) {
    case KernelCopy::Done:
        break;
    case KernelCopy::Failed:
        return fail();
    case KernelCopy::Unsupported:
        for (;;) {
            const long long got = in.read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            if (got < 0 || !out.writeAll(buffer.data(), static_cast<std::size_t>(got)))
                return fail();
        }
    }
    if (!out.close())
        return fail();
    return CopyOutcome::Copied;
}

void reportCopy(App& app, CopyOutcome outcome) {
    switch (outcome) {
    case CopyOutcome::Copied:
        return;
    case CopyOutcome::SourceUnreadable:
        app.dialogs.showMessage("Kann Source-File nicht öffnen");
        return;
    case CopyOutcome::SameFile:
        app.dialogs.showMessage("Source and destination are the same file");
        return;
    case CopyOutcome::TargetUnwritable:
        app.dialogs.showMessage("Unable to open destination-file");
        return;
    case CopyOutcome::WriteFailed:
        app.dialogs.showMessage("Unable to write destination-file");
        return;
    }
}

} // namespace

void copyFiles(App& app) {
    const auto selected = selectedOrTell(app);
    if (!selected)
        return;
    const std::optional<ChosenPath> chosen = app.dialogs.chooseCopyDestination();
    if (!chosen)
        return;
    const std::string folder = folderOfChosenPath(*chosen);
    std::vector<char> buffer(copyBufferSize);
    for (auto it = selected->rbegin(); it != selected->rend(); ++it) {
        const Row& row = app.rows().at(*it);
        const std::string source = rowFilePath(row);
        const std::string name = targetName(row.name);
        if (name.empty()) {
            app.dialogs.showMessage("Unable to open destination-file");
            continue;
        }
        reportCopy(app, copyOneFile(source, joinPath(folder, name), buffer));
    }
}

void deleteFiles(App& app) {
    const std::vector<int> selected = selectedOrTell(app).value_or(std::vector<int>{});
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const Row& row = app.rows().at(*it);
        const Catalogue::Position entry = entryOfRow(app, row);
        if (!entry) {
            app.rows().remove(*it);
            continue;
        }
        const SampleRecord& record = app.catalogue.at(entry);
        if (!deleteFile(joinPath(record.folderPath, record.fileName))) {
            app.dialogs.showMessage("This file cannot be deleted.");
            continue;
        }
        app.catalogue.removeAt(entry);
        app.rows().remove(*it);
    }
    app.showEntryCount();
}

void deleteReferences(App& app) {
    const std::vector<int> selected = selectedOrTell(app).value_or(std::vector<int>{});
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (const Catalogue::Position entry = entryOfRow(app, app.rows().at(*it)))
            app.catalogue.removeAt(entry);
        app.rows().remove(*it);
    }
    app.showEntryCount();
}

void changeDescription(App& app) {
    const std::vector<int> selected = selectedOrTell(app).value_or(std::vector<int>{});
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const Row& row = app.rows().at(*it);
        const Catalogue::Position entry = entryOfRow(app, row);
        if (!entry) {
            app.rows().setDescription(*it, "Error");
            continue;
        }
        const SharedText text(app.dialogs.askDescription(row.description));
        app.catalogue.at(entry).description = text;
        app.rows().setDescription(*it, text);
    }
    app.showEntryCount();
}

} // namespace kalvendo
