/*
 * Checks how playback moves between rows, which messages it shows and when it asks for a CD, using
 * a fake player, status field and dialogs that record what reaches them. A play hands a file name
 * to the player, which runs once onMediaOpened arrives; onMediaStateChange then tells of a stop or
 * an end, and during Play All that leads to the next row. The state shared by these calls is
 * app.playback, where playAllIndex is the row of the sequence or -1 outside one. The tests deliver
 * the player's events by hand, so their order is part of each test.
 */
#include "playback/playback.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace kalvendo {
namespace {

using test::record;

// Rows for files a.wav, b.wav, c.wav (all present) and a player that behaves like
// a real one: setting a file name stops the old file (a change of state reported
// from inside the call), and the open event comes later, from the event loop.
struct PlayFixture : test::Fixture {
    test::TempDir dir;
    std::vector<std::string> opened; // files handed over whose open event is due
    // Takes one medium for each row and has names for three rows at most. The parameter hides the
    // player of the same name, which is why the player is written this->media in here.
    PlayFixture(std::vector<std::string> media = {"HDD", "HDD", "HDD"}) {
        const char* names[] = {"a.wav", "b.wav", "c.wav"};
        for (std::size_t i = 0; i < media.size(); ++i) {
            dir.write(names[i], "x");
            const SampleRecord r = record(names[i], dir.path(), media[i]);
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
        }
        this->media.onSetFileName = [this] {
            // The old file's stop is reported before the new one is queued, so onMediaStateChange
            // runs while the call that hands over the new file is still under way.
            if (this->media.playing) {
                this->media.playing = false;
                onMediaStateChange(app);
            }
            opened.push_back(this->media.fileNames.back());
        };
        this->media.onRun = [this] { onMediaStateChange(app); };
        this->media.onStop = [this] { onMediaStateChange(app); };
    }
    // The event loop delivers the due open event.
    void deliverOpen() {
        // The assertion leaves only this function, which is enough to keep begin() from being
        // erased on an empty list; the calling test goes on.
        ASSERT_FALSE(opened.empty());
        opened.erase(opened.begin());
        onMediaOpened(app);
    }
    // The playing file reaches its end.
    void finish() {
        // The flag has to fall first: onMediaStateChange is also called when a file starts, and
        // the player's state is what tells the two apart.
        media.playing = false;
        onMediaStateChange(app);
    }
    std::string file(const char* name) { return dir.path() + "/" + name; }
};

TEST(PlayAll, PlaysEveryRowOnceInListOrderThenStops) {
    PlayFixture f;
    playAll(f.app);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(f.app.playback.playAllIndex, row);
        EXPECT_EQ(f.status.repainted.back(), "Playing " + f.names()[row]);
        // Opening starts the sound and finishing it hands over the next row, so each turn of the
        // loop begins with a file that is due but not yet open.
        f.deliverOpen();
        f.finish();
    }
    EXPECT_EQ(f.app.playback.playAllIndex, -1);
    EXPECT_EQ(f.media.fileNames,
              (std::vector<std::string>{f.file("a.wav"), f.file("b.wav"), f.file("c.wav")}));
    EXPECT_EQ(f.media.runs, 3);
    // A further change of state after the last row must not start the list again.
    f.finish();
    EXPECT_EQ(f.media.fileNames.size(), 3u);
}

// The player reports a file it cannot play, then a change of state, as the real
// one does.
TEST(PlayAll, AFileThatCannotBePlayedIsNamedAndTheSequenceGoesOn) {
    PlayFixture f;
    playAll(f.app);
    f.deliverOpen();
    f.finish();
    ASSERT_EQ(f.app.playback.playAllIndex, 1);
    // b.wav will not open, so its due event is dropped; otherwise a later deliverOpen would
    // deliver it.
    f.opened.clear();
    onMediaFailed(f.app, f.file("b.wav"));
    EXPECT_EQ(f.status.message, "Cannot play b.wav");
    // The failure itself only writes the message. The change of state that follows it moves the
    // sequence from row 1 to row 2.
    onMediaStateChange(f.app);
    EXPECT_EQ(f.app.playback.playAllIndex, 2);
    EXPECT_EQ(f.media.fileNames.back(), f.file("c.wav"));
    // Only a.wav has run so far, since c.wav is handed over but its open event is still due.
    EXPECT_EQ(f.media.runs, 1);
}

