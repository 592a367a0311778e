/*
 * Checks the order in which a row list is shown: for each column in both directions, while rows
 * come and go, and in the commands that walk the list. The expected order comes from a separate,
 * plain stable sort over the rows in their default order, so the list is not measured against its
 * own sorting. That sort leaves the list in the default order, so a test reads the shown names
 * first or sets its order again afterwards. The last test gives the rows facts from a map keyed by
 * file name and compares them with orders written out by hand.
 */
#include "core/row_order.h"
#include "core/row_search.h"
#include "core/sorted_rows.h"
#include "playback/playback.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>

namespace kalvendo {
namespace {

// Derives the other columns from the size, so one number gives a row values that often tie with
// other rows. Size 6 gives 0 ms, 24 bits, 44100 and two channels; size 7 gives 0 ms, 16 bits, 8000
// and one channel. Only names starting with k get a description.
SampleRecord sample(const std::string& name, std::int32_t size, const std::string& date = "1.01.99",
                    const std::string& folder = "/s") {
    SampleRecord r = test::record(name, folder);
    r.sizeBytes = size;
    r.durationMs = size / 10;
    r.bitsPerSample = size % 3 == 0 ? 24 : 16;
    r.sampleRate = size % 2 == 0 ? 44100 : 8000;
    r.channels = size % 2 == 0 ? 2 : 1;
    r.dateText = date;
    r.description = name.substr(0, 1) == "k" ? "kick" : "";
    return r;
}

Row rowOf(const SampleRecord& r) {
    return Row::ofCopy(r, true, KilobyteRounding::Truncated);
}

std::vector<std::string> names(SortedRows& rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.count(); ++i)
        out.push_back(rows.at(i).name().str());
    return out;
}

// The order shown as a plain stable sort of the name order would give it.
std::vector<std::string> expectedOrder(SortedRows& rows, RowOrder order) {
    // From here on a place is a row number in the default order, and both lambdas read the rows
    // through it. The order must not change again before the names are collected, and the caller
    // gets the list back in this order.
    rows.setOrder(RowOrder{});
    std::vector<int> places(static_cast<std::size_t>(rows.count()));
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = static_cast<int>(i);
    // Signed 64 bits hold both negative sizes and the unsigned date values, so the comparison
    // cannot wrap. Columns not listed give 0 for every row, which expects them to stay in name
    // order in both directions.
    auto value = [&](int place) -> std::int64_t {
        const SampleRecord& e = rows.at(place).entry();
        switch (order.column) {
        case SizeColumn:
            return e.sizeBytes;
        case TimeColumn:
            return e.durationMs;
        case DateColumn:
            return dateValue(e.dateText);
        case BitColumn:
            return e.bitsPerSample;
        case ChannelsColumn:
            return e.channels == 2;
        case FrequencyColumn:
            return e.sampleRate;
        default:
            return 0;
        }
    };
    auto text = [&](int place) -> std::string {
        const Row& row = rows.at(place);
        return order.column == PathColumn          ? row.path().str()
               : order.column == DescriptionColumn ? row.description().str()
                                                   : row.medium().str();
    };
    const bool isText = order.column == PathColumn || order.column == DescriptionColumn ||
                        order.column == MediumColumn;
    // Names count as equal here because the places already stand in name order.
    auto compare = [&](int a, int b) {
        if (order.column == NameColumn)
            return 0;
        if (isText)
            return compareRowNames(text(a), text(b));
        return value(a) < value(b) ? -1 : value(a) > value(b) ? 1 : 0;
    };
    // Descending turns the comparison round instead of reversing the result, so equal values keep
    // ascending name order. With sizes a=5, b=5, c=7 the descending order is c, a, b; a reversal
    // would give c, b, a.
    std::stable_sort(places.begin(), places.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return order.descending ? c > 0 : c < 0;
    });
    // The comparison above calls all names equal, so the sort left the places as they were and a
    // descending name order has to come from a reversal.
    if (order.column == NameColumn && order.descending)
        std::reverse(places.begin(), places.end());
    std::vector<std::string> out;
    for (int place : places)
        out.push_back(rows.at(place).name().str());
    return out;
}

