#include "analysis/facts_table.h"

namespace kalvendo {

const FactsRecord* FactsTable::find(const FactsKey& key) const {
    const auto it = records_.find(key);
    return it == records_.end() ? nullptr : &it->second;
}

void FactsTable::put(const FactsKey& key, FactsRecord record) {
    records_.insert_or_assign(key, std::move(record));
    changed_[key] = true;
}

void FactsTable::putStored(const FactsKey& key, FactsRecord record) {
    records_.insert_or_assign(key, std::move(record));
    changed_.erase(key);
}

void FactsTable::erase(const FactsKey& key) {
    if (records_.erase(key) > 0)
        erasedSinceSync_ = true;
    changed_.erase(key);
}

void FactsTable::clear() {
    *this = FactsTable();
}

bool FactsTable::isChanged(const FactsKey& key) const {
    return changed_.contains(key);
}

void FactsTable::markSynced(const std::string& path, std::uint64_t catalogueRemovals) {
    changed_.clear();
    erasedSinceSync_ = false;
    pruneNeeded_ = false;
    syncedPath_ = path;
    syncedRemovals_ = catalogueRemovals;
}

} // namespace kalvendo
