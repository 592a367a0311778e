/*
 * Exercises the commands that copy, delete, unlist and describe catalogued sound files, using real
 * files in temporary folders and scripted dialogs. A typical test writes files, gives them
 * catalogue entries and rows, selects rows, runs one command on the app and then compares the
 * disk, the catalogue, the rows and the recorded messages. Scripted answers, such as the copy
 * destination, must be in place before the command runs, because the command asks for them while
 * it works. Commands work through the selection from the last row to the first, so expected
 * outcomes and messages stand in that order. Some tests change process-wide state (a resource
 * limit, a signal handler, the working folder, an environment variable), which outlives a fixture
 * unless it is put back.
 */
#include "fileops/file_commands.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kalvendo {
namespace {

using test::Fixture;
using test::namesIn;
using test::readAll;
using test::record;
using test::TempDir;

// Joins the scripted app of the base fixture to a folder on disk. A catalogue entry, its row and
// its file are three separate things here, and tests leave one of them out on purpose to reach the
// failure paths.
struct FilesFixture : Fixture {
    TempDir dir;
    // Adds an entry and its row for a file of the given content below dir.
    void addFile(const std::string& relative, const std::string& content,
                 const std::string& medium = "HDD") {
        // The name and folder are taken from the path that was really written, so the entry agrees
        // with the disk even when relative holds subfolders: "src/a.wav" becomes name a.wav and
        // the folder ending in /src.
        const std::string path = dir.write(relative, content);
        const std::filesystem::path p(path);
        addEntry(p.filename().string(), p.parent_path().string(), medium);
    }
    // Creates the entry and the row but no file, which is how a test gets a row whose file is
    // missing. Nothing checks the name or folder, so paths with "..", NUL bytes or relative
    // folders can be passed in.
    void addEntry(const std::string& name, const std::string& folder,
                  const std::string& medium = "HDD") {
        const SampleRecord r = record(name, folder, medium);
        app.catalogue.addTail(r);
        addRow(app, r, KilobyteRounding::Truncated);
    }
    // Selects every row that matches and leaves earlier selections alone, so repeated calls build
    // up a selection. With an empty folder the name alone decides; equal names in different
    // folders then all get selected.
    void selectNamed(const std::string& name, const std::string& folder = "") {
        for (int i = 0; i < app.rows().count(); ++i) {
            const Row& row = app.rows().at(i);
            if (row.name() == std::string_view(name) &&
                (folder.empty() || row.path() == std::string_view(folder)))
                rowList.select(i);
        }
    }
    // Sets the answer to the copy dialog. The command takes the folder from the chosen path, while
    // the copies keep the names of their rows, so the name given here must not turn up in the
    // folder. A test that never calls this behaves as if the dialog was cancelled.
    void destination(const std::string& folder, const std::string& name = "chosen files") {
        dialogs.copyDestination = ChosenPath{folder + "/" + name, name};
    }
};

TEST(CopyFiles, CopiesEverySelectedRowBottomFirstAndOverwrites) {
    FilesFixture f;
    // The three sizes cover 4 bytes, exactly 1024 bytes and an empty file, so a copy loop that
    // mishandles a full block or a zero-length read would show.
    const std::string exact(1024, 'k');
    f.addFile("src/a.wav", "AAAA");
    f.addFile("src/b.wav", exact);
    f.addFile("src/c.wav", "");
    f.addFile("src/d.wav", "not selected");
    const std::string out = f.dir.mkdir("out");
    // The old file is 26 bytes long and its replacement 4, so a copy that overwrote the start
    // without dropping the rest would leave a visible tail.
    f.dir.write("out/a.wav", "old content to be replaced");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        f.selectNamed(name);
    // The chosen name x.wav differs from the selected names, which shows that it does not rename
    // the copies.
    f.destination(out, "x.wav");
    copyFiles(f.app);
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(readAll(out + "/a.wav"), "AAAA");
    EXPECT_EQ(readAll(out + "/b.wav"), exact);
    // readAll also gives an empty string for a file that does not exist, so the empty copy needs
    // this separate check.
    EXPECT_TRUE(std::filesystem::exists(out + "/c.wav"));
    EXPECT_EQ(readAll(out + "/c.wav"), "");
    EXPECT_FALSE(std::filesystem::exists(out + "/d.wav"));
}

// Calls the functions below the commands directly with row numbers. They return outcomes and show
// no message; turning an outcome into a message is left to the commands.
TEST(FileWork, OneOutcomePerRowLastRowFirstAndNoMessages) {
    FilesFixture f;
    f.addFile("src/a.wav", "a");
    f.addEntry("gone.wav", f.dir.file("src"));
    f.addFile("src/z.wav", "z");
    const std::string out = f.dir.mkdir("out");
    // The outcomes run from row 2 to row 0: z.wav copied, gone.wav unreadable, a.wav copied. A
    // failure in the middle does not stop the rows after it.
    EXPECT_EQ(copyRowFiles(f.app, {0, 1, 2}, out),
              (std::vector<CopyOutcome>{CopyOutcome::Copied, CopyOutcome::SourceUnreadable,
                                        CopyOutcome::Copied}));
    // A row made without an entry in the catalogue. It sorts between gone.wav and z.wav, so z.wav
    // moves from row 2 to row 3.
    f.app.rows().add(
        makeRow(record("orphan.wav", "/nowhere"), f.app.settings, KilobyteRounding::Truncated));
    // Rows now: a.wav, gone.wav, orphan.wav (no entry), z.wav.
    EXPECT_EQ(deleteRowFiles(f.app, {0, 1, 2, 3}),
              (std::vector<DeleteOutcome>{DeleteOutcome::Deleted, DeleteOutcome::RowWithoutEntry,
                                          DeleteOutcome::NotDeleted, DeleteOutcome::Deleted}));
    // The orphan row is gone as well as the two deleted ones. A row whose file could not be
    // deleted stays, together with its entry.
    EXPECT_EQ(f.names(), std::vector<std::string>{"gone.wav"});
    // Removing a reference needs no file on disk, so the row that could not be deleted above can
    // still be taken off the list. The result is the number of removed rows.
    EXPECT_EQ(deleteRowReferences(f.app, {0}), 1);
    EXPECT_EQ(f.app.catalogue.count(), 0);
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(CopyFiles, ReportsEachFailedRowAndGoesOn) {
    FilesFixture f;
    f.addFile("src/a.wav", "a");
    f.addEntry("gone.wav", f.dir.file("src"));
    f.addFile("src/z.wav", "z");
    const std::string out = f.dir.mkdir("out");
    f.dir.mkdir("out/z.wav"); // a folder where the copy should go
    for (const char* name : {"a.wav", "gone.wav", "z.wav"})
        f.selectNamed(name);
    f.destination(out);
    copyFiles(f.app);
    // z.wav is the last row, so its destination failure is reported before the missing source
    // gone.wav. The copy of a.wav comes after both failures and still has to succeed.
    EXPECT_EQ(f.dialogs.messages, (std::vector<std::string>{"Unable to open destination-file",
                                                            "Kann Source-File nicht öffnen: " +
                                                                f.dir.file("src/gone.wav")}));
    EXPECT_EQ(readAll(out + "/a.wav"), "a");

    // A plain fixture has no rows, so the command stops with its message before any destination
    // matters.
    Fixture none;
    copyFiles(none.app);
    EXPECT_EQ(none.dialogs.messages, std::vector<std::string>{"No file(s) selected"});
    // No destination is set here, which stands for a cancelled dialog: the command ends quietly
    // although a row is selected.
    FilesFixture cancelled;
    cancelled.addFile("a.wav", "a");
    cancelled.selectNamed("a.wav");
    copyFiles(cancelled.app);
    EXPECT_TRUE(cancelled.dialogs.messages.empty());
}

TEST(CopyFiles, NeverCutsTheSourceWhenTargetAndSourceAreOneFile) {
    FilesFixture f;
    f.addFile("src/a.wav", "precious");
    // The alias reaches the same file through another path, so comparing path strings would not
    // notice that source and destination are one. Opening the target for writing would then empty
    // the source before it was read.
    ASSERT_EQ(::symlink(f.dir.file("src").c_str(), f.dir.file("alias").c_str()), 0);
    f.selectNamed("a.wav");
    // The selection survives a copy, so one selectNamed call serves both rounds: first the source
    // folder itself, then the link to it.
    for (const std::string& folder : {f.dir.file("src"), f.dir.file("alias")}) {
        f.destination(folder);
        copyFiles(f.app);
    }
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>(2, "Source and destination are the same file")));
    EXPECT_EQ(readAll(f.dir.file("src/a.wav")), "precious");
}