TEST(OrderShown, DatesSortByDayMonthAndTwoDigitYear) {
    // The value reads as year, month, day in decimal: 5.3.70 gives 1970 * 10000 + 3 * 100 + 5 =
    // 19700305. Two-digit years from 70 fall in the 1900s and those up to 69 in the 2000s. Text
    // that is no full date gives 0, which is below every real date.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"1.01.99", 19990101},
        {"31.12.69", 20691231},
        {"5.3.70", 19700305},
        {"25.12.26", 20261225},
        {"1.1.2024", 20240101},
        {"", 0},
        {"x", 0},
        {"32.01.99", 0},
        {"1.13.99", 0},
        {"1.01", 0},
        {"1..99", 0},
        {"1.01.99.", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(dateValue(text), value) << text;
    // Both pairs have the larger day number on the earlier date, so comparing the text or the day
    // first would fail.
    EXPECT_LT(dateValue("31.12.99"), dateValue("1.01.00"));
    EXPECT_LT(dateValue("2.01.26"), dateValue("1.02.26"));
}

// Every column in both directions, equal values in name order, against a plain
// stable sort; the texts of Path, Description and Medium as names compare.
TEST(OrderShown, EveryColumnSortsByItsValueWithNameOrderBetweenEqualValues) {
    SortedRows rows;
    const char* dates[] = {"3.04.99", "1.01.00", "28.02.99", "1.01.00", "9.9.09", "bad"};
    const char* folders[] = {"/b", "/A", "/a", "/c10", "/c9", "/Ä"};
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        const std::string name = (i % 4 == 0 ? "kick" : "snare") + std::to_string(random() % 30);
        // Sizes run from -2 to 6, so negative ones must sort below 0 and many rows tie. Divided by
        // 10 they all give a duration of 0, which leaves the time column entirely to the name
        // order.
        SampleRecord r = sample(name, static_cast<std::int32_t>(random() % 9) - 2, dates[i % 6],
                                folders[random() % 6]);
        r.medium = i % 5 == 0 ? "CD 2" : i % 7 == 0 ? "cd 10" : "HDD";
        rows.add(rowOf(r));
    }
    for (int column = 0; column < ColumnCount; ++column)
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "column " << column << (descending ? " down" : " up"));
            const RowOrder order{column, descending};
            // Must be worked out before the order under test is set, since it puts the list back
            // into the default order.
            const std::vector<std::string> expected = expectedOrder(rows, order);
            rows.setOrder(order);
            EXPECT_EQ(names(rows), expected);
        }
}

// Rows added (one and many at once) and removed while the list is shown by size
// land where a fresh sort puts them, and a view's rows are followed to their places.
TEST(OrderShown, ChangesKeepTheOrderShownAndTheFollowedRows) {
    // Plays a view that keeps row numbers across a move. It labels each followed row by name and
    // size before the move and expects the same label at the new number; the size is there because
    // names repeat.
    struct Follower : RowObserver {
        SortedRows* rows = nullptr;
        std::vector<int> followed;
        std::vector<std::string> followedNames;
        void beginReset() override {}
        void endReset() override {}
        void beginInsert(int, int) override {}
        void endInsert() override {}
        void beginRemove(int, int) override {}
        void endRemove() override {}
        // The labels are taken now, while the old row numbers still hold. The numbers returned set
        // the order in which endMove gets the new ones.
        std::vector<int> beginMove() override {
            followedNames.clear();
            for (int row : followed)
                followedNames.push_back(rows->settledAt(row).name().str() + "@" +
                                        std::to_string(rows->settledAt(row).entry().sizeBytes));
            return followed;
        }
        // A negative new number means the row is gone. Only the survivors stay followed, so a
        // further move starts from numbers that are valid.
        void endMove(const std::vector<int>& newRows) override {
            ASSERT_EQ(newRows.size(), followed.size());
            std::vector<int> kept;
            for (std::size_t i = 0; i < newRows.size(); ++i)
                if (newRows[i] >= 0) {
                    EXPECT_EQ(rows->settledAt(newRows[i]).name().str() + "@" +
                                  std::to_string(rows->settledAt(newRows[i]).entry().sizeBytes),
                              followedNames[i]);
                    kept.push_back(newRows[i]);
                }
            followed = kept;
        }
        void cellChanged(int, int) override {}
    } follower;
    SortedRows rows(&follower);
    follower.rows = &rows;
    std::mt19937 random(11);
    int made = 0;
    // Fifty names and twenty sizes over hundreds of rows make ties in both common.
    auto addSome = [&](int n) {
        for (int i = 0; i < n; ++i, ++made)
            rows.add(rowOf(
                sample("s" + std::to_string(random() % 50), static_cast<int>(random() % 20))));
    };
    for (const RowOrder order :
         {RowOrder{SizeColumn, false}, RowOrder{PathColumn, true}, RowOrder{NameColumn, true}}) {
        SCOPED_TRACE(order.column);
        rows.removeAll();
        // The rows followed went with the rest.
        follower.followed.clear();
        rows.setOrder(order);
        addSome(200);
        for (int round = 0; round < 20; ++round) {
            // The first, middle and last row shown, so that both ends of the list are followed as
            // well.
            follower.followed = {0, rows.count() / 2, rows.count() - 1};
            if (round % 3 == 0) {
                // Rounds 3, 9 and 15 add a single row, rounds 0, 6, 12 and 18 add 300 at once.
                addSome(round % 2 ? 1 : 300);
            } else {
                // Goes from the bottom up, so a removal cannot shift the rows still to be visited.
                // Steps of 1 to 7 leave gaps of varying width.
                for (int row = rows.count() - 1; row >= 0;
                     row -= 1 + static_cast<int>(random() % 7))
                    rows.remove(row);
            }
            rows.settle();
            const std::vector<std::string> shown = names(rows);
            std::vector<std::uint32_t> sizes;
            for (int i = 0; i < rows.count(); ++i)
                sizes.push_back(static_cast<std::uint32_t>(rows.at(i).entry().sizeBytes));
            EXPECT_EQ(shown, expectedOrder(rows, order));
            // The check above left the list in name order; the next round needs the order under
            // test again.
            rows.setOrder(order);
        }
    }
}

