/*
 * Checks how the folders of catalogue entries are moved from one prefix to another, from the bare
 * text rule up to the whole command. The first test hands paths straight to relinkedFolder and
 * needs no files. The others share a fixture of five entries; relinkFolder there takes the
 * selected row, shows its folder and medium to a fake dialog and applies the choice the dialog
 * gives back. So a test sets relinkChoice and selects a row first, then compares catalogue, rows,
 * status message and the counts that were shown.
 */
#include "fileops/relink.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace kalvendo {
namespace {

using test::record;

TEST(RelinkedFolder, ReplacesTheFolderOnlyAtASeparator) {
    const struct {
        const char* from;
        const char* to;
        std::string folder;
        // An empty optional means the folder does not lie under from. That differs from an empty
        // string, which is how the root folder is written: /media/cd relinked to / gives "", and
        // "" relinked from / to /disk gives /disk.
        std::optional<std::string> relinked;
    } cases[] = {
        {"/media/cd", "/mnt/cd", "/media/cd", "/mnt/cd"},
        {"/media/cd", "/mnt/cd", "/media/cd/Drums/Kicks", "/mnt/cd/Drums/Kicks"},
        {"/media/cd", "/mnt/cd", "/media/cd2", std::nullopt},
        {"/media/cd", "/mnt/cd", "/media/cd2/Drums", std::nullopt},
        {"/media/cd", "/mnt/cd", "/media", std::nullopt},
        {"/media/cd", "/mnt/cd", "/Media/cd/Drums", std::nullopt},
        {"/media/cd", "/mnt/cd", "/other/media/cd", std::nullopt},
        {"/media/cd/", "/mnt/cd/", "/media/cd/Drums", "/mnt/cd/Drums"},
        {"/media/cd", "/", "/media/cd/Drums", "/Drums"},
        {"/media/cd", "/", "/media/cd", ""},
        {"/", "/disk", "/Drums", "/disk/Drums"},
        {"/", "/disk", "", "/disk"},
        {"/", "/disk", "relative/Drums", std::nullopt},
        // Bytes that are not UTF-8 (Latin-1 "Bär") are compared and kept as bytes.
        {"/s/B\xE4r", "/t/B\xE4r", "/s/B\xE4r/\xFC", "/t/B\xE4r/\xFC"},
        {"/s/B\xE4r", "/t", "/s/B\xE4ren", std::nullopt},
        {"/s/B\xE4r", "/t", "/s/B\xC3\xA4r/x", std::nullopt},
    };
    for (const auto& c : cases) {
        // A separator at the end of from or to must not reach the result: /media/cd/ and /mnt/cd/
        // turn /media/cd/Drums into /mnt/cd/Drums, just as the prefixes without it do.
        const RelinkScope scope = relinkScope({c.from, c.to, false}, {});
        EXPECT_EQ(relinkedFolder(c.folder, scope), c.relinked)
            << c.from << " -> " << c.to << " on " << c.folder;
    }
}

// Entries of a hard disk and of two CDs, one of which lies in a folder whose name
// only starts with the other's; every entry has a description and a row.
struct RelinkFixture : test::Fixture {
    test::TempDir dir;
    RelinkFixture() {
        add("kick.wav", "/media/cd/Drums", "Vol 1", "dry");
        add("snare.wav", "/media/cd/Drums", "HDD", "own copy");
        add("hat.wav", "/media/cd2/Drums", "Vol 2", "open");
        add("pad.wav", "/media/cd", "Vol 1", "warm");
        add("B\xE4r.wav", "/media/cd/\xDC", "Vol 1", "not UTF-8");
        app.rows().settle();
        // From here on catalogueChanged() tells of relinkFolder alone and not of the entries added
        // above.
        app.markCatalogueUnchanged();
    }
    void add(const char* name, const char* folder, const char* medium, const char* description) {
        SampleRecord r = record(name, folder, medium);
        r.description = description;
        addRowOfEntry(app, app.catalogue.addTail(r), KilobyteRounding::Truncated);
    }
    // Selects by name, which is enough because the five names differ. A name that no row has
    // leaves the selection as it was.
    void selectRow(std::string_view name) {
        for (int i = 0; i < app.rows().count(); ++i)
            if (app.rows().at(i).name() == name)
                rowList.select(i);
    }
    // Name, folder, medium and description of each entry in catalogue order.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const SampleRecord& e : app.catalogue)
            out.push_back(e.fileName.str() + "|" + e.folderPath.str() + "|" + e.medium.str() + "|" +
                          e.description.str());
        return out;
    }
};

