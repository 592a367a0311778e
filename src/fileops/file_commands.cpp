#include "fileops/file_commands.h"

#include "platform/file_system.h"
#include "platform/memory_pages.h"
#include "platform/trash.h"

#include <vector>

namespace kalvendo {

namespace {

constexpr std::size_t copyBufferSize = 1 << 20;

// What the removed rows and entries held goes back to the system.
void giveBackFreedMemory(App& app) {
    app.rows().settle();
    giveBackFreeMemory();
}

std::vector<int> selectedOrTell(App& app) {
    std::vector<int> selected = app.rowList.selectedRows();
    if (selected.empty())
        app.dialogs.showMessage("No file(s) selected");
    return selected;
}

// The entry the row shows. Entries of equal texts are told apart by which one the
// row was made from; a row that keeps a copy of a record shows no entry of the
// catalogue, so it has none, even when some entry has its texts.
Catalogue::Position entryOfRow(App& app, const Row& row) {
    if (row.ownsCopy())
        return {};
    return app.catalogue.positionOf(row.entry());
}

// A name that stands for one entry of its folder: not empty, no separator, not
// "." or "..", no NUL byte (the system would cut the name there).
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find(pathSeparator) == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Whether a file is only read (any name that leads to one will do) or changed
// (only a plain name of the entry's own folder).
enum class Use { Read, Change };

// The file of a row's entry: its folder and name, when they name one. A folder
// that is empty or not absolute names none (it would depend on the working
// folder), nor do texts with a NUL byte (a %00 in an escaped catalogue), which
// the system would cut short.
std::optional<std::string> fileOf(const SampleRecord& entry, Use use) {
    const std::string_view folder = entry.folderPath, name = entry.fileName;
    if (folder.empty() || folder.front() != pathSeparator || holdsNul(folder) || name.empty() ||
        holdsNul(name) || (use == Use::Change && !isPlainName(name)))
        return std::nullopt;
    return joinPath(folder, name);
}

// The sound files the scans find, the FLAC, Ogg and MP3 files included (their rows
// stay in a catalogue when that option is off again); Delete file removes no other
// kind of file.
bool hasSoundFileExtension(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view sound :
         {"WAV", "WAVE", "AIF", "AIFF", "AIFC", "FLAC", "OGG", "OGA", "OPUS", "MP3"})
        if (extension == sound)
            return true;
    return false;
}

// The file that Delete file may remove for an entry: a plain name with a sound
// file's extension, in its folder found through the file system (its "..", "."
// and links followed), so that what is checked is what goes. It must be a plain
// file, or a link to one: a folder named like a sound file is no sound file.
std::optional<std::string> deletableFile(const SampleRecord& entry) {
    if (!fileOf(entry, Use::Change) || !hasSoundFileExtension(entry.fileName))
        return std::nullopt;
    const std::optional<std::string> folder = resolvedFolder(entry.folderPath.str());
    if (!folder)
        return std::nullopt;
    std::string file =
        joinPath(*folder == std::string(1, pathSeparator) ? "" : *folder, entry.fileName);
    if (!isRegularFile(file))
        return std::nullopt;
    return file;
}

// To the trash where the file's file system has one, else gone for good.
bool removeFile(const std::string& file) {
    switch (moveToTrash(file)) {
    case TrashOutcome::Moved:
        return true;
    case TrashOutcome::NoTrash:
        return deleteFile(file);
    case TrashOutcome::Failed:
        return false;
    }
    return false;
}

// "Delete 3 files from the disk?", with "permanently" when one of them has no
// trash to go to, and the first few of them named.
std::string deleteQuestion(const std::vector<std::string>& files, bool permanently) {
    const std::string count = std::to_string(files.size());
    std::string question = files.size() == 1 ? "Delete 1 file from the disk"
                                             : "Delete " + count + " files from the disk";
    question += permanently ? " permanently?\n" : "?\n";
    constexpr std::size_t named = 3;
    for (std::size_t i = 0; i < files.size() && i < named; ++i)
        question += "\n" + files[i];
    if (files.size() > named)
        question += "\n...";
    return question;
}

// The name a copy gets: the last component of the row's Name, so that a name
// from an edited catalogue file never leads outside the chosen folder.
std::string targetName(std::string_view name) {
    const std::size_t slash = name.find_last_of(pathSeparator);
    std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
    return isPlainName(last) ? last : std::string{};
}

CopyOutcome copyInto(RawFile& in, RawFile& out, std::vector<char>& buffer) {
    switch (copyInKernel(in, out)) {
    case KernelCopy::Done:
        return CopyOutcome::Copied;
    case KernelCopy::Failed:
        return CopyOutcome::WriteFailed;
    case KernelCopy::Unsupported:
        break;
    }
    for (;;) {
        const long long got = in.read(buffer.data(), buffer.size());
        if (got == 0)
            return CopyOutcome::Copied;
        if (got < 0 || !out.writeAll(buffer.data(), static_cast<std::size_t>(got)))
            return CopyOutcome::WriteFailed;
    }
}

// The copy is written beside the target and moved over its name only once whole,
// so an existing file is replaced whole or stays as it was, and a link under the
// target's name is replaced, never written through. Like cp, the copy does not
// wait for the disk, and it does not read the whole destination folder after
// every file for what killed copies left there.
CopyOutcome copyOneFile(const std::string& source, const std::string& target,
                        std::vector<char>& buffer) {
    RawFile in = RawFile::openRegularForReading(source);
    if (!in.isOpen())
        return CopyOutcome::SourceUnreadable;
    const std::optional<FileIdentity> sourceId = in.identity();
    if (sourceId && entryIdentity(target) == sourceId)
        return CopyOutcome::SameFile;
    std::optional<FileReplacement> replacement =
        FileReplacement::begin(target, LinkAtTarget::Replace, Durability::Unsynced);
    if (!replacement)
        return CopyOutcome::TargetUnwritable;
    const CopyOutcome outcome = copyInto(in, replacement->file(), buffer);
    if (outcome != CopyOutcome::Copied)
        return outcome;
    return replacement->commit() ? CopyOutcome::Copied : CopyOutcome::WriteFailed;
}

void tellCopy(App& app, CopyOutcome outcome, const std::string& source) {
    switch (outcome) {
    case CopyOutcome::Copied:
        return;
    case CopyOutcome::SourceUnreadable:
        app.dialogs.showMessage("Kann Source-File nicht öffnen: " + source);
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

std::vector<CopyOutcome> copyRowFiles(App& app, const std::vector<int>& rows,
                                      const std::string& folder) {
    std::vector<CopyOutcome> outcomes;
    std::vector<char> buffer(copyBufferSize);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const Row& row = app.rows().at(*it);
        const std::optional<std::string> source = fileOf(row.entry(), Use::Read);
        const std::string name = targetName(row.name());
        if (!source)
            outcomes.push_back(CopyOutcome::SourceUnreadable);
        else if (name.empty())
            outcomes.push_back(CopyOutcome::TargetUnwritable);
        else
            outcomes.push_back(copyOneFile(*source, joinPath(folder, name), buffer));
    }
    return outcomes;
}

std::vector<DeleteOutcome> deleteRowFiles(App& app, const std::vector<int>& rows) {
    std::vector<DeleteOutcome> outcomes;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const Catalogue::Position entry = entryOfRow(app, app.rows().at(*it));
        if (!entry) {
            app.rows().remove(*it);
            outcomes.push_back(DeleteOutcome::RowWithoutEntry);
            continue;
        }
        // A name such as "../x.wav" from an edited catalogue names no file of the
        // row's folder, and a name such as "notes.txt" no sound file.
        const std::optional<std::string> file = deletableFile(app.catalogue.at(entry));
        if (!file || !removeFile(*file)) {
            outcomes.push_back(DeleteOutcome::NotDeleted);
            continue;
        }
        removeRowAndEntry(app, *it, entry);
        outcomes.push_back(DeleteOutcome::Deleted);
    }
    return outcomes;
}

int deleteRowReferences(App& app, const std::vector<int>& rows) {
    int removed = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (const Catalogue::Position entry = entryOfRow(app, app.rows().at(*it))) {
            removeRowAndEntry(app, *it, entry);
            ++removed;
        } else {
            app.rows().remove(*it);
        }
    }
    return removed;
}