TEST(CopyFiles, ANameWithFoldersStaysInsideTheDestination) {
    FilesFixture f;
    f.dir.write("src/x.wav", "x");
    // Joined to its folder, this name gives src/sub/../x.wav, which is the existing src/x.wav, so
    // the source can be read. Joined to the destination in the same way it would give deep/x.wav,
    // outside deep/out; the copy uses just the last part of the name.
    f.addEntry("../x.wav", f.dir.file("src/sub"));
    // The folder must exist, since the system resolves "sub/.." by walking through sub.
    f.dir.mkdir("src/sub");
    f.selectNamed("../x.wav");
    const std::string out = f.dir.mkdir("deep/out");
    f.destination(out);
    copyFiles(f.app);
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(readAll(out + "/x.wav"), "x");
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("deep/x.wav")));
}

// A file-size limit makes every write past it fail, as a full disk does.
TEST(CopyFiles, AFailedWriteIsReportedAndLeavesTheTargetAsItWas) {
    // Two rounds: without an earlier target the failed copy must leave no file, and with one the
    // old content must survive. The second rules out writing straight into the target.
    for (const std::optional<std::string>& before :
         {std::optional<std::string>(), std::optional<std::string>("old a")}) {
        FilesFixture f;
        f.addFile("src/a.wav", std::string(300000, 'a'));
        f.addFile("src/b.wav", "small");
        f.selectNamed("a.wav");
        f.selectNamed("b.wav");
        const std::string out = f.dir.mkdir("out");
        if (before)
            f.dir.write("out/a.wav", *before);
        f.destination(out);
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it makes the
        // write return an error instead, which is the case the copy has to handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // Only the soft limit is lowered, because an unprivileged process may raise that again up
        // to the hard limit. With 100000 bytes the 300000-byte file fails part of the way through,
        // while the 5-byte file fits.
        limited.rlim_cur = 100000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        copyFiles(f.app);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The limit and the handler go back before the checks, so a failing check cannot leave
        // them in force for later tests.
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"Unable to write destination-file"});
        EXPECT_EQ(std::filesystem::exists(out + "/a.wav"), before.has_value());
        // In the round without an old file both sides are empty strings; the existence check above
        // tells a missing file from an empty one.
        EXPECT_EQ(readAll(out + "/a.wav"), before.value_or(""));
        EXPECT_EQ(readAll(out + "/b.wav"), "small");
        // Counts everything left in the folder: b.wav alone, or b.wav and the old a.wav. Leftovers
        // of the broken copy would raise the number.
        EXPECT_EQ(namesIn(out).size(), before ? 2u : 1u) << "a temporary file stayed";
    }
}

