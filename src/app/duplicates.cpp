/*
 * Finds rows whose sounds hash alike and selects the spare copies. duplicateGroups walks the rows
 * in list order and gives each hash an index into the groups; selectAllButFirstOfEachGroup then
 * drops the rows a filter hides before it picks which copy stays.
 */
#include "app/duplicates.h"

#include "analysis/facts_texts.h"

#include <algorithm>
#include <unordered_map>

namespace kalvendo {

namespace {
// Eight bytes pick the bucket; the map still compares whole hashes, so two that share those bytes
// stay in separate groups.
struct HashOfHash {
    std::size_t operator()(const SoundHash& hash) const {
        std::size_t h = 0;
        for (int i = 0; i < 8; ++i)
            h = (h << 8) | hash[static_cast<std::size_t>(i)];
        return h;
    }
};
} // namespace

std::vector<std::vector<int>> duplicateGroups(SortedRows& rows, const FactsTable& facts) {
    std::unordered_map<SoundHash, std::size_t, HashOfHash> groupOf;
    std::vector<std::vector<int>> groups;
    const int count = rows.count();
    for (int i = 0; i < count; ++i) {
        const SampleRecord& entry = rows.at(i).entry();
        const FactsRecord* record = facts.findOf(entry);
        if (!record || !isDecoded(*record))
            continue;
        const auto [it, added] = groupOf.try_emplace(record->facts.hash, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(i);
    }
    // Comes last, as it shifts the groups and the indices in groupOf stop matching.
    std::erase_if(groups, [](const std::vector<int>& group) { return group.size() < 2; });
    return groups;
}

void selectAllButFirstOfEachGroup(App& app) {
    // Among the rows shown: a copy that a filter hides is not the one kept, as
    // nobody sees it, and the rows hidden are not selected.
    std::vector<int> rows;
    for (std::vector<int> group : duplicateGroups(app.rows(), app.facts)) {
        std::erase_if(group, [&app](int row) { return app.rowList.positionShown(row) < 0; });
        if (group.size() >= 2)
            rows.insert(rows.end(), group.begin() + 1, group.end());
    }
    // Groups 0,3 and 1,2 give 3,2, and setSelectedRows takes rows in ascending order.
    std::sort(rows.begin(), rows.end());
    app.rowList.setSelectedRows(rows);
    app.status.setMessage(std::to_string(rows.size()) + " duplicates selected");
}

} // namespace kalvendo