bool describeRow(App& app, int row, std::string_view text) {
    const Catalogue::Position entry = entryOfRow(app, app.rows().at(row));
    if (!entry) {
        app.rows().setDescription(row, "Error");
        return false;
    }
    const SharedText description(text);
    SharedText& kept = app.catalogue.at(entry).description;
    if (std::string_view(kept) != text)
        app.markCatalogueChanged();
    kept = description;
    app.rows().setDescription(row, description);
    return true;
}

void copyFiles(App& app) {
    const std::vector<int> selected = selectedOrTell(app);
    if (selected.empty())
        return;
    const std::optional<ChosenPath> chosen = app.dialogs.chooseCopyDestination(soundFilesFilter);
    if (!chosen)
        return;
    // The outcomes come the last row first.
    const std::vector<CopyOutcome> outcomes =
        copyRowFiles(app, selected, folderOfChosenPath(*chosen));
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        tellCopy(app, outcomes[i], rowFilePath(app.rows().at(selected[selected.size() - 1 - i])));
}

void deleteFiles(App& app) {
    const std::vector<int> selected = selectedOrTell(app);
    std::vector<std::string> files;
    bool permanently = false;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        if (const Catalogue::Position entry = entryOfRow(app, app.rows().at(*it)))
            if (std::optional<std::string> file = deletableFile(app.catalogue.at(entry))) {
                permanently = permanently || !hasTrashFor(*file);
                files.push_back(std::move(*file));
            }
    // One question for the whole selection; Cancel leaves every row as it was.
    if (!files.empty() &&
        app.dialogs.askQuestion(deleteQuestion(files, permanently), {"Delete", "Cancel"}) != 0) {
        app.showEntryCount();
        return;
    }
    for (const DeleteOutcome outcome : deleteRowFiles(app, selected))
        if (outcome == DeleteOutcome::NotDeleted)
            app.dialogs.showMessage("This file cannot be deleted.");
    app.showEntryCount();
    giveBackFreedMemory(app);
}

void deleteReferences(App& app) {
    deleteRowReferences(app, selectedOrTell(app));
    app.showEntryCount();
    giveBackFreedMemory(app);
}

void changeDescription(App& app) {
    const std::vector<int> selected = selectedOrTell(app);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const Row& row = app.rows().at(*it);
        // A row without an entry is not asked about; its cell shows the error.
        if (!entryOfRow(app, row)) {
            app.rows().setDescription(*it, "Error");
            continue;
        }
        const SharedText current = row.description();
        describeRow(app, *it, app.dialogs.askDescription(current));
    }
    app.showEntryCount();
}

} // namespace kalvendo