// A scan catalogues named pipes and folders under sound names; none of them is a
// file to copy, and nothing in the destination is touched for them.
TEST(CopyFiles, ASourceThatIsNoPlainFileIsRefusedBeforeTheDestinationIsTouched) {
    for (const char* kind : {"pipe", "folder"}) {
        FilesFixture f;
        const std::string source = f.dir.file("src/loop.aif");
        f.dir.mkdir("src");
        // Comparing with a std::string compares the characters; two const char pointers would be
        // compared by address.
        if (kind == std::string("pipe"))
            test::makeFifo(source);
        else
            f.dir.mkdir("src/loop.aif");
        f.addEntry("loop.aif", f.dir.file("src"));
        f.selectNamed("loop.aif");
        const std::string out = f.dir.mkdir("out");
        // The destination already holds a file of the same name, so opening or replacing the
        // target before looking at the source would show as lost content.
        f.dir.write("out/loop.aif", "keep me");
        f.destination(out);
        // Had the copy waited for a writer, this one would send it bytes.
        test::FifoPartner writer(source, test::FifoPartner::Writer);
        copyFiles(f.app);
        EXPECT_EQ(f.dialogs.messages,
                  std::vector<std::string>{"Kann Source-File nicht öffnen: " + source})
            << kind;
        EXPECT_EQ(readAll(out + "/loop.aif"), "keep me") << kind;
        // The untouched file must also be alone, so no partial copy may lie beside it.
        EXPECT_EQ(namesIn(out), std::vector<std::string>{"loop.aif"}) << kind;
    }
}

TEST(CopyFiles, ATargetNameThatIsAFolderPipeOrDeviceIsRefused) {
    // make creates the obstacle at the target path and reports whether that worked; type is the
    // file type that must still be there after the refused copy.
    struct Case {
        const char* kind;
        std::function<bool(const std::string&)> make;
        mode_t type;
    } cases[] = {
        {"folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, S_IFDIR},
        {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, S_IFIFO},
        {"device",
         [](const std::string& p) {
             // Creating a device node usually needs privileges, so this call may fail for an
             // ordinary user; the loop below allows for that.
             return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         S_IFCHR},
    };
    for (const Case& c : cases) {
        FilesFixture f;
        f.addFile("src/a.wav", "sound");
        f.selectNamed("a.wav");
        const std::string out = f.dir.mkdir("out");
        const std::string target = out + "/a.wav";
        // A failure is accepted for the device kind alone, which is then skipped. For a folder or
        // a pipe it is a test failure, since otherwise the case would pass without having tested
        // anything.
        if (!c.make(target)) {
            // A container may forbid device nodes; the other kinds must work.
            EXPECT_EQ(c.type, S_IFCHR) << "cannot make a " << c.kind;
            continue;
        }
        f.destination(out);
        // Had the copy waited for a reader, this one would take its bytes.
        std::unique_ptr<test::FifoPartner> reader;
        // The reader is made for the pipe alone and before the copy starts. Opening a pipe for
        // writing normally blocks until a reader appears, so a copy that did open it would hang
        // the test without this partner.
        if (c.type == S_IFIFO)
            reader = std::make_unique<test::FifoPartner>(target, test::FifoPartner::Reader);
        copyFiles(f.app);
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"Unable to open destination-file"})
            << c.kind;
        struct stat st {};
        // lstat looks at the name itself, so a target that had been swapped for a link or a plain
        // file would be seen as a changed type.
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.kind;
        EXPECT_EQ(namesIn(out).size(), 1u) << c.kind;
    }
}

// A link under the target's name is replaced by the copy: nothing outside the
// chosen folder is written, also where the link points nowhere yet.
TEST(CopyFiles, ALinkAtTheTargetNameIsReplacedNotFollowed) {
    for (const bool dangling : {false, true}) {
        FilesFixture f;
        f.addFile("src/a.wav", "sound");
        f.selectNamed("a.wav");
        const std::string out = f.dir.mkdir("out");
        // The link leads out of the chosen folder. In one round the file it names exists and must
        // keep its content; in the other it is missing and must not be created through the link.
        const std::string outside = f.dir.file("elsewhere/victim.wav");
        // Even in the dangling round the folder exists, so a copy that followed the link could
        // create the file and be caught.
        if (dangling)
            f.dir.mkdir("elsewhere");
        else
            f.dir.write("elsewhere/victim.wav", "precious");
        std::filesystem::create_symlink(outside, out + "/a.wav");
        f.destination(out);
        copyFiles(f.app);
        EXPECT_TRUE(f.dialogs.messages.empty());
        // is_symlink checks the name without following it. Reading a.wav alone could not tell a
        // replaced link from one that was written through.
        EXPECT_FALSE(std::filesystem::is_symlink(out + "/a.wav"));
        EXPECT_EQ(readAll(out + "/a.wav"), "sound");
        EXPECT_EQ(readAll(outside), dangling ? "" : "precious");
        EXPECT_EQ(std::filesystem::exists(outside), !dangling);
    }
}