TEST(Play, AFileThatCannotBePlayedIsNamedAndNothingElsePlays) {
    PlayFixture f;
    f.rowList.select(0);
    play(f.app);
    onMediaFailed(f.app, f.file("a.wav"));
    // The same two events as in a sequence, but with playAllIndex at -1 there is no next row to go
    // to.
    onMediaStateChange(f.app);
    EXPECT_EQ(f.status.message, "Cannot play a.wav");
    EXPECT_EQ(f.media.fileNames.size(), 1u);
    EXPECT_EQ(f.media.runs, 0);
    EXPECT_EQ(f.app.playback.playAllIndex, -1);
}

TEST(PlayAll, PressedDuringARowPlaysThatRowAgain) {
    PlayFixture f;
    playAll(f.app);
    f.deliverOpen();
    f.finish();
    f.deliverOpen(); // row 1 plays
    playAll(f.app);  // the old file's stop comes from inside setFileName
    // The stop from inside setFileName looks like the end of row 1. Taken for one, it would have
    // moved the index to 2 and skipped the row that was asked for again.
    EXPECT_EQ(f.app.playback.playAllIndex, 1);
    f.deliverOpen();
    EXPECT_EQ(f.media.fileNames.back(), f.file("b.wav"));
    f.finish();
    EXPECT_EQ(f.app.playback.playAllIndex, 2);
}

TEST(PlayAll, StopEndsTheSequenceAndItsStateChangeStartsNothing) {
    PlayFixture f;
    // With nothing playing, Stop does not reach the player at all.
    stopPlayback(f.app);
    EXPECT_EQ(f.media.stops, 0);
    playAll(f.app);
    f.deliverOpen();
    stopPlayback(f.app);
    EXPECT_EQ(f.media.stops, 1);
    EXPECT_EQ(f.app.playback.playAllIndex, -1);
    // The late change of state finds the sequence already ended, so a.wav remains the one file
    // handed over.
    f.finish();
    EXPECT_EQ(f.media.fileNames.size(), 1u);
}

// "Playing NAME" lasts as long as that sound, "Cannot play NAME" until a file plays
// again; a message written since by something else stays.
TEST(PlayAll, PlaybackMessagesGoWhenWhatTheyTellIsOver) {
    using Step = std::function<void(PlayFixture&)>;
    auto playAllOpen = [](PlayFixture& f) {
        playAll(f.app);
        f.deliverOpen();
    };
    const struct {
        const char* what;
        Step steps;
        std::string shown;
    } cases[] = {
        {"the row plays", playAllOpen, "Playing a.wav"},
        {"the last row ends",
         [&](PlayFixture& f) {
             playAllOpen(f);
             // Two rounds lead from a.wav over b.wav to c.wav, and the finish after them is the
             // end of the last row.
             for (int row = 0; row < 2; ++row) {
                 f.finish();
                 f.deliverOpen();
             }
             EXPECT_EQ(f.status.message, "Playing c.wav");
             f.finish();
         },
         ""},
        {"Stop",
         [&](PlayFixture& f) {
             playAllOpen(f);
             stopPlayback(f.app);
         },
         ""},
        {"Play of another row takes over",
         [&](PlayFixture& f) {
             playAllOpen(f);
             f.rowList.select(2);
             // The message goes as soon as c.wav is handed over, before it opens. A single Play
             // writes no message of its own, so the field is left empty.
             play(f.app);
         },
         ""},
        {"another message came since",
         [&](PlayFixture& f) {
             playAllOpen(f);
             f.status.setMessage("HD-Scan completed");
             // Stop clears the field only while it still holds playback's own text, so the newer
             // message survives.
             stopPlayback(f.app);
         },
         "HD-Scan completed"},
        {"a file cannot be played",
         [&](PlayFixture& f) {
             f.rowList.select(0);
             play(f.app);
             onMediaFailed(f.app, f.file("a.wav"));
             onMediaStateChange(f.app);
         },
         "Cannot play a.wav"},
        {"the next file plays",
         [&](PlayFixture& f) {
             f.rowList.select(0);
             play(f.app);
             // Without this the deliverOpen below would take the event of a.wav, the file that
             // failed, instead of the one of the auditioned b.wav.
             f.opened.clear();
             onMediaFailed(f.app, f.file("a.wav"));
             onMediaStateChange(f.app);
             f.rowList.clearSelection();
             f.rowList.select(1);
             audition(f.app);
             EXPECT_EQ(f.status.message, "Cannot play a.wav"); // not yet: it opens first
             f.deliverOpen();
         },
         ""},
    };
    for (const auto& c : cases) {
        PlayFixture f;
        c.steps(f);
        EXPECT_EQ(f.status.message, c.shown) << c.what;
    }
}

