#include "app/filter_job.h"
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>

namespace kalvendo {
namespace {

FilterQuery query(std::string_view text) {
    return std::get<FilterQuery>(FilterQuery::parse(text));
}

// Enough rows for many chunks on several threads; their names and numbers vary
// with their number.
class FilterRowsTest : public ::testing::Test {
  protected:
    static constexpr int count = 50000;
    FilterRowsTest() {
        SampleRecord r;
        r.medium = "HDD";
        for (int i = 0; i < count; ++i) {
            r.fileName = (i % 3 ? "kick " : "Snare ") + std::to_string(i) + ".wav";
            r.folderPath = "/lib/kit" + std::to_string(i / 100);
            r.durationMs = i % 3000;
            r.channels = 1 + i % 2;
            r.description = i % 1000 == 0 ? "rare" : "";
            rows.add(Row::ofEntry(catalogue.addTail(r), true, KilobyteRounding::Truncated));
        }
        rows.settle();
    }

    // The rows that match, one after another on this thread.
    std::vector<std::uint32_t> oneByOne(const FilterQuery& q,
                                        const std::vector<std::uint32_t>& of) {
        FilterMatcher matcher(q);
        std::vector<std::uint32_t> found;
        for (std::uint32_t row : of)
            if (!rows.removalPending(static_cast<int>(row)) &&
                matcher.matches(rows.settledAt(static_cast<int>(row))))
                found.push_back(row);
        return found;
    }

    std::vector<std::uint32_t> everyRow() {
        std::vector<std::uint32_t> all(static_cast<std::size_t>(rows.settledCount()));
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }

    Catalogue catalogue;
    SortedRows rows;
};

TEST_F(FilterRowsTest, ManyThreadsFindWhatOneFindsInTheCandidatesOrder) {
    std::vector<std::uint32_t> backwards = everyRow();
    std::reverse(backwards.begin(), backwards.end());
    std::vector<std::uint32_t> someRows;
    for (std::uint32_t i = 0; i < count; i += 7)
        someRows.push_back((i * 31) % count);
    for (const char* text :
         {"snare", "kick 4", "rare", "-kick", "len:<1 ch:mono", "kit12", "zzz", "", "\"1.wav\""}) {
        const FilterQuery q = query(text);
        const std::vector<std::uint32_t> expected = oneByOne(q, everyRow());
        for (int threads : {1, 3, 8}) {
            EXPECT_EQ(*filterRows({rows, std::nullopt}, q, threads), expected) << text;
            EXPECT_EQ(*filterRows({rows, std::span<const std::uint32_t>(backwards)}, q, threads),
                      oneByOne(q, backwards))
                << text;
            EXPECT_EQ(*filterRows({rows, std::span<const std::uint32_t>(someRows)}, q, threads),
                      oneByOne(q, someRows))
                << text;
        }
    }
    EXPECT_EQ(filterRows({rows, std::nullopt}, query("rare"), 4)->size(), 50u);
}

TEST_F(FilterRowsTest, RowsOnTheirWayOutAndRowsNoLongerThereAreLeftOut) {
    for (int row = 0; row < count; row += 2)
        rows.remove(count - 1 - row); // last to first, as commands remove
    std::vector<std::uint32_t> withGone = {0, 1, 2, 3, count + 5, 7};
    const FilterQuery q = query("wav");
    const std::vector<std::uint32_t> found = *filterRows({rows, std::nullopt}, q, 4);
    EXPECT_EQ(found.size(), static_cast<std::size_t>(count / 2));
    EXPECT_TRUE(std::none_of(found.begin(), found.end(), [&](std::uint32_t r) {
        return rows.removalPending(static_cast<int>(r));
    }));
    const auto given = *filterRows({rows, std::span<const std::uint32_t>(withGone)}, q, 2);
    EXPECT_EQ(given, oneByOne(q, {0, 1, 2, 3, 7}));
}

// Rows whose catalogue is known are answered from their entries, read in the order
// of memory, and then from their rows: the rows' own descriptions, rows of copies,
// places whose entries have gone and rows on their way out must all come out as
// they do row by row.
TEST_F(FilterRowsTest, AnswersFromTheEntriesInMemoryAreThoseOfEachRow) {
    rows.setEntries(&catalogue);
    for (int row = 5; row < count; row += 97)
        rows.setDescription(row, row % 2 ? "sharp" : "");
    // Entries leave the catalogue (and free their places) with their rows.
    for (int row = count - 3; row > 0; row -= 251) {
        const SampleRecord& entry = rows.at(row).entry();
        rows.remove(row);
        rows.settle();
        catalogue.removeAt(catalogue.positionOf(entry));
    }
    SampleRecord copy;
    copy.fileName = "copy snare.wav";
    copy.folderPath = "/elsewhere";
    copy.description = "sharp";
    for (int i = 0; i < 30; ++i)
        rows.add(Row::ofCopy(copy, true, KilobyteRounding::Truncated));
    rows.settle();
    for (int row = 1; row < rows.settledCount(); row += 301)
        rows.remove(rows.settledCount() - row);
    ASSERT_TRUE(entryPlacesFor({rows, std::nullopt}));

    std::vector<std::uint32_t> half;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(rows.settledCount()); i += 2)
        half.push_back(i);
    for (const char* text :
         {"sharp", "-sharp", "desc:sharp", "-desc:sharp kick", "snare sharp", "snare -sharp",
          "copy", "-copy", "kit1 -sharp len:<500", "medium:hdd", "-snare -kick",
          // more terms that read the Description than one byte can answer
          "k i c .wav 1 2 3 4", "-1 -2 -3 -4 -5 -6 -7 -8"}) {
        const FilterQuery q = query(text);
        for (int threads : {1, 4}) {
            EXPECT_EQ(*filterRows({rows, std::nullopt}, q, threads), oneByOne(q, everyRow()))
                << text;
            EXPECT_EQ(*filterRows({rows, std::span<const std::uint32_t>(half)}, q, threads),
                      oneByOne(q, half))
                << text;
        }
    }
}

TEST_F(FilterRowsTest, EveryEntryHasAPlaceOfItsOwnAndACopyHasNone) {
    catalogue.removeAt(catalogue.getHeadPosition());
    const std::optional<EntryPlaces> places = EntryPlaces::of(catalogue);
    ASSERT_TRUE(places);
    std::vector<bool> taken(places->count());
    std::size_t entries = 0;
    for (const SampleRecord& entry : catalogue) {
        const std::size_t place = places->placeOf(&entry);
        ASSERT_LT(place, places->count());
        EXPECT_FALSE(taken[place]);
        taken[place] = true;
        ++entries;
    }
    // The free places are exactly those without an entry.
    for (const std::size_t place : places->freePlaces())
        EXPECT_FALSE(taken[place]);
    EXPECT_EQ(entries + places->freePlaces().size(), places->count());
    const SampleRecord copy = *catalogue.begin();
    EXPECT_EQ(places->placeOf(&copy), EntryPlaces::none);
    // An address inside an entry is no entry's.
    EXPECT_EQ(places->placeOf(reinterpret_cast<const SampleRecord*>(
                  reinterpret_cast<const char*>(&*catalogue.begin()) + 8)),
              EntryPlaces::none);
}

TEST_F(FilterRowsTest, ACancelledFilterGivesNothing) {
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(filterRows({rows, std::nullopt}, query("kick"), 4, &cancel).has_value());
    rows.setEntries(&catalogue);
    EXPECT_FALSE(filterRows({rows, std::nullopt}, query("kick"), 4, &cancel).has_value());
}

// Waits for the job to say that a run has ended.
struct Finishes {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint64_t> runs;
    void operator()(std::uint64_t run) {
        const std::lock_guard<std::mutex> lock(mutex);
        runs.push_back(run);
        changed.notify_all();
    }
    bool waitFor(std::uint64_t run) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(runs.begin(), runs.end(), run) != runs.end();
        });
    }
};

