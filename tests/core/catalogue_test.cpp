/*
 * Tests a list of sample records, walked by position, with a lookup index beside it. Records go in
 * at the head or tail, and findEntry, containsEntry and the storage counts are checked against
 * what is known to be in the list. A walk is the reference: order, indexOf and rowOf turn it into
 * names or row numbers that lookups must agree with. The last two tests bring in threads, first
 * for an index built in the background, then for a reader that must stop before a change goes
 * ahead.
 */
#include "core/catalogue.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace kalvendo {
namespace {

using test::record;

std::vector<std::string> order(const Catalogue& c) {
    std::vector<std::string> out;
    for (const SampleRecord& entry : c)
        out.push_back(entry.fileName.str());
    return out;
}

TEST(SampleRecord, DefaultIsEmptyAndCopiesAreIndependent) {
    const SampleRecord empty;
    EXPECT_TRUE(empty.fileName.empty() && empty.folderPath.empty() && empty.medium.empty() &&
                empty.dateText.empty() && empty.description.empty());
    EXPECT_EQ(empty.sizeBytes | empty.channels | empty.sampleRate | empty.bitsPerSample |
                  empty.reserved | empty.durationMs,
              0);

    SampleRecord original = record("kick.wav", "/drums", "Vol 1");
    // A number and a text that record() was not given, so a copy that drops either of them shows.
    original.reserved = 7;
    original.description = "a longer description text";
    SampleRecord copy = original;
    EXPECT_EQ(copy, original);
    copy.description = "changed";
    EXPECT_EQ(original.description, std::string_view("a longer description text"));
    SampleRecord assigned;
    assigned = original;
    EXPECT_EQ(assigned.reserved, 7);
    EXPECT_EQ(assigned, original);
}

TEST(Catalogue, HeadAndTailOrder) {
    Catalogue c;
    EXPECT_EQ(c.countText(), "0");
    for (const char* name : {"A", "B", "C"})
        c.addHead(record(name));
    c.addTail(record("D"));
    EXPECT_EQ(order(c), (std::vector<std::string>{"C", "B", "A", "D"}));
    EXPECT_EQ(c.countText(), "4");
}

TEST(Catalogue, ContainsEntryIsExactOnNameAndFolder) {
    Catalogue c;
    c.addHead(record("a.wav", "C:\\Samples"));
    c.addHead(record("same.wav", "/one"));
    c.addTail(record("same.wav", "/two"));
    // same.wav is in two folders, so /three must be refused although the name is known. Upper
    // case, or a separator at the end of the folder, makes another key.
    struct Case {
        const char* name;
        const char* folder;
        bool expected;
    } cases[] = {
        {"a.wav", "C:\\Samples", true},    {"A.wav", "C:\\Samples", false},
        {"a.wav", "C:\\Samples\\", false}, {"a.wav", "c:\\samples", false},
        {"same.wav", "/one", true},        {"same.wav", "/two", true},
        {"same.wav", "/three", false},     {"", "", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.containsEntry(k.name, k.folder), k.expected) << k.name << " in " << k.folder;
    EXPECT_FALSE(Catalogue().containsEntry("a.wav", "C:\\Samples"));
}

TEST(Catalogue, RemovingTheOnlyEntryGivesBackAllStorage) {
    Catalogue c;
    c.addHead(record("only.wav"));
    EXPECT_EQ(c.storageBlockCount(), 1u);
    const SampleRecord removed = c.removeHead();
    EXPECT_EQ(removed, record("only.wav"));
    EXPECT_EQ(c.count(), 0);
    EXPECT_FALSE(c.getHeadPosition());
    // With the last entry gone the blocks are given back, not kept as free nodes.
    EXPECT_EQ(c.storageBlockCount(), 0u);
    EXPECT_FALSE(c.containsEntry("only.wav", "/s"));
    c.addHead(record("again.wav"));
    EXPECT_EQ(order(c), std::vector<std::string>{"again.wav"});
}

TEST(Catalogue, NodesAreReusedFromTheFreeList) {
    Catalogue c;
    for (int i = 0; i < 25; ++i)
        c.addTail(record("f" + std::to_string(i)));
    // 25 entries and 5 free nodes make 30 nodes in 3 blocks, ten to a block.
    EXPECT_EQ(c.storageBlockCount(), 3u);
    EXPECT_EQ(c.freeNodeCount(), 5u);
    c.removeHead();
    c.removeHead();
    EXPECT_EQ(c.freeNodeCount(), 7u);
    // Seven additions use up the 5 + 2 free nodes exactly, so only the one after them needs a new
    // block.
    for (int i = 0; i < 7; ++i)
        c.addHead(record("g" + std::to_string(i)));
    EXPECT_EQ(c.storageBlockCount(), 3u);
    c.addHead(record("one more"));
    EXPECT_EQ(c.storageBlockCount(), 4u);
}

TEST(Catalogue, RemoveAtDuringAWalkKeepsTheOthersInOrder) {
    Catalogue c;
    for (const char* name : {"a", "b", "c", "d"})
        c.addTail(record(name));
    for (auto pos = c.getHeadPosition(); pos;) {
        // getNext moves pos on before the entry goes, so the walk never steps from a removed node.
        // r refers to the entry itself and must not be used after removeAt.
        const auto here = pos;
        const SampleRecord& r = c.getNext(pos);
        if (r.fileName == std::string_view("b") || r.fileName == std::string_view("d"))
            c.removeAt(here);
    }
    EXPECT_EQ(order(c), (std::vector<std::string>{"a", "c"}));
    // d was the tail, so this addition lands behind c only if removeAt moved the tail back.
    c.addTail(record("e"));
    EXPECT_EQ(order(c), (std::vector<std::string>{"a", "c", "e"}));
}

TEST(Catalogue, DescriptionEditedThroughGetNextIsSeenLater) {
    Catalogue c;
    c.addTail(record("a"));
    auto pos = c.getHeadPosition();
    c.getNext(pos).description = "Drum loop";
    pos = c.getHeadPosition();
    EXPECT_EQ(c.getNext(pos).description, std::string_view("Drum loop"));
}

TEST(Catalogue, FindEntryGivesTheFirstFromTheHeadWithAllThreeTexts) {
    Catalogue c;
    c.addTail(record("x.wav", "/f", "CD1"));
    c.addTail(record("x.wav", "/f", "CD2"));
    c.addTail(record("x.wav", "/f", "CD1"));
    c.addHead(record("x.wav", "/g", "CD1"));
    // The head entry has the right name and medium but folder /g, and rows 1 and 3 both fit, so
    // row 1 must be found.
    auto found = c.findEntry("x.wav", "/f", "CD1");
    ASSERT_TRUE(found);
    c.at(found).description = "first";
    auto pos = c.getHeadPosition();
    c.getNext(pos);
    EXPECT_EQ(c.getNext(pos).description, std::string_view("first"));
    EXPECT_FALSE(c.findEntry("x.wav", "/f", "CD3"));
    EXPECT_FALSE(c.findEntry("X.wav", "/f", "CD1"));
    c.addHead(record("x.wav", "/f", "CD2"));
    c.at(c.findEntry("x.wav", "/f", "CD2")).reserved = 9;
    pos = c.getHeadPosition();
    EXPECT_EQ(c.getNext(pos).reserved, 9);
}

// The index must agree with a walk of the list after any mix of operations.
TEST(Catalogue, IndexAgreesWithAWalkAfterRandomOperations) {
    // A fixed seed repeats the same steps in each run, so a failure can be brought back.
    std::mt19937 random(42);
    Catalogue c;
    auto walkFind = [&](const std::string& n, const std::string& f, const std::string& m) {
        int index = 0;
        for (auto pos = c.getHeadPosition(); pos; ++index) {
            const SampleRecord& r = c.getNext(pos);
            if (r.fileName == n && r.folderPath == f && r.medium == m)
                return index;
        }
        return -1;
    };
    // A position that is empty, or not in the list, gives -1, the same as walkFind gives for no
    // match.
    auto indexOf = [&](Catalogue::Position target) {
        int index = 0;
        for (auto pos = c.getHeadPosition(); pos; ++index) {
            if (pos == target)
                return index;
            c.getNext(pos);
        }
        return -1;
    };
    // 30 names, 4 folders and 2 media make only 240 keys, so 4000 steps bring many duplicates and
    // hits.
    auto pick = [&](int n) { return std::to_string(random() % n); };
    for (int step = 0; step < 4000; ++step) {
        const std::string n = pick(30), f = pick(4), m = pick(2);
        switch (random() % 4) {
        case 0:
            c.addHead(record(n, f, m));
            break;
        case 1:
            c.addTail(record(n, f, m));
            break;
        default:
            if (auto found = c.findEntry(n, f, m))
                c.removeAt(found);
        }
        const std::string qn = pick(30), qf = pick(4), qm = pick(2);
        ASSERT_EQ(indexOf(c.findEntry(qn, qf, qm)), walkFind(qn, qf, qm));
        // containsEntry does not look at the medium, and pick(2) gives only 0 or 1, so two walks
        // cover its answer.
        ASSERT_EQ(c.containsEntry(qn, qf),
                  walkFind(qn, qf, "0") >= 0 || walkFind(qn, qf, "1") >= 0);
    }
}

// Entries whose keys repeat across media, so that key chains are long enough to
// show an order gone wrong.
void fillWithRepeatedKeys(Catalogue& c, int entries) {
    // Name with folder comes round after 35000 entries (5000 * 7), then with another medium; all
    // three together only after 105000. Among 60000 entries no full key is there twice.
    for (int i = 0; i < entries; ++i)
        c.addTail(record("n" + std::to_string(i % 5000) + ".wav", "/f" + std::to_string(i % 7),
                         std::to_string(i % 3)));
}

// Gives -1 for no position but -2 for one that is not in the list, so a stale position can't pass
// for no match.
int rowOf(const Catalogue& c, Catalogue::Position target) {
    if (!target)
        return -1;
    int index = 0;
    for (auto pos = c.getHeadPosition(); pos; ++index) {
        if (pos == target)
            return index;
        c.getNext(pos);
    }
    return -2;
}

TEST(Catalogue, BackgroundIndexAnswersAsOneBuiltOnDemandAndChangesWaitForIt) {
    Catalogue built, asked;
    fillWithRepeatedKeys(built, 60000);
    fillWithRepeatedKeys(asked, 60000);
    built.buildIndexInBackground();
    // The entries may be read meanwhile; a change waits for the build.
    std::size_t names = 0;
    for (const SampleRecord& entry : built)
        names += entry.fileName.size();
    EXPECT_GT(names, 0u);
    for (Catalogue* c : {&built, &asked}) {
        // Entry 55007 has these texts already (55007 % 5000 = 7, % 7 = 1, % 3 = 2), so the index
        // must order three alike: head, middle and tail.
        c->addHead(record("n7.wav", "/f1", "2"));
        c->addTail(record("n7.wav", "/f1", "2"));
        c->removeAt(c->findEntry("n8.wav", "/f2", "1"));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!built.indexReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(built.indexReady());
    // Each name has 12 entries but 21 pairs of folder and medium, so lookups that find nothing are
    // compared too.
    for (int i = 0; i < 5000; i += 37)
        for (int f = 0; f < 7; ++f)
            for (int m = 0; m < 3; ++m) {
                const std::string n = "n" + std::to_string(i) + ".wav",
                                  folder = "/f" + std::to_string(f), medium = std::to_string(m);
                ASSERT_EQ(rowOf(built, built.findEntry(n, folder, medium)),
                          rowOf(asked, asked.findEntry(n, folder, medium)))
                    << n << folder << medium;
            }
    EXPECT_EQ(rowOf(built, built.findEntry("n7.wav", "/f1", "2")), 0);
    EXPECT_FALSE(built.containsEntry("n5000.wav", "/f0"));
    // A second build is not started over an index that is there.
    built.buildIndexInBackground();
    EXPECT_TRUE(built.indexReady());
}

TEST(Catalogue, AChangeFirstLetsAReaderOnAnotherThreadGo) {
    Catalogue c;
    fillWithRepeatedKeys(c, 20000);
    std::atomic<bool> letGo{false};
    std::atomic<long> walks{0};
    std::thread reader([&] {
        while (!letGo.load()) {
            std::size_t bytes = 0;
            for (const SampleRecord& entry : c)
                bytes += entry.fileName.size() + entry.folderPath.size() + entry.medium.size();
            walks.fetch_add(bytes > 0 ? 1 : 0);
        }
    });
    int stops = 0;
    int countWhenStopped = -1;
    c.lendForReading([&] {
        ++stops;
        countWhenStopped = c.count();
        letGo.store(true);
        // The join holds up the change until the reader has left its last walk, so no entry moves
        // beneath it.
        reader.join();
    });
    while (walks.load() == 0)
        std::this_thread::yield();
    c.removeAt(c.getHeadPosition());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(countWhenStopped, 20000);
    c.addTail(record("after.wav"));
    // The lending ended with its stop; a second call would join a thread that is already joined.
    EXPECT_EQ(stops, 1);

    // A reader that let go on its own is not stopped again; one that holds it still is.
    const int ticket = c.lendForReading([&] { ++stops; });
    c.lendForReading([&] { stops += 10; });
    c.endLending(ticket);
    c.removeAll();
    // removeAll stops only the second reader: 1 from before plus 10. The ended one would make it
    // 12.
    EXPECT_EQ(stops, 11);
}

} // namespace
} // namespace kalvendo