// Rows r0.wav, r1.wav... of three kinds: 'p' a file that is there, 'm' a missing
// file on a disk that is there, 'o' a file on a CD ("Vol 1") that is not in the drive.
struct ReachFixture : test::Fixture {
    test::TempDir dir;
    // Both folders are made from dir, so they have to be declared after it.
    std::string disk = dir.mkdir("disk");
    std::string cd = dir.mkdir("cdrom/Loops");
    explicit ReachFixture(std::string_view kinds) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const std::string name = "r" + std::to_string(i) + ".wav";
            const bool onCd = kinds[i] == 'o';
            if (kinds[i] != 'm')
                dir.write((onCd ? "cdrom/Loops/" : "disk/") + name, "x");
            const SampleRecord r = record(name, onCd ? cd : disk, onCd ? "Vol 1" : "HDD");
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
        }
        // Moving the folder away acts as taking out the CD: cd still names the old path, which no
        // longer exists. This comes after the files are written and before the presence check,
        // which is to find the medium gone.
        std::filesystem::rename(dir.file("cdrom"), dir.file("ejected"));
        app.presence = checkPresenceNow(app.catalogue);
        media.onRun = [this] { onMediaStateChange(app); };
    }
    // The file handed over opens, plays and ends.
    void playThrough() {
        // This fixture queues no open events, so the opening is reported here directly. It starts
        // the player, whose onRun reports the first change of state; the second one below is the
        // end.
        onMediaOpened(app);
        media.playing = false;
        onMediaStateChange(app);
    }
};

TEST(PlayAll, RowsThatCannotBeReachedAreNamedQuietlyAndTheSequenceGoesOn) {
    using Texts = std::vector<std::string>;
    const struct {
        const char* kinds;
        Texts played; // names handed to the player, in order
        Texts messages;
    } cases[] = {
        {"pomp",
         {"r0.wav", "r3.wav"},
         {"Playing r0.wav", "offline: r1.wav (medium Vol 1)", "missing: r2.wav", "Playing r3.wav"}},
        {"pmo",
         {"r0.wav"},
         {"Playing r0.wav", "missing: r1.wav", "offline: r2.wav (medium Vol 1)"}},
        {"oo", {}, {"offline: r0.wav (medium Vol 1)", "offline: r1.wav (medium Vol 1)"}},
    };
    for (const auto& c : cases) {
        ReachFixture f(c.kinds);
        playAll(f.app);
        // Each turn ends one file, and rows that cannot be reached are passed over on the way to
        // the next. For oo nothing is handed over and playAll gets to the end by itself. The last
        // condition stops the loop if more files than expected are handed over, so the comparison
        // fails instead of the test running on.
        while (f.app.playback.playAllIndex != -1 && !f.media.fileNames.empty() &&
               f.media.fileNames.size() <= c.played.size())
            f.playThrough();
        Texts played;
        for (const std::string& path : f.media.fileNames)
            played.push_back(path.substr(path.rfind('/') + 1));
        EXPECT_EQ(played, c.played) << c.kinds;
        EXPECT_EQ(f.status.repainted, c.messages) << c.kinds;
        EXPECT_EQ(f.app.playback.playAllIndex, -1) << c.kinds;
        // Quietly means that a sequence does not stop at a box or a question that someone would
        // have to answer.
        EXPECT_TRUE(f.dialogs.messages.empty()) << c.kinds;
        EXPECT_TRUE(f.dialogs.cdsAskedFor.empty()) << c.kinds;
    }
}