// A row whose Description changes while the list is shown by Description keeps its
// place until the command is over, so that the rows a command walks stay put.
TEST(OrderShown, AChangedDescriptionMovesWhenTheCommandIsOver) {
    SortedRows rows;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        rows.add(rowOf(sample(name, 1)));
    // All three descriptions are empty here, so the rows stand in name order: a, b, c.
    rows.setOrder({DescriptionColumn, false});
    rows.setDescription(0, "zz");
    // Row 1 must still be b.wav, although "zz" already belongs at the end.
    rows.setDescription(1, "mm");
    EXPECT_EQ(rows.at(0).name().str(), "a.wav");
    rows.settle();
    EXPECT_EQ(names(rows), (std::vector<std::string>{"c.wav", "b.wav", "a.wav"}));
}

// Play all walks the rows as shown, Play plays the lowest selected row shown, and
// the find bar lists rows as shown.
TEST(OrderShown, CommandsFollowTheOrderShown) {
    test::Fixture f;
    test::TempDir dir;
    for (const auto& [name, size] : {std::pair{"a.wav", 30}, {"b.wav", 10}, {"c.wav", 20}}) {
        dir.write(name, "RIFF");
        f.app.rows().add(rowOf(sample(name, size, "1.01.99", dir.path())));
    }
    f.app.rows().setOrder({SizeColumn, false});
    playAll(f.app);
    // Each pass acts out one sound that opens and then stops. The playing flag has to be cleared
    // before the state change is reported, so that the report finds the sound ended.
    for (int i = 0; i < 3; ++i) {
        onMediaOpened(f.app);
        f.media.playing = false;
        onMediaStateChange(f.app);
    }
    std::vector<std::string> played;
    for (const std::string& path : f.media.fileNames)
        played.push_back(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(played, (std::vector<std::string>{"b.wav", "c.wav", "a.wav"}));
    f.rowList.select(0);
    // By size the rows are b, c, a, so b.wav and c.wav are selected. Lowest means furthest down
    // the list, hence c.wav.
    f.rowList.select(1);
    play(f.app);
    EXPECT_EQ(f.media.fileNames.back(), dir.file("c.wav"));
    EXPECT_EQ(findRows(f.app.rows(), "a.wav"), std::vector<int>{2});
    f.app.rows().setOrder({SizeColumn, true});
    EXPECT_EQ(findRows(f.app.rows(), "a.wav"), std::vector<int>{0});
}

} // namespace
} // namespace kalvendo