// Between two file systems (a USB stick, a second disk) the kernel cannot copy and
// the copy goes through the buffer: a file larger than it, and not a multiple of it,
// must arrive whole. /dev/shm is a memory file system on every Linux system.
TEST(CopyFiles, BetweenTwoFileSystemsTheWholeFileArrives) {
    FilesFixture f;
    const std::string out = f.dir.mkdir("out");
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    if (!std::filesystem::is_directory(shm, error))
        GTEST_SKIP() << "no /dev/shm here";
    // The source lies in /dev/shm and the destination in the usual temporary folder. The device
    // numbers compared below decide whether these really are two file systems; if not, the test is
    // skipped, as it would prove nothing about this path.
    TempDir other(shm.string());
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(other.path().c_str(), &a), 0);
    ASSERT_EQ(::stat(out.c_str(), &b), 0);
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system as " << out;
    // 5 << 19 is 2621440 bytes, and the extra 17 leave a short last piece for any buffer size that
    // is a power of two above 16.
    std::string content((std::size_t{5} << 19) + 17, '\0'); // 2.5 MiB + 17 bytes
    // A fixed start value gives the same content on each run. The unsigned arithmetic wraps at 32
    // bits, and the top byte of each step is used, so a lost, repeated or swapped block changes
    // the result where a constant fill would hide it.
    std::uint32_t x = 12345;
    for (char& c : content)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const std::string source = other.write("big.wav", content);
    f.addEntry("big.wav", other.path());
    f.addFile("small.wav", "s");
    f.selectNamed("big.wav");
    f.selectNamed("small.wav");
    f.destination(out);
    copyFiles(f.app);
    EXPECT_TRUE(f.dialogs.messages.empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readAll(out + "/big.wav") == content);
    EXPECT_EQ(readAll(out + "/small.wav"), "s");
    // The source must keep its full size; a copy across file systems is not a move.
    EXPECT_EQ(readAll(source).size(), content.size());
}

TEST(CopyFiles, ASourceThatCannotBeOpenedLeavesTheTargetAsItWas) {
    // With a target present, its content must survive. Without one, no empty file may appear,
    // which would happen if the target were opened before the source.
    for (bool targetExists : {true, false}) {
        FilesFixture f;
        f.addEntry("gone.wav", f.dir.file("src"));
        const std::string out = f.dir.mkdir("out");
        if (targetExists)
            f.dir.write("out/gone.wav", "keep me");
        f.selectNamed("gone.wav");
        f.destination(out);
        copyFiles(f.app);
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"Kann Source-File nicht öffnen: " +
                                                               f.dir.file("src/gone.wav")});
        EXPECT_EQ(std::filesystem::exists(out + "/gone.wav"), targetExists);
        if (targetExists) {
            EXPECT_EQ(readAll(out + "/gone.wav"), "keep me");
        }
        // Counts the folder's entries whatever their names, so a leftover temporary file is
        // noticed too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out),
                                std::filesystem::directory_iterator()),
                  targetExists ? 1 : 0);
    }
}

TEST(DeleteFiles, DeletesFilesEntriesAndRowsOrReports) {
    FilesFixture f;
    f.addFile("one/same.wav", "1");
    f.addFile("two/same.wav", "2");
    f.addFile("keep.wav", "k");
    f.addEntry("missing.wav", f.dir.path());
    // The folder argument is needed because both same.wav rows share a name; just the one in
    // folder two may lose its file, entry and row.
    f.selectNamed("same.wav", f.dir.file("two"));
    f.selectNamed("missing.wav");
    deleteFiles(f.app);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"This file cannot be deleted."});
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("two/same.wav")));
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("one/same.wav")));
    // missing.wav keeps its row because its file could not be deleted. The remaining same.wav is
    // checked by its path on the next line, since the name alone cannot tell which of the two
    // survived.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"keep.wav", "missing.wav", "same.wav"}));
    EXPECT_EQ(f.app.rows().at(2).path(), std::string_view(f.dir.file("one")));
    EXPECT_EQ(f.status.entryCounter, "3");
}

// A Name from an edited catalogue file can hold a path; it names no file of the
// row's folder, and nothing outside that folder is deleted.
TEST(DeleteFiles, ANameThatIsNoPlainNameHasNoFile) {
    // The first two names lead to files that exist when joined to folder sub, so the refusal
    // cannot come from a missing file. The two dot names stand for folders.
    for (const char* name : {"../victim.wav", "inner/victim.wav", ".", ".."}) {
        FilesFixture f;
        f.dir.write("victim.wav", "v");
        f.dir.write("sub/inner/victim.wav", "v");
        f.addEntry(name, f.dir.file("sub"));
        f.selectNamed(name);
        deleteFiles(f.app);
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"This file cannot be deleted."})
            << name;
        EXPECT_TRUE(std::filesystem::exists(f.dir.file("victim.wav"))) << name;
        EXPECT_TRUE(std::filesystem::exists(f.dir.file("sub/inner/victim.wav"))) << name;
        EXPECT_EQ(f.names(), std::vector<std::string>{name});
        EXPECT_EQ(f.app.catalogue.count(), 1);
    }
}

TEST(DeleteFiles, ARowWithoutAnEntryLosesItsRowButNoFile) {
    FilesFixture f;
    f.dir.write("orphan.wav", "o");
    // The row names a file that really exists, but the catalogue holds no entry for it. The
    // command takes such a row off the list without a message and must not touch the file.
    f.app.rows().add(
        makeRow(record("orphan.wav", f.dir.path()), f.app.settings, KilobyteRounding::Truncated));
    f.selectNamed("orphan.wav");
    deleteFiles(f.app);
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(f.app.rows().count(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("orphan.wav")));
}