TEST_F(FilterRowsTest, AJobHandsOverTheResultOfItsLastRunOnly) {
    rows.setEntries(&catalogue); // the entries are read in the order of memory
    Finishes finishes;
    FilterJob job(4, [&finishes](std::uint64_t run) { finishes(run); });
    // Runs started one after another: each cancels the one before.
    std::uint64_t last = 0;
    for (const char* text : {"k", "ki", "kic", "kick", "kick 1"})
        last = job.start(std::make_shared<FilterQuery>(query(text)), {rows, std::nullopt});
    ASSERT_TRUE(finishes.waitFor(last));
    std::optional<FilterJob::Result> result = job.takeResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->run, last);
    EXPECT_EQ(*result->rows, oneByOne(query("kick 1"), everyRow()));
    EXPECT_FALSE(job.takeResult()); // taken once

    // Stopped: its result, even one that came in before, is not handed over.
    const std::uint64_t stopped =
        job.start(std::make_shared<FilterQuery>(query("snare")), {rows, std::nullopt});
    ASSERT_TRUE(finishes.waitFor(stopped));
    job.stop();
    EXPECT_FALSE(job.takeResult());
    EXPECT_FALSE(job.running());
}

TEST_F(FilterRowsTest, AJobStoppedAtOnceLetsGoOfTheRowsBeforeTheyChange) {
    rows.setEntries(&catalogue);
    FilterJob job(4);
    for (int round = 0; round < 20; ++round) {
        job.start(std::make_shared<FilterQuery>(query("-zzz kick")), {rows, std::nullopt});
        job.stop();
        // Safe only because stop waited: the rows change under no run.
        rows.remove(rows.settledCount() - 1);
        rows.settle();
        EXPECT_FALSE(job.takeResult());
    }
    EXPECT_EQ(rows.count(), count - 20);
}

} // namespace
} // namespace kalvendo