namespace kalvendo {
namespace {

// A name missing from the map returns false and leaves the caller's facts untouched, which differs
// from an entry that is present but not decoded. Rows with the same file name share their facts.
class FactsByName : public RowFactsSource {
  public:
    std::map<std::string, RowFacts> byName;
    bool factsOf(const SampleRecord& entry, RowFacts& facts) const override {
        const auto it = byName.find(entry.fileName.str());
        if (it == byName.end())
            return false;
        facts = it->second;
        return true;
    }
    bool anyFacts() const override { return !byName.empty(); }
};

TEST(RowOrderOfFacts, ColumnsOfFactsSortByValueWithRowsWithoutOneLastEitherWay) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    FactsByName facts;
    // The peak follows the loudness by a fixed 10, so both columns expect the same order. Only the
    // last hash byte is set, so a comparison has to reach it to tell two rows apart.
    auto put = [&](const char* name, double lufs, double tempo, int key, RowFacts::Loop loop,
                   std::string_view description, std::uint8_t hash) {
        RowFacts f;
        f.decoded = true;
        f.loudnessLufs = lufs;
        f.peakDb = lufs + 10;
        f.tempo = tempo;
        f.key = key;
        f.loop = loop;
        f.description = description;
        f.hash[15] = hash;
        facts.byName[name] = f;
    };
    using Loop = RowFacts::Loop;
    put("a", -20, 120, 60, Loop::Loop, "zebra", 2);
    // Minus infinity, tempo 0, key -1, an unknown loop and an empty description all count as
    // having no value, so b goes behind the rows with one in either direction.
    put("b", -inf, 0, -1, Loop::Unknown, "", 1);
    put("c", -9.75, 90.5, 48, Loop::OneShot, "Apple", 2);
    // Only 0.25 above c: if loudness were cut to whole numbers, both would be -9 and the
    // descending order would show c before d.
    put("d", -9.5, 0, 61, Loop::Unknown, "apple 2", 1);
    facts.byName["e"] = RowFacts{}; // not decoded
    // f has no facts.
    SortedRows rows;
    rows.setFacts(&facts);
    // Added in reverse name order, so the order of arrival cannot pass for name order among rows
    // without a value.
    for (const char* name : {"f", "e", "d", "c", "b", "a"})
        rows.add(rowOf(sample(name, 100)));
    // By tempo, c (90.5) and a (120) swap with the direction, while b, d, e and f stay behind them
    // in name order both times. By hash, b and d tie on 1 and a and c on 2, and each pair keeps
    // its name order when descending.
    struct Case {
        int column;
        std::vector<std::string> ascending, descending;
    } cases[] = {
        {LoudnessColumn, {"a", "c", "d", "b", "e", "f"}, {"d", "c", "a", "b", "e", "f"}},
        {PeakColumn, {"a", "c", "d", "b", "e", "f"}, {"d", "c", "a", "b", "e", "f"}},
        {TempoColumn, {"c", "a", "b", "d", "e", "f"}, {"a", "c", "b", "d", "e", "f"}},
        {KeyColumn, {"c", "a", "d", "b", "e", "f"}, {"d", "a", "c", "b", "e", "f"}},
        {LoopColumn, {"a", "c", "b", "d", "e", "f"}, {"c", "a", "b", "d", "e", "f"}},
        {EmbeddedDescriptionColumn, {"c", "d", "a", "b", "e", "f"}, {"a", "d", "c", "b", "e", "f"}},
        {SoundHashOrder, {"b", "d", "a", "c", "e", "f"}, {"a", "c", "b", "d", "e", "f"}},
    };
    for (const Case& c : cases) {
        rows.setOrder({c.column, false});
        EXPECT_EQ(names(rows), c.ascending) << c.column;
        rows.setOrder({c.column, true});
        EXPECT_EQ(names(rows), c.descending) << c.column;
        // Rows added while shown so go to the same places as a sort puts them.
        rows.setOrder({c.column, false});
        // Takes out the top row and adds one of the same name, which finds the same facts and so
        // must return to the top.
        rows.remove(0);
        rows.add(rowOf(sample(c.ascending[0], 100)));
        EXPECT_EQ(names(rows), c.ascending) << c.column << " after an addition";
    }
    // New facts take rows to new places at the next settle.
    rows.setOrder({LoudnessColumn, false});
    // f was last for want of facts. At -30 it now lies below a's -20 and comes first.
    facts.byName["f"] = facts.byName["a"];
    facts.byName["f"].loudnessLufs = -30;
    rows.factsChanged();
    rows.settle();
    EXPECT_EQ(names(rows).front(), "f");
}

} // namespace
} // namespace kalvendo