// Two CDs catalogued from the same drive letter: the row's Medium picks its entry.
TEST(DeleteFiles, TheRowsEntryIsFoundByItsMediumToo) {
    FilesFixture f;
    f.addFile("same.wav", "x", "HDD");
    // Both entries name the same file on disk and differ in their medium alone. Selecting the
    // second row proves that the search does not stop at the first entry with the right name and
    // folder.
    f.addEntry("same.wav", f.dir.path(), "Vol 2");
    for (int i = 0; i < f.app.rows().count(); ++i)
        if (f.app.rows().at(i).medium() == std::string_view("Vol 2"))
            f.rowList.select(i);
    deleteFiles(f.app);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("same.wav")));
    ASSERT_EQ(f.app.catalogue.count(), 1);
    // The HDD entry stays although its file is now gone: deleting through one row removes that
    // row's own entry and no other.
    EXPECT_EQ(f.app.catalogue.begin()->medium, std::string_view("HDD"));
    ASSERT_EQ(f.app.rows().count(), 1);
    EXPECT_EQ(f.app.rows().at(0).medium(), std::string_view("HDD"));
}

TEST(DeleteReferences, RemovesTheSelectedRowsAndTheirEntriesOnly) {
    FilesFixture f;
    for (int i = 0; i < 10; ++i)
        f.addFile("f" + std::to_string(i) + ".wav", "x");
    f.addEntry("cd.wav", "/cd", "CD One");
    f.addEntry("cd.wav", "/cd", "CD Two");
    f.app.rows().count();
    // Rows that are not neighbours, so removing one shifts others that are still to be handled. A
    // loop that ignored this would take away the wrong entries.
    for (int row : {2, 5, 7})
        f.rowList.select(row);
    for (int i = 0; i < f.app.rows().count(); ++i)
        if (f.app.rows().at(i).medium() == std::string_view("CD Two"))
            f.rowList.select(i);
    deleteReferences(f.app);
    // Ten files and two CD entries make twelve; rows 2, 5 and 7 and the CD Two row are removed,
    // which leaves eight.
    EXPECT_EQ(f.app.catalogue.count(), 8);
    EXPECT_EQ(f.status.entryCounter, "8");
    // Removing a reference changes the catalogue and the rows but leaves files on disk.
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("f2.wav")));
    std::vector<std::string> media;
    for (const SampleRecord& entry : f.app.catalogue)
        media.push_back(entry.medium.str());
    EXPECT_EQ(std::count(media.begin(), media.end(), "CD One"), 1);
    EXPECT_EQ(std::count(media.begin(), media.end(), "CD Two"), 0);

    FilesFixture orphan;
    orphan.app.rows().add(
        makeRow(record("orphan.wav"), orphan.app.settings, KilobyteRounding::Truncated));
    orphan.selectNamed("orphan.wav");
    deleteReferences(orphan.app);
    EXPECT_EQ(orphan.app.rows().count(), 0);

    // An entry without a row, and so nothing to select: the message appears, the entry stays, and
    // the counter shows the one entry.
    Fixture none;
    none.app.catalogue.addTail(record("a.wav"));
    deleteReferences(none.app);
    EXPECT_EQ(none.dialogs.messages, std::vector<std::string>{"No file(s) selected"});
    EXPECT_EQ(none.status.entryCounter, "1");
}

TEST(ChangeDescription, EachSelectedRowGetsItsOwnDialogBottomFirst) {
    FilesFixture f;
    f.addEntry("a.wav", "/one");
    f.addEntry("a.wav", "/two");
    f.addEntry("b.wav", "/one");
    // This row has no catalogue entry. The command opens no dialog for it, uses up no answer and
    // writes "Error" in its description cell.
    f.app.rows().add(
        makeRow(record("c.wav", "/nowhere"), f.app.settings, KilobyteRounding::Truncated));
    for (int i = 0; i < 4; ++i)
        f.rowList.select(i);
    // The answers go to the rows with entries from the bottom up: text for b.wav, a cancel for
    // a.wav in /one, and an empty text for a.wav in /two. An empty text is an answer and differs
    // from nullopt.
    f.dialogs.descriptionAnswers = {std::string("Drum loop, punchy"), std::nullopt,
                                    std::string("")};
    changeDescription(f.app);
    // Rows: a.wav(/two), a.wav(/one), b.wav, c.wav; visited from the last.
    EXPECT_EQ(f.dialogs.descriptionsAsked.size(), 3u);
    EXPECT_EQ(cellText(f.app.rows().at(3), DescriptionColumn), "Error");
    EXPECT_EQ(cellText(f.app.rows().at(2), DescriptionColumn), "Drum loop, punchy");
    EXPECT_EQ(f.app.catalogue.at(f.app.catalogue.findEntry("b.wav", "/one", "HDD")).description,
              std::string_view("Drum loop, punchy"));
    EXPECT_EQ(f.app.catalogue.at(f.app.catalogue.findEntry("a.wav", "/one", "HDD")).description,
              std::string_view(""));
    // Four rows but three entries: the counter follows the catalogue, not the list.
    EXPECT_EQ(f.status.entryCounter, "3");

    // The comma survives Save and Open.
    const std::string path = f.dir.file("c.kvd");
    f.dialogs.toSave.push_back(path);
    saveDatabaseAs(f.app);
    f.dialogs.toOpen.push_back(path);
    openDatabase(f.app);
    // After reopening, the rows come from the file: two a.wav rows and then b.wav at number 2.
    EXPECT_EQ(cellText(f.app.rows().at(2), DescriptionColumn), "Drum loop, punchy");
}

