/*
 * Checks how catalogued folders are judged offline or merely missing, first on hand-made probe
 * results and then on real folders. The rule cases feed places and reaches straight to the
 * judgement, so mount tops and device numbers can be set without any disk. The fixture builds a
 * small catalogue over scratch folders, and its tests rename or delete these and probe again
 * through the full check. The last test covers the step that gathers the distinct places from a
 * catalogue.
 */
#include "app/media_presence.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalvendo {
namespace {

using test::record;
using test::TempDir;

// A folder that was found. Its device matters to other places too: a missing folder of the same
// medium counts as on a present disk if this one lies below its nearest folder on the same device.
FolderReach there(std::uint64_t device = 1) {
    FolderReach reach;
    reach.probed = reach.exists = true;
    reach.device = device;
    return reach;
}

// A folder that was probed and not found. The nearest argument is the closest folder above it that
// does exist, and the device given is that folder's, not the missing one's.
FolderReach gone(std::string nearest, bool mountTop = false, std::uint64_t device = 1) {
    FolderReach reach;
    reach.probed = true;
    reach.nearest = std::move(nearest);
    reach.nearestIsMountTop = mountTop;
    reach.nearestDevice = device;
    return reach;
}

// The three vectors run in parallel: reach i and expected answer i belong to place i, so a case
// needs all of them at the same length.
struct RuleCase {
    const char* what;
    std::vector<PlaceOfEntries> places;
    std::vector<FolderReach> reaches;
    std::vector<bool> offline; // per place
};

TEST(PresenceRule, JudgesCdsByAnyFolderAndDisksByTheFolderAboveTheMissingOne) {
    // Two cases differ only in devices and paths: with /home/me/Samples on device 7 and its
    // subfolder "new" also on 7, "old" is missing. With /media/me on 1 and OTHER/Samples on 2,
    // USB/Samples is offline, since the folder found belongs to another disk.
    const RuleCase cases[] = {
        {"a CD is there when one of its folders is",
         {{"Vol 1", "/cd/a"}, {"Vol 1", "/cd/b"}},
         {gone("/cd"), there()},
         {false, false}},
        {"a CD none of whose folders exists is offline",
         {{"Vol 1", "/cd/a"}, {"Vol 1", "/cd/b"}, {"Vol 2", "/cd/a"}},
         {gone("/"), gone("/"), there()},
         {true, true, false}},
        {"a disk folder under an empty folder left by the disk is offline",
         {{"HDD", "/media/usb/Samples"}},
         {gone("/media/usb")},
         {true}},
        {"a folder gone from the top of a mounted disk is missing",
         {{"HDD", "/mnt/data/Samples"}},
         {gone("/mnt/data", true)},
         {false}},
        {"a folder gone beside a catalogued folder of the same disk is missing",
         {{"HDD", "/home/me/Samples/old"}, {"HDD", "/home/me/Samples/new"}},
         {gone("/home/me/Samples", false, 7), there(7)},
         {false, false}},
        {"a catalogued folder of another disk below does not make the disk there",
         {{"HDD", "/media/me/USB/Samples"}, {"HDD", "/media/me/OTHER/Samples"}},
         {gone("/media/me", false, 1), there(2)},
         {true, false}},
        {"a folder that only starts with the same letters is not below",
         {{"HDD", "/media/cd/x"}, {"HDD", "/media/cd2/x"}},
         {gone("/media/cd", false, 3), there(3)},
         {true, false}},
        {"a folder whose probe gave no answer is offline",
         {{"HDD", "/net/dead/Samples"}, {"Vol 3", "/net/dead/cd"}},
         {FolderReach{}, FolderReach{}},
         {true, true}},
    };
    for (const RuleCase& c : cases) {
        const MediaPresence presence = MediaPresence::judge(c.places, c.reaches);
        for (std::size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(presence.isOffline(c.places[i].medium, c.places[i].folder), c.offline[i])
                << c.what << ": " << c.places[i].medium << " " << c.places[i].folder;
    }
}

// A scratch folder stands in for each medium: removing it is unplugging it. As on
// a real system, a disk's folder lies in a folder of mount folders of its own.
struct MediaOnDisk : ::testing::Test {
    TempDir dir;
    Catalogue catalogue;
    std::string disk, cd, home;

    void SetUp() override {
        // The extra "media" level is needed because all scratch folders share one device. Were the
        // disk directly in the scratch root, that root would be the nearest folder once it is
        // gone, and home/Samples below it would make the disk seem present.
        disk = dir.mkdir("media/usb");
        cd = dir.mkdir("cdrom");
        home = dir.mkdir("home");
        add("kick.wav", dir.mkdir("media/usb/Samples/Drums"), "HDD");
        add("snare.wav", disk + "/Samples/Drums", "HDD");
        add("pad.wav", dir.mkdir("media/usb/Samples/Keys"), "HDD");
        add("hit.wav", dir.mkdir("cdrom/A"), "Vol 1");
        add("bell.wav", dir.mkdir("cdrom/B"), "Vol 1");
        // Same medium name as the disk's entries, but outside its folder: it must stay online when
        // the disk goes, which shows that disks are judged by folder and not by name.
        add("own.wav", dir.mkdir("home/Samples"), "HDD");
    }
    void add(const std::string& name, const std::string& folder, const std::string& medium) {
        catalogue.addTail(record(name, folder, medium));
    }
    // Probes afresh on each call, so a test sees the folders as they are now. Names come in the
    // order SetUp added them.
    std::vector<std::string> offlineNames() {
        const MediaPresence presence = checkPresenceNow(catalogue);
        std::vector<std::string> names;
        for (const SampleRecord& entry : catalogue)
            if (presence.isOffline(entry))
                names.push_back(entry.fileName.str());
        return names;
    }
    static void move(const std::string& from, const std::string& to) {
        std::filesystem::rename(from, to);
    }
};

using Names = std::vector<std::string>;

TEST_F(MediaOnDisk, AnUnpluggedDiskIsOfflineUntilItComesBack) {
    EXPECT_EQ(offlineNames(), Names{});
    move(disk, dir.file("away"));
    EXPECT_EQ(offlineNames(), (Names{"kick.wav", "snare.wav", "pad.wav"}));
    // The empty folder an unmounted disk leaves behind changes nothing.
    dir.mkdir("media/usb");
    EXPECT_EQ(offlineNames(), (Names{"kick.wav", "snare.wav", "pad.wav"}));
    // The empty folder goes first so that the rename has a free target; remove throws if the
    // folder is not empty.
    std::filesystem::remove(disk);
    move(dir.file("away"), disk);
    EXPECT_EQ(offlineNames(), Names{});
}

TEST_F(MediaOnDisk, AFolderDeletedOnAPresentDiskIsMissingNotOffline) {
    // Keys still exists below Samples, the nearest folder left, so kick.wav and snare.wav count as
    // missing.
    std::filesystem::remove_all(disk + "/Samples/Drums");
    EXPECT_EQ(offlineNames(), Names{});
}

TEST_F(MediaOnDisk, ACdIsOfflineOnlyWhenNoneOfItsFoldersIsThere) {
    std::filesystem::remove_all(cd + "/A");
    EXPECT_EQ(offlineNames(), Names{});
    move(cd, dir.file("ejected"));
    EXPECT_EQ(offlineNames(), (Names{"hit.wav", "bell.wav"}));
    move(dir.file("ejected"), cd);
    EXPECT_EQ(offlineNames(), Names{});
}

TEST_F(MediaOnDisk, MediaListCountsEntriesAndOfflineOnes) {
    move(cd, dir.file("ejected"));
    // Makes pad.wav missing but not offline: it still counts among the four HDD entries and leaves
    // the disk present.
    std::filesystem::remove_all(disk + "/Samples/Keys");
    const std::vector<MediumSummary> media = summariseMedia(catalogue, checkPresenceNow(catalogue));
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0].medium, "HDD");
    EXPECT_EQ(media[0].entries, 4);
    EXPECT_TRUE(media[0].present());
    EXPECT_EQ(media[1].medium, "Vol 1");
    EXPECT_EQ(media[1].entries, 2);
    EXPECT_EQ(media[1].offlineEntries, 2);
}

TEST(PlacesOfCatalogue, EachMediumAndFolderOnceInOrderOfFirstEntry) {
    Catalogue catalogue;
    for (const auto& [name, folder, medium] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"a", "/x", "HDD"},
             {"b", "/x", "HDD"},
             {"c", "/x", "Vol 1"},
             {"d", "/y", "HDD"},
             {"e", "/x", "HDD"}})
        catalogue.addTail(record(name, folder, medium));
    // Five entries give three places: b and e repeat a's pair, while c shares the folder /x but
    // not the medium.
    EXPECT_EQ(placesOf(catalogue),
              (std::vector<PlaceOfEntries>{{"HDD", "/x"}, {"Vol 1", "/x"}, {"HDD", "/y"}}));
}

} // namespace
} // namespace kalvendo