TEST(Audition, NamesAnOfflineOrMissingRowInTheMessageFieldAndAsksNothing) {
    ReachFixture f("pomp");
    const struct {
        int row;
        std::string message;
        bool handedOver;
    } cases[] = {
        {1, "offline: r1.wav (medium Vol 1)", false}, {2, "missing: r2.wav", false}, {3, "", true}};
    for (const auto& c : cases) {
        f.rowList.clearSelection();
        f.rowList.select(c.row);
        // The records are emptied for each row, so that what the row before left behind does not
        // count.
        f.status.repainted.clear();
        f.media.fileNames.clear();
        audition(f.app);
        EXPECT_EQ(f.status.repainted, c.message.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.message})
            << c.row;
        EXPECT_EQ(f.media.fileNames.size(), c.handedOver ? 1u : 0u) << c.row;
    }
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_TRUE(f.dialogs.cdsAskedFor.empty());
}

TEST(Play, TheButtonAsksForAnOfflineCdOnceAndThenSaysTheFileIsNotFound) {
    ReachFixture f("po");
    f.rowList.select(1);
    play(f.app);
    // The second press asks for no CD, as Vol 1 was asked for last, but it reports the missing
    // file again.
    play(f.app);
    EXPECT_EQ(f.dialogs.cdsAskedFor, std::vector<std::string>{"Vol 1"});
    const std::string path = f.cd + "/r1.wav";
    EXPECT_EQ(f.dialogs.messages, (std::vector<std::string>{"File not found : \n" + path,
                                                            "File not found : \n" + path}));
    // The CD goes in: the button plays it.
    std::filesystem::rename(f.dir.file("ejected"), f.dir.file("cdrom"));
    // Nothing here refreshes app.presence, which was taken while the CD was out, so the button
    // must not rely on it to refuse the row.
    play(f.app);
    EXPECT_EQ(f.media.fileNames, std::vector<std::string>{path});
}

TEST(PlayAll, EmptyListAndAnIndexPastTheEnd) {
    test::Fixture empty;
    playAll(empty.app);
    EXPECT_EQ(empty.dialogs.messages, std::vector<std::string>{"No files found"});
    EXPECT_FALSE(empty.app.playback.isPlaying);

    PlayFixture f;
    // Only rows 0 to 2 exist, so an index of 7 has no row to resume at and the sequence starts
    // from the top.
    f.app.playback.playAllIndex = 7;
    playAll(f.app);
    EXPECT_EQ(f.app.playback.playAllIndex, 0);
    EXPECT_EQ(f.media.fileNames.back(), f.file("a.wav"));
}

TEST(Play, PlaysTheLowestSelectedRowAndEndsASequence) {
    PlayFixture f;
    play(f.app);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"No file(s) selected"});
    EXPECT_FALSE(f.app.playback.isPlaying);

    playAll(f.app);
    f.deliverOpen();
    f.rowList.select(0);
    // Lowest means furthest down the list: of rows 0 and 2 it is row 2, c.wav, that plays.
    f.rowList.select(2);
    play(f.app);
    EXPECT_EQ(f.app.playback.playAllIndex, -1);
    f.deliverOpen();
    EXPECT_EQ(f.media.fileNames.back(), f.file("c.wav"));
    f.finish();
    EXPECT_EQ(f.media.fileNames.size(), 2u);
    // The one painted message is Playing a.wav from the sequence; the single Play added none.
    EXPECT_TRUE(f.status.repainted.size() == 1);
}