TEST(RelinkFolder, ReplacesThePrefixOfEveryMediumOrOfTheRowsMediumOnly) {
    using Texts = std::vector<std::string>;
    const struct {
        bool rowMediumOnly;
        std::int64_t changed;
        Texts entries;
    } cases[] = {
        {false,
         4,
         {"kick.wav|/mnt/Vol 1/Drums|Vol 1|dry", "snare.wav|/mnt/Vol 1/Drums|HDD|own copy",
          "hat.wav|/media/cd2/Drums|Vol 2|open", "pad.wav|/mnt/Vol 1|Vol 1|warm",
          "B\xE4r.wav|/mnt/Vol 1/\xDC|Vol 1|not UTF-8"}},
        {true,
         3,
         {"kick.wav|/mnt/Vol 1/Drums|Vol 1|dry", "snare.wav|/media/cd/Drums|HDD|own copy",
          "hat.wav|/media/cd2/Drums|Vol 2|open", "pad.wav|/mnt/Vol 1|Vol 1|warm",
          "B\xE4r.wav|/mnt/Vol 1/\xDC|Vol 1|not UTF-8"}},
    };
    for (const auto& c : cases) {
        // Relinking alters the catalogue, so each case starts from a fresh fixture.
        RelinkFixture f;
        // Two of the relinked entries get a file at their new place, kick.wav and pad.wav. Both
        // belong to Vol 1, so existing is 2 in either case, while the changed entries number 4
        // with snare.wav of the HDD and 3 without it.
        f.dir.write("Vol 1/Drums/kick.wav", "x");
        f.dir.write("Vol 1/pad.wav", "x");
        const std::string to = f.dir.path() + "/Vol 1";
        // The chosen prefix lies one level above the proposed folder /media/cd/Drums, which lets
        // pad.wav in /media/cd move too. The separator at the end of the target must not be
        // doubled in the new folders.
        f.dialogs.relinkChoice =
            RelinkChoice{"/media/cd", f.dir.path() + "/Vol 1/", c.rowMediumOnly};
        f.selectRow("kick.wav");
        relinkFolder(f.app);

        ASSERT_EQ(f.dialogs.relinkProposals.size(), 1u);
        EXPECT_EQ(f.dialogs.relinkProposals[0].folder, "/media/cd/Drums");
        EXPECT_EQ(f.dialogs.relinkProposals[0].medium, "Vol 1");
        ASSERT_EQ(f.dialogs.relinkCountsShown.size(), 1u);
        EXPECT_EQ(f.dialogs.relinkCountsShown[0].entries, c.changed);
        EXPECT_EQ(f.dialogs.relinkCountsShown[0].checked, c.changed);
        EXPECT_EQ(f.dialogs.relinkCountsShown[0].existing, 2);

        Texts expected;
        for (std::string e : c.entries) {
            // The temporary folder's name is known only at run time, so the ten characters of
            // /mnt/Vol 1 are exchanged for it here. Texts without them, such as hat.wav's, are
            // expected unchanged.
            if (const std::size_t at = e.find("/mnt/Vol 1"); at != std::string::npos)
                e.replace(at, 10, to);
            expected.push_back(e);
        }
        EXPECT_EQ(f.entries(), expected) << c.rowMediumOnly;
        EXPECT_EQ(f.status.message, std::to_string(c.changed) + " entries relinked");
        EXPECT_TRUE(f.app.catalogueChanged());
        // The rows show their entries' new folders, in the same order, with their
        // descriptions; an entry is found by its new folder.
        EXPECT_EQ(f.names(), (Texts{"B\xE4r.wav", "hat.wav", "kick.wav", "pad.wav", "snare.wav"}));
        for (int i = 0; i < f.app.rows().count(); ++i) {
            const Row& row = f.app.rows().at(i);
            EXPECT_EQ(row.path(), row.entry().folderPath);
            EXPECT_EQ(row.description(), row.entry().description);
            EXPECT_TRUE(f.app.catalogue.findEntry(row.name(), row.path(), row.medium()));
        }
        // The old key must be gone as well, or the entry could be found under both folders.
        EXPECT_FALSE(f.app.catalogue.containsEntry("kick.wav", "/media/cd/Drums"));
    }
}

TEST(RelinkFolder, CancelAndNoSelectionChangeNothing) {
    RelinkFixture f;
    const std::vector<std::string> before = f.entries();
    relinkFolder(f.app);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"No file(s) selected"});
    EXPECT_TRUE(f.dialogs.relinkProposals.empty());
    // No relinkChoice is set, so the dialog is shown, as the one proposal proves, but gives
    // nothing to apply.
    f.selectRow("hat.wav");
    relinkFolder(f.app);
    EXPECT_EQ(f.dialogs.relinkProposals.size(), 1u);
    EXPECT_EQ(f.entries(), before);
    EXPECT_FALSE(f.app.catalogueChanged());
}

TEST(CountRelink, LooksForFilesOnlyUpToTheLimit) {
    RelinkFixture f;
    // The five entries all lie under /media, so entries is 5, but the limit of 2 ends the looking
    // for files after two of them. Nothing exists under /nowhere.
    const RelinkCounts counts = countRelink(f.app.catalogue, {"/media", "/nowhere", {}}, 2);
    EXPECT_EQ(counts.entries, 5);
    EXPECT_EQ(counts.checked, 2);
    EXPECT_EQ(counts.existing, 0);
}

} // namespace
} // namespace kalvendo