// The dialog opens with what the row shows, which can differ from its entry.
TEST(ChangeDescription, TheDialogOpensWithTheRowsDescriptionCell) {
    FilesFixture f;
    SampleRecord entry = record("a.wav", "/one");
    entry.description = "the entry's text";
    addRowOfEntry(f.app, f.app.catalogue.addTail(entry), KilobyteRounding::Truncated);
    // Changes the cell alone, so that the row and its entry disagree and the recorded question
    // shows which of the two was used.
    f.app.rows().setDescription(0, SharedText("the row's text"));
    f.selectNamed("a.wav");
    changeDescription(f.app);
    EXPECT_EQ(f.dialogs.descriptionsAsked, std::vector<std::string>{"the row's text"});
}

// XDG_DATA_HOME, where the home trash lies, for the life of the object.
struct DataHome {
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // text that getenv returned.
    explicit DataHome(const std::string& folder) : before(std::getenv("XDG_DATA_HOME")) {
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome() {
        if (before)
            ::setenv("XDG_DATA_HOME", before->c_str(), 1);
    }
    std::optional<std::string> before;
};

// Delete file asks once for the selection, naming the first few files; Delete
// moves them to the trash (with the note a file manager needs to put them back),
// Cancel leaves everything as it was.
TEST(DeleteFiles, AsksOnceAndMovesTheFilesToTheTrash) {
    // The answer is the index of the button: 0 is Delete and 1 is Cancel. Each round builds its
    // own fixture, so the second starts with all files in place.
    for (const std::size_t answer : {0u, 1u}) {
        FilesFixture f;
        // The trash folder lies in the same temporary tree as the files, so they can be moved to
        // it and the user's real trash stays out of the test.
        const DataHome home(f.dir.file("share"));
        for (const char* name : {"a.wav", "b.AIFF", "c.wave", "d.aif"})
            f.addFile(std::string("src/") + name, name);
        // A folder with ".." in it is found through the file system.
        f.dir.mkdir("src/sub");
        f.addEntry("e.wav", f.dir.file("src/sub/.."));
        f.dir.write("src/e.wav", "e");
        for (int i = 0; i < 5; ++i)
            f.rowList.select(i);
        f.dialogs.questionAnswers = {answer};
        deleteFiles(f.app);
        const std::string src = f.dir.file("src");
        ASSERT_EQ(f.dialogs.questions.size(), 1u);
        // The list follows the working order from the last row and stops after three names with
        // "...", while the count gives all five. The path of e.wav appears resolved, without the
        // "sub/.." of its entry.
        EXPECT_EQ(f.dialogs.questions[0], "Delete 5 files from the disk?\n\n" + src + "/e.wav\n" +
                                              src + "/d.aif\n" + src + "/c.wave\n...");
        EXPECT_EQ(f.dialogs.questionButtons[0], (std::vector<std::string>{"Delete", "Cancel"}));
        EXPECT_TRUE(f.dialogs.messages.empty());
        if (answer == 1) {
            EXPECT_EQ(f.app.catalogue.count(), 5);
            // Five files and the folder sub are still there after Cancel.
            EXPECT_EQ(namesIn(src).size(), 6u);
            continue;
        }
        EXPECT_EQ(f.app.catalogue.count(), 0);
        EXPECT_EQ(namesIn(src), std::vector<std::string>{"sub"});
        const std::string trash = f.dir.file("share/Trash");
        EXPECT_EQ(namesIn(trash + "/files"),
                  (std::vector<std::string>{"a.wav", "b.AIFF", "c.wave", "d.aif", "e.wav"}));
        EXPECT_EQ(readAll(trash + "/files/b.AIFF"), "b.AIFF");
        const std::string info = readAll(trash + "/info/e.wav.trashinfo");
        // The note must hold the original full path. The date is compared just up to its century
        // digits, since the rest depends on when the test runs.
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + src + "/e.wav\nDeletionDate=20"))
            << info;
    }
}

