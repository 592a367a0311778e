#pragma once

#include "analysis/sound_facts.h"
#include "core/row_facts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvendo {

// A key by its texts where they lie, to look a record up without copying them.
struct FactsKeyView {
    std::string_view medium;
    std::string_view folder;
    std::string_view name;
};

// Facts belong to an entry by its medium, folder and name, compared byte by byte.
struct FactsKey {
    operator FactsKeyView() const { return {medium, folder, name}; }
    std::string medium;
    std::string folder;
    std::string name;
    friend bool operator==(const FactsKey&, const FactsKey&) = default;
};

struct FactsKeyHash {
    using is_transparent = void;
    std::size_t operator()(const FactsKeyView& key) const {
        std::size_t h = std::hash<std::string_view>{}(key.name);
        for (const std::string_view part : {key.folder, key.medium})
            h ^= std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
    std::size_t operator()(const FactsKey& key) const {
        return (*this)(FactsKeyView{key.medium, key.folder, key.name});
    }
};

struct FactsKeyEqual {
    using is_transparent = void;
    static FactsKeyView view(const FactsKey& key) { return {key.medium, key.folder, key.name}; }
    static FactsKeyView view(const FactsKeyView& key) { return key; }
    template <class A, class B> bool operator()(const A& a, const B& b) const {
        const FactsKeyView x = view(a), y = view(b);
        return x.name == y.name && x.folder == y.folder && x.medium == y.medium;
    }
};

// The facts of one file and the size and modification time it had when they were
// worked out; a file whose size or time differs now has to be analysed again.
struct FactsRecord {
    std::int64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;
    SoundFacts facts;
    friend bool operator==(const FactsRecord&, const FactsRecord&) = default;
};

// The facts of the entries of one catalogue, and what has to reach the facts file
// at the next save: records put since the file was last written, and whether
// records may belong to entries that are gone.
//
// The list's rows find their facts here too; whoever reads them on other threads is
// told before anything changes (watchChanges).
class FactsTable : public RowFactsSource {
  public:
    using Records = std::unordered_map<FactsKey, FactsRecord, FactsKeyHash, FactsKeyEqual>;

    const FactsRecord* find(const FactsKeyView& key) const;
    const FactsRecord* findOf(const SampleRecord& entry) const {
        return find(FactsKeyView{entry.medium, entry.folderPath, entry.fileName});
    }
    bool factsOf(const SampleRecord& entry, RowFacts& facts) const override;
    bool anyFacts() const override { return !records_.empty(); }
    // Grows whenever a record with embedded texts is put or erased.
    std::uint64_t textsPut() const { return textsPut_; }
    // Called before every change of the records, on the thread that changes them.
    void watchChanges(std::function<void()> beforeChange) {
        beforeChange_ = std::move(beforeChange);
    }
    // Puts the record of a key, to be written at the next save.
    void put(const FactsKey& key, FactsRecord record);
    // Puts a record as read from the facts file: nothing to write.
    void putStored(const FactsKey& key, FactsRecord record);
    void erase(const FactsKey& key);
    void clear();

    const Records& records() const { return records_; }
    std::size_t size() const { return records_.size(); }
    bool isChanged(const FactsKey& key) const;

    // Whether anything was put or erased since markSynced.
    bool changedSinceSync() const { return !changed_.empty() || erasedSinceSync_; }
    // After the facts file at path holds exactly these records; catalogueRemovals
    // is what Catalogue::removals gave then.
    void markSynced(const std::string& path, std::uint64_t catalogueRemovals);
    const std::string& syncedPath() const { return syncedPath_; }
    std::uint64_t syncedRemovals() const { return syncedRemovals_; }
    // Facts read for entries that the catalogue may not hold: the next save looks.
    void markPruneNeeded() { pruneNeeded_ = true; }
    bool pruneNeeded() const { return pruneNeeded_; }

  private:
    void aboutToChange() const {
        if (beforeChange_)
            beforeChange_();
    }
    void count(const FactsRecord& record, int by);

    Records records_;
    // How many decoded records have each sound hash.
    std::unordered_map<std::string, std::uint32_t> hashCounts_;
    std::function<void()> beforeChange_;
    std::uint64_t textsPut_ = 0;
    std::unordered_map<FactsKey, bool, FactsKeyHash> changed_;
    bool erasedSinceSync_ = false;
    bool pruneNeeded_ = false;
    std::string syncedPath_;
    std::uint64_t syncedRemovals_ = 0;
};

} // namespace kalvendo
