/*
 * Rewrites the folder text of catalogue entries so that everything under one folder points to
 * another; on disk it only looks whether files exist. relinkFolder drives it: the selected row
 * gives a proposal, the dialog previews a choice through countRelink, and the confirmed choice
 * goes to relinkEntries. Counting and changing both build their scope with relinkScope and put
 * each entry through a FolderRelinker of their own, so the preview and the change select entries
 * by the same rule.
 */
#include "fileops/relink.h"

#include "platform/file_system.h"

#include <unordered_map>

namespace kalvendo {

namespace {

std::string withoutTrailingSeparators(std::string folder) {
    // Text made only of separators ends up empty, so emptiness is tested before back().
    while (!folder.empty() && folder.back() == pathSeparator)
        folder.pop_back();
    return folder;
}

// The new folder of each folder text met, asked once per text: the entries of one
// folder mostly share its text and follow each other.
class FolderRelinker {
  public:
    explicit FolderRelinker(const RelinkScope& scope) : scope_(scope) {}

    // The result refers to a member that the next call may overwrite, so use it before asking
    // about another entry.
    const std::optional<SharedText>& newFolderOf(const SampleRecord& entry) {
        if (scope_.medium && entry.medium != *scope_.medium)
            return none_;
        // Comparing storage spares a hash lookup for runs of entries. started_ keeps the first
        // entry from being answered out of a lastNew_ that was never computed.
        if (started_ && entry.folderPath.sameStorage(lastOld_))
            return lastNew_;
        started_ = true;
        // Held, so that its storage cannot be reused by another text meanwhile.
        lastOld_ = entry.folderPath;
        // A new key starts with no folder, so a text outside the scope is remembered as such too.
        auto [at, added] = known_.try_emplace(entry.folderPath.str());
        if (added)
            if (std::optional<std::string> folder = relinkedFolder(entry.folderPath, scope_))
                at->second = SharedText(*folder);
        lastNew_ = at->second;
        return lastNew_;
    }

  private:
    // Held by reference: the scope must outlive the relinker.
    const RelinkScope& scope_;
    std::unordered_map<std::string, std::optional<SharedText>> known_;
    bool started_ = false;
    SharedText lastOld_;
    std::optional<SharedText> lastNew_;
    const std::optional<SharedText> none_;
};

} // namespace

RelinkScope relinkScope(const RelinkChoice& choice, const RelinkProposal& proposal) {
    RelinkScope scope{withoutTrailingSeparators(choice.from), withoutTrailingSeparators(choice.to),
                      std::nullopt};
    if (choice.rowMediumOnly)
        scope.medium = proposal.medium;
    return scope;
}

std::optional<std::string> relinkedFolder(std::string_view folder, const RelinkScope& scope) {
    const std::string_view from = scope.from;
    if (!folder.starts_with(from))
        return std::nullopt;
    if (folder.size() > from.size() && folder[from.size()] != pathSeparator)
        return std::nullopt;
    // The rest keeps its leading separator: with from "/a/cd" and to "/b", "/a/cd/Drums" gives
    // "/b/Drums" and "/a/cd" itself gives "/b".
    return scope.to + std::string(folder.substr(from.size()));
}

RelinkCounts countRelink(const Catalogue& catalogue, const RelinkScope& scope,
                         std::int64_t checkLimit) {
    RelinkCounts counts;
    FolderRelinker relinker(scope);
    for (const SampleRecord& entry : catalogue) {
        const std::optional<SharedText>& folder = relinker.newFolderOf(entry);
        if (!folder)
            continue;
        ++counts.entries;
        // The limit bounds the disk lookups, not the count, so existing is to be read against
        // checked, not against entries.
        if (counts.checked < checkLimit) {
            ++counts.checked;
            if (fileExists(joinPath(*folder, entry.fileName)))
                ++counts.existing;
        }
    }
    return counts;
}

std::int64_t relinkEntries(App& app, const RelinkScope& scope) {
    // Equal folders would otherwise count every entry in scope as changed.
    if (scope.from == scope.to)
        return 0;
    app.rows().entriesAboutToChange();
    FolderRelinker relinker(scope);
    const std::int64_t changed = app.catalogue.changeFolders([&](SampleRecord& entry) {
        const std::optional<SharedText>& folder = relinker.newFolderOf(entry);
        if (!folder)
            return false;
        entry.folderPath = *folder;
        return true;
    });
    if (changed > 0) {
        app.markCatalogueChanged();
        app.rows().columnChanged(PathColumn);
    }
    return changed;
}

void relinkFolder(App& app) {
    const std::vector<int> selected = app.rowList.selectedRows();
    if (selected.empty()) {
        app.dialogs.showMessage("No file(s) selected");
        return;
    }
    const Row& row = app.rows().at(selected.back());
    const RelinkProposal proposal{row.path().str(), row.medium().str()};
    const std::optional<RelinkChoice> choice =
        app.dialogs.askRelink(proposal, [&](const RelinkChoice& asked) {
            return countRelink(app.catalogue, relinkScope(asked, proposal));
        });
    if (!choice)
        return;
    const std::int64_t changed = relinkEntries(app, relinkScope(*choice, proposal));
    app.status.setMessage(std::to_string(changed) + " entries relinked");
}

} // namespace kalvendo