// Only sound files of the kinds the scans find are deleted, the compressed kinds
// included, letter case ignored; a second file of a name that the trash holds
// already gets a name of its own there.
TEST(DeleteFiles, OnlySoundFilesOfTheKindsTheScansFindAreDeleted) {
    struct Case {
        const char* name;
        bool deleted;
    };
    // Twelve names are deleted and ten refused. Among the refused are near misses: a known ending
    // that is not last (song.wav.txt), one without its dot (mwav), one cut short (n.mp) and one
    // with an extra letter (q.oggx).
    const Case cases[] = {
        {"a.wav", true},       {"b.WAVE", true},  {"c.aif", true},         {"d.AIFF", true},
        {"e.aifc", true},      {"f.flac", true},  {"g.OGG", true},         {"h.oga", true},
        {"i.Opus", true},      {"j.mp3", true},   {"one/y.wav", true},     {"two/y.wav", true},
        {"notes.txt", false},  {"noext", false},  {"song.wav.txt", false}, {"k.m4a", false},
        {"l.flac.bak", false}, {"mwav", false},   {"n.mp", false},         {"o.opu", false},
        {"p.aifc2", false},    {"q.oggx", false},
    };
    FilesFixture f;
    const DataHome home(f.dir.file("share"));
    for (const Case& c : cases)
        f.addFile(c.name, "k");
    for (std::size_t i = 0; i < std::size(cases); ++i)
        f.rowList.select(static_cast<int>(i));
    deleteFiles(f.app);
    std::vector<std::string> kept, trashed;
    for (const Case& c : cases) {
        // Rows and trash hold file names without folders, so one/y.wav and two/y.wav both count as
        // y.wav here.
        const std::string name = std::filesystem::path(c.name).filename().string();
        (c.deleted ? trashed : kept).push_back(name);
        EXPECT_EQ(std::filesystem::exists(f.dir.file(c.name)), !c.deleted) << c.name;
    }
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    // The question counts just the files that can be deleted, so refused rows must be sorted out
    // before it is asked.
    EXPECT_TRUE(f.dialogs.questions[0].starts_with("Delete " + std::to_string(trashed.size()) +
                                                   " files from the disk?"))
        << f.dialogs.questions[0];
    EXPECT_EQ(f.dialogs.messages,
              std::vector<std::string>(kept.size(), "This file cannot be deleted."));
    std::vector<std::string> rows = f.names();
    std::sort(rows.begin(), rows.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(rows, kept);
    // The last deleted case is two/y.wav, and the trash must hold both y.wav files. One keeps its
    // name and the other gets ".2" added. This has to come before the sort, while back() still is
    // that case.
    trashed.back() = "y.wav.2";
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(namesIn(f.dir.file("share/Trash/files")), trashed);
}

// A row whose name is a folder, a named pipe or a link to a folder (a folder called
// "kit.wav") is refused, and nothing is moved to the trash for it; a link to a sound
// file goes itself, and the file it leads to stays.
TEST(DeleteFiles, OnlyPlainFilesAreDeleted) {
    FilesFixture f;
    const DataHome home(f.dir.file("share"));
    // Writing a file below kit.wav makes kit.wav a folder whose name ends like a sound file; the
    // file inside shows later that the folder was left whole.
    f.dir.write("s/kit.wav/kick.wav", "k");
    test::makeFifo(f.dir.file("s/pipe.wav"));
    f.dir.write("elsewhere/real.wav", "r");
    std::filesystem::create_symlink(f.dir.file("elsewhere/real.wav"), f.dir.file("s/link.wav"));
    std::filesystem::create_symlink(f.dir.file("s/kit.wav"), f.dir.file("s/folder.wav"));
    for (const char* name : {"kit.wav", "pipe.wav", "link.wav", "folder.wav"})
        f.addEntry(name, f.dir.file("s"));
    for (int i = 0; i < 4; ++i)
        f.rowList.select(i);
    deleteFiles(f.app);
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    // Of the four selected rows link.wav alone passes, so the question speaks of one file and the
    // other three give a message each.
    EXPECT_TRUE(f.dialogs.questions[0].starts_with("Delete 1 file from the disk?"))
        << f.dialogs.questions[0];
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>(3, "This file cannot be deleted."));
    EXPECT_EQ(namesIn(f.dir.file("s")),
              (std::vector<std::string>{"folder.wav", "kit.wav", "pipe.wav"}));
    EXPECT_EQ(namesIn(f.dir.file("s/kit.wav")), std::vector<std::string>{"kick.wav"});
    // The trash holds the link under its own name, and real.wav keeps its content because the move
    // acts on the link and not on what it leads to.
    EXPECT_EQ(namesIn(f.dir.file("share/Trash/files")), std::vector<std::string>{"link.wav"});
    EXPECT_EQ(readAll(f.dir.file("elsewhere/real.wav")), "r");
}

// Where the file's file system has no trash, the question says that the files go
// for good, and Delete deletes them.
TEST(DeleteFiles, WithoutATrashTheQuestionSaysPermanently) {
    FilesFixture f;
    struct stat here {
    }, shm{};
    // The case needs the files and the data folder on different file systems, so that the home
    // trash cannot take the file by a plain move. Where both share a device number, the test is
    // skipped.
    if (::stat(f.dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const TempDir elsewhere("/dev/shm");
    const DataHome home(elsewhere.path());
    f.addFile("a.wav", "a");
    f.rowList.select(0);
    deleteFiles(f.app);
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_EQ(f.dialogs.questions[0],
              "Delete 1 file from the disk permanently?\n\n" + f.dir.file("a.wav"));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("a.wav")));
    EXPECT_EQ(f.app.catalogue.count(), 0);
    // The data folder stays empty, so no Trash folder was created on the other file system and the
    // file was not copied there.
    EXPECT_TRUE(namesIn(elsewhere.path()).empty());
}