TEST(Play, FramesOfARowPlayThatRowFromTheFrameAndEndASequence) {
    PlayFixture f;
    playAll(f.app);
    f.deliverOpen();
    playRowFrames(f.app, 1, 4410, std::nullopt);
    playRowFrames(f.app, 2, 100, 900);
    EXPECT_EQ(f.app.playback.playAllIndex, -1);
    EXPECT_EQ(f.media.fileNames,
              (std::vector<std::string>{f.file("a.wav"), f.file("b.wav"), f.file("c.wav")}));
    using Range = std::pair<std::int64_t, std::optional<std::int64_t>>;
    // a.wav was played whole and leaves no range, so there are two ranges for three file names. An
    // end that is not given is passed on as an empty optional.
    EXPECT_EQ(f.media.ranges, (std::vector<Range>{{4410, std::nullopt}, {100, 900}}));
    f.deliverOpen();
    f.finish();
    EXPECT_EQ(f.media.fileNames.size(), 3u);

    std::remove(f.file("a.wav").c_str());
    // The count is taken first because a missing file must show in the status field here and not
    // as a box, unlike with the Play button.
    const std::size_t boxes = f.dialogs.messages.size();
    playRowFrames(f.app, 0, 0, std::nullopt);
    EXPECT_EQ(f.status.message, "missing: a.wav");
    EXPECT_EQ(f.dialogs.messages.size(), boxes);
    EXPECT_EQ(f.media.ranges.size(), 2u);
}

TEST(Play, EveryPlayHandsOverTheLoudnessFactsOfItsRow) {
    PlayFixture f;
    FactsRecord loud;
    loud.facts.loudnessLufs = -12;
    loud.facts.peakDb = -1;
    // Facts are looked up by medium, folder and file name together, so the key has to match the
    // row in all three. a.wav gets no facts, which makes its loudness empty.
    f.app.facts.put(FactsKey{"HDD", f.dir.path(), "b.wav"}, loud);
    FactsRecord silent; // -inf: nothing to match
    f.app.facts.put(FactsKey{"HDD", f.dir.path(), "c.wav"}, silent);
    playAll(f.app);
    f.deliverOpen();
    f.finish();
    f.deliverOpen();
    f.finish();
    f.deliverOpen();
    // The player records one value for each file handed over, empty or not, so the index is the
    // row. The assertion guards the accesses below.
    ASSERT_EQ(f.media.loudness.size(), 3u);
    EXPECT_FALSE(f.media.loudness[0]);
    ASSERT_TRUE(f.media.loudness[1]);
    EXPECT_EQ(f.media.loudness[1]->integratedLufs, -12);
    EXPECT_EQ(f.media.loudness[1]->peakDbfs, -1);
    EXPECT_FALSE(f.media.loudness[2]);
    f.rowList.select(1);
    // Audition has to pass the facts on as well, not just the sequence.
    audition(f.app);
    ASSERT_TRUE(f.media.loudness.back());
    EXPECT_EQ(f.media.loudness.back()->integratedLufs, -12);
}

TEST(Play, AsksForEachCdOnceUntilAnotherIsPlayed) {
    PlayFixture f({"HDD", "Vol 1", "Vol 2"});
    auto playRow = [&](int row) {
        f.rowList.clearSelection();
        f.rowList.select(row);
        play(f.app);
    };
    for (int row : {0, 1, 1, 2, 1})
        playRow(row);
    // Just the CD asked for last is remembered: rows 0, 1, 1, 2, 1 give no question for the HDD,
    // then Vol 1, nothing for the repeat, Vol 2, and Vol 1 once more. The files are there
    // throughout, so each of the five plays reaches the player.
    EXPECT_EQ(f.dialogs.cdsAskedFor, (std::vector<std::string>{"Vol 1", "Vol 2", "Vol 1"}));
    EXPECT_EQ(f.media.fileNames.size(), 5u);

    std::remove(f.file("c.wav").c_str());
    playRow(2);
    EXPECT_EQ(f.dialogs.messages.back(), "File not found : \n" + f.file("c.wav"));
}

} // namespace
} // namespace kalvendo
