/*
 * Keeps analysis results by medium, folder and name, answers the list's questions about them and
 * tracks what the next save has to write. Records enter through putStored, which put calls before
 * it marks the key as changed. A change of the records first tells the watcher, then updates the
 * sound-hash counts along with the records, and factsOf reads both to recognise duplicates.
 * markSynced ends a save by forgetting the pending changes.
 */
#include "analysis/facts_table.h"

namespace kalvendo {

namespace {

std::string hashKey(const SoundHash& hash) {
    return std::string(reinterpret_cast<const char*>(hash.data()), hash.size());
}

// The ACID flag wins: a one-shot stays a one-shot even if the file has loop points.
RowFacts::Loop loopOf(const EmbeddedMetadata& meta) {
    switch (meta.loop) {
    case EmbeddedMetadata::Loop::Loop:
        return RowFacts::Loop::Loop;
    case EmbeddedMetadata::Loop::OneShot:
        return RowFacts::Loop::OneShot;
    case EmbeddedMetadata::Loop::Unknown:
        break;
    }
    // Loop points without an ACID flag make a loop too.
    return meta.loops.empty() ? RowFacts::Loop::Unknown : RowFacts::Loop::Loop;
}

} // namespace

const FactsRecord* FactsTable::find(const FactsKeyView& key) const {
    const auto it = records_.find(key);
    return it == records_.end() ? nullptr : &it->second;
}

bool FactsTable::factsOf(const SampleRecord& entry, RowFacts& out) const {
    const FactsRecord* record = findOf(entry);
    if (record == nullptr)
        return false;
    const SoundFacts& f = record->facts;
    const EmbeddedMetadata& m = f.embedded;
    out.decoded = f.frames >= 0;
    out.loudnessLufs = f.loudnessLufs;
    out.loudnessIsMomentary = f.loudnessIsMomentary;
    out.peakDb = f.peakDb;
    out.tempo = m.tempo;
    // The ACID root note comes before the sampler's root key: with 60 and 62 the row shows 60.
    out.key = m.rootNote >= 0 ? m.rootNote : m.rootKey;
    out.loop = loopOf(m);
    out.hash = f.hash;
    if (out.decoded) {
        const auto counted = hashCounts_.find(hashKey(f.hash));
        // The count includes this record itself, so a duplicate needs at least 2.
        out.duplicate = counted != hashCounts_.end() && counted->second > 1;
    } else {
        out.duplicate = false;
    }
    out.description = m.description;
    out.textCount = 0;
    for (const std::string* text : {&m.description, &m.originator, &m.originationDate, &m.title,
                                    &m.comment, &m.artist, &m.genre, &m.keywords})
        if (!text->empty())
            out.texts[out.textCount++] = *text;
    return true;
}

// Uses only the sign of by. Call it with -1 while the old record is still intact and with 1 once
// the new one is in place, or the hash counts drift from the records. textsPut_ grows either way,
// so replacing one text by another is noticed too.
void FactsTable::count(const FactsRecord& record, int by) {
    const EmbeddedMetadata& m = record.facts.embedded;
    for (const std::string* text : {&m.description, &m.originator, &m.originationDate, &m.title,
                                    &m.comment, &m.artist, &m.genre, &m.keywords})
        if (!text->empty()) {
            ++textsPut_;
            break;
        }
    if (record.facts.frames < 0)
        return;
    const std::string key = hashKey(record.facts.hash);
    if (by > 0) {
        ++hashCounts_[key];
    } else if (const auto it = hashCounts_.find(key);
               it != hashCounts_.end() && --it->second == 0) {
        hashCounts_.erase(it);
    }
}

void FactsTable::put(const FactsKey& key, FactsRecord record) {
    putStored(key, std::move(record));
    // Has to come after putStored, which removes the key's mark.
    changed_[key] = true;
}

void FactsTable::putStored(const FactsKey& key, FactsRecord record) {
    aboutToChange();
    const auto [it, added] = records_.try_emplace(key);
    if (!added)
        count(it->second, -1);
    it->second = std::move(record);
    count(it->second, 1);
    changed_.erase(key);
}

void FactsTable::erase(const FactsKey& key) {
    aboutToChange();
    if (const auto it = records_.find(key); it != records_.end()) {
        count(it->second, -1);
        records_.erase(it);
        erasedSinceSync_ = true;
    }
    changed_.erase(key);
}

void FactsTable::clear() {
    aboutToChange();
    // The records go without passing through count, so the counter is raised here for them.
    ++textsPut_;
    records_.clear();
    hashCounts_.clear();
    changed_.clear();
    erasedSinceSync_ = false;
    pruneNeeded_ = false;
    syncedPath_.clear();
    syncedRemovals_ = 0;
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