// A folder or name with a NUL byte (raw, or %00 in an escaped catalogue) would be
// cut short by the system and name another file; a folder that is empty or not
// absolute would name a file of the working folder. Delete file and Copy file
// touch none of them.
TEST(RowCommands, FoldersThatNameNoFileAreRefused) {
    struct Case {
        const char* what;
        std::string folder; // "@" stands for the test's folder
        std::string name;
    };
    // The explicit lengths keep the bytes after the first NUL; a string built from the pointer
    // alone would end there. Cut at that NUL, the first case would turn the path for s.wav into
    // the path of victim.wav, a file that exists.
    const Case cases[] = {
        {"a NUL in the folder", std::string("@/victim.wav\0", 14), "s.wav"},
        {"a NUL in the name", "@", std::string("victim.wav\0.x", 14)},
        {"an empty folder", "", "victim.wav"},
        {"a relative folder", "here", "victim.wav"},
        {"a relative folder, dot", ".", "victim.wav"},
    };
    for (const Case& c : cases) {
        FilesFixture f;
        f.dir.write("victim.wav", "v");
        f.dir.write("here/victim.wav", "v");
        std::string folder = c.folder;
        if (folder.starts_with("@"))
            folder.replace(0, 1, f.dir.path());
        f.addEntry(c.name, folder);
        const std::string out = f.dir.mkdir("out");
        const std::string before = std::filesystem::current_path();
        // Entering the test's folder makes the empty and relative cases dangerous: "here", "." and
        // an empty folder would then lead to real victim.wav files if they were resolved against
        // the working folder.
        std::filesystem::current_path(f.dir.path());
        f.rowList.select(0);
        f.destination(out);
        copyFiles(f.app);
        deleteFiles(f.app);
        // Goes back before the first ASSERT, which would leave the test at once, and before the
        // fixture removes the folder.
        std::filesystem::current_path(before);
        // One message from the copy and one from the delete. Just the second text is compared,
        // because the two commands word their refusals differently.
        ASSERT_EQ(f.dialogs.messages.size(), 2u) << c.what;
        EXPECT_EQ(f.dialogs.messages[1], "This file cannot be deleted.") << c.what;
        EXPECT_TRUE(namesIn(out).empty()) << c.what;
        EXPECT_EQ(readAll(f.dir.file("victim.wav")), "v") << c.what;
        EXPECT_EQ(readAll(f.dir.file("here/victim.wav")), "v") << c.what;
        EXPECT_EQ(f.app.catalogue.count(), 1) << c.what;
    }
    // The same row read from an escaped catalogue file.
    FilesFixture f;
    f.dir.write("victim.wav", "v");
    const std::string kvd =
        f.dir.write("nul.kvd", "1 escaped\r\ns.wav," + f.dir.path() +
                                   "/victim.wav%00,1,1,1.01.99,1,1,8,0,,HDD\r\n");
    ASSERT_EQ(openCatalogueFile(f.app, kvd).status, OpenStatus::Opened);
    // "/victim.wav" is 11 characters and the decoded %00 one more, hence 12. This proves that the
    // NUL reached the row; had the reader dropped it, the refusal below would test something else.
    ASSERT_EQ(f.app.rows().at(0).path().size(), f.dir.path().size() + 12);
    f.rowList.select(0);
    deleteFiles(f.app);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"This file cannot be deleted."});
    EXPECT_EQ(readAll(f.dir.file("victim.wav")), "v");
}

// Two entries of one name, folder and medium, told apart only by their
// descriptions: each row command acts on the entry of the row it is given, so that
// the window and the saved file agree afterwards.
TEST(RowCommands, EqualEntriesAreToldApartByTheirRows) {
    enum class Command { DeleteReference, DeleteFile, ChangeDescription };
    struct Case {
        Command command;
        std::vector<std::string> descriptionsLeft; // in catalogue order
    };
    // In each case the second entry, "two", is the one acted on. A search by name, folder and
    // medium would find "one" first and change the wrong entry.
    const Case cases[] = {
        {Command::DeleteReference, {"one"}},
        {Command::DeleteFile, {"one"}},
        {Command::ChangeDescription, {"one", "changed"}},
    };
    for (const Case& c : cases) {
        FilesFixture f;
        f.dir.write("same.wav", "x");
        const std::string path =
            f.dir.write("equal.kvd", "2\r\n"
                                     "same.wav," +
                                         f.dir.path() +
                                         ",1,1,1.01.99,1,1,16,0,one,HDD\r\n"
                                         "same.wav," +
                                         f.dir.path() + ",1,1,1.01.99,1,1,16,0,two,HDD\r\n");
        ASSERT_EQ(openCatalogueFile(f.app, path).status, OpenStatus::Opened);
        ASSERT_EQ(f.app.rows().count(), 2);
        // The row is chosen by its description, as the order of the two rows in the list need not
        // be that of the catalogue.
        for (int i = 0; i < 2; ++i)
            if (f.app.rows().at(i).description() == std::string_view("two"))
                f.rowList.select(i);
        f.dialogs.descriptionAnswers = {std::string("changed")};
        switch (c.command) {
        case Command::DeleteReference:
            deleteReferences(f.app);
            break;
        case Command::DeleteFile:
            deleteFiles(f.app);
            break;
        case Command::ChangeDescription:
            changeDescription(f.app);
            EXPECT_EQ(f.dialogs.descriptionsAsked, std::vector<std::string>{"two"});
            break;
        }
        std::vector<std::string> inCatalogue, inRows;
        for (const SampleRecord& entry : f.app.catalogue)
            inCatalogue.push_back(entry.description.str());
        for (int i = 0; i < f.app.rows().count(); ++i) {
            const Row& row = f.app.rows().at(i);
            // The row must still refer to its entry and not hold a copy of its own; only then is
            // the comparison on the next line with the entry meaningful for what gets saved.
            EXPECT_FALSE(row.ownsCopy()) << row.description().str();
            EXPECT_EQ(row.description().view(), row.entry().description.view());
            inRows.push_back(row.description().str());
        }
        EXPECT_EQ(inCatalogue, c.descriptionsLeft);
        // Both lists are sorted because this check is about which descriptions the rows show, not
        // their order; the order is checked on the catalogue alone.
        std::sort(inRows.begin(), inRows.end());
        std::vector<std::string> expectedRows = c.descriptionsLeft;
        std::sort(expectedRows.begin(), expectedRows.end());
        EXPECT_EQ(inRows, expectedRows);
    }
}

} // namespace
} // namespace kalvendo
