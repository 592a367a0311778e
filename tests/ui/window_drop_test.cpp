#include "core/file_urls.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_dialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <chrono>
#include <thread>

using namespace kalvendo;

// What is dropped on the window from another program: a catalogue opens (asking
// first about changes), folders and sound files are scanned as Scan HD scans them,
// anything else is refused with a word in the message field.
class WindowDropTest : public QObject {
    Q_OBJECT

    struct Window {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w{&dialogs, &media};
        std::string wav = test::wavFile(44100, 2, 16, 400);

        Window() {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        std::vector<std::string> names() {
            std::vector<std::string> out;
            for (int i = 0; i < w.app().rows().count(); ++i)
                out.push_back(w.app().rows().at(i).name().str());
            return out;
        }
        // A saved catalogue of these names in folder "/c".
        std::string catalogue(const std::string& relative, const std::vector<std::string>& names) {
            Catalogue entries;
            for (const std::string& name : names)
                entries.addTail(test::record(name, "/c"));
            const std::string path = dir.file(relative);
            dir.write(relative, "");
            if (!writeCatalogueFile(path, entries))
                qWarning("the catalogue was not written");
            return path;
        }
        // Rows of this window's own catalogue, changed since it was opened.
        void change() {
            SampleRecord r = test::record("own.wav", "/own");
            w.app().catalogue.addTail(r);
            addRow(w.app(), r, KilobyteRounding::Truncated);
            w.app().rows().settle();
            w.app().markCatalogueChanged();
        }
    };

    // Data with the URLs of these lines, as another program's drag offers them.
    static std::unique_ptr<QMimeData> urls(const std::vector<std::string>& lines) {
        auto data = std::make_unique<QMimeData>();
        std::string list;
        for (const std::string& line : lines)
            list += line + "\r\n";
        data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
        return data;
    }
    static std::unique_ptr<QMimeData> files(const std::vector<std::string>& paths) {
        std::vector<std::string> lines;
        for (const std::string& path : paths)
            lines.push_back(fileUrl(path));
        return urls(lines);
    }

    // A drag enters over the list, as the window system hands it to the widget under
    // the pointer; whether the window takes it.
    static bool enter(Window& t, const QMimeData& data,
                      Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QWidget* under = t.w.sampleList->viewport();
        QDragEnterEvent entered(QPoint(20, 20), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &entered);
        if (!entered.isAccepted())
            return false;
        QDragMoveEvent moved(QPoint(30, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&t.w, &moved);
        // The files are copied where a copy is offered, linked where only that is.
        if (moved.isAccepted() &&
            moved.dropAction() != (actions & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction))
            qWarning("the drop takes the files as neither copy nor link");
        return moved.isAccepted();
    }
    // The whole drop: true when the window took it; the events that follow run.
    // The question a drop asks comes once the drop is over for the other program:
    // askedDuringTheDrop tells how often it was asked before the drop event returned.
    static bool drop(Window& t, const QMimeData& data, int* askedDuringTheDrop = nullptr) {
        if (!enter(t, data))
            return false;
        QDropEvent dropped(QPointF(30, 30), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        const int askedBefore = t.dialogs.saveChangesAsked;
        QApplication::sendEvent(&t.w, &dropped);
        if (askedDuringTheDrop != nullptr)
            *askedDuringTheDrop = t.dialogs.saveChangesAsked - askedBefore;
        QCoreApplication::processEvents();
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }

  private slots:
    // What the drag cursor shows and the message field says as a drag comes in.
    void aDragIsTakenOrRefusedByWhatItHolds() {
        const QString alone = QStringLiteral("A database is opened only when dropped alone");
        const QString only = QStringLiteral("Only .kvd files, folders and sound files are taken");
        const QString compressed = QStringLiteral("FLAC, Ogg, MP3: turn them on in Options first");
        struct Case {
            const char* what;
            std::vector<std::string> items; // below the test folder, or whole URLs
            bool compressedFiles;
            bool taken;
            QString message;
        };
        const Case cases[] = {
            {"a catalogue", {"one.kvd"}, false, true, {}},
            {"a catalogue with upper-case extension", {"UP.KVD"}, false, true, {}},
            {"a catalogue and a picture",
             {"one.kvd", "p.png"},
             false,
             true,
             QStringLiteral("1 item(s) left out: not .kvd, folder or sound file")},
            {"two catalogues", {"one.kvd", "two.kvd"}, false, false, alone},
            {"a catalogue and a folder", {"one.kvd", "f"}, false, false, alone},
            {"a folder", {"f"}, false, true, {}},
            {"sound files", {"f/a.wav", "f/b.aif"}, false, true, {}},
            {"a mix with a text and a missing file",
             {"f", "f/a.wav", "t.txt", "gone.wav"},
             false,
             true,
             QStringLiteral("2 item(s) left out: not .kvd, folder or sound file")},
            {"a text file", {"t.txt"}, false, false, only},
            {"a web page and another machine's file",
             {"https://example.org/a.wav", "file://elsewhere/srv/a.wav"},
             false,
             false,
             only},
            {"an MP3 file while compressed files are left out",
             {"m.mp3"},
             false,
             false,
             compressed},
            {"an MP3 file while they are looked for", {"m.mp3"}, true, true, {}},
            {"a localhost URL", {"file://localhost/DIR/f/a.wav"}, false, true, {}},
        };
        for (const Case& c : cases) {
            Window t;
            for (const char* name : {"one.kvd", "two.kvd", "UP.KVD"})
                t.catalogue(name, {"x.wav"});
            for (const char* name : {"f/a.wav", "f/b.aif", "m.mp3"})
                t.dir.write(name, t.wav);
            t.dir.write("t.txt", "text");
            t.dir.write("p.png", "png");
            t.w.app().settings.compressedFiles = c.compressedFiles;
            std::vector<std::string> lines;
            for (std::string item : c.items) {
                if (const auto at = item.find("/DIR/"); at != std::string::npos)
                    item.replace(at, 5, t.dir.path() + "/");
                lines.push_back(item.find("://") != std::string::npos ? item
                                                                      : fileUrl(t.dir.file(item)));
            }
            t.w.messageField->setText(QStringLiteral("before"));
            QCOMPARE_EQ(enter(t, *urls(lines)), c.taken);
            QCOMPARE(t.w.messageField->text(),
                     c.message.isEmpty() ? QStringLiteral("before") : c.message);
            Q_UNUSED(c.what);
        }
    }

    void aDragWithoutUrlsOrAMoveOnlyDragIsRefused() {
        Window t;
        t.dir.write("a.wav", t.wav);
        QMimeData text;
        text.setText(QStringLiteral("some words"));
        QVERIFY(!enter(t, text));
        QCOMPARE(t.w.messageField->text(),
                 QStringLiteral("Only .kvd files, folders and sound files are taken"));
        QCOMPARE(t.w.messageField->cursorPosition(), 0);
        // Only a move is offered: the files are never moved.
        QVERIFY(!enter(t, *files({t.dir.file("a.wav")}), Qt::MoveAction));
        QVERIFY(enter(t, *files({t.dir.file("a.wav")}), Qt::LinkAction | Qt::CopyAction));
        QVERIFY(enter(t, *files({t.dir.file("a.wav")}), Qt::LinkAction | Qt::MoveAction));
    }

    // A dropped catalogue opens as Open database opens it; a changed catalogue asks
    // first, and Cancel leaves everything as it was.
    void aDroppedCatalogueOpensAfterTheQuestion() {
        Window t;
        const std::string path = t.catalogue("drums.kvd", {"kick.wav", "snare.wav"});
        QVERIFY(drop(t, *files({path})));
        QCOMPARE(t.dialogs.saveChangesAsked, 0);
        QCOMPARE(t.names(), (std::vector<std::string>{"kick.wav", "snare.wav"}));
        QCOMPARE(t.w.app().currentCataloguePath, path);
        QCOMPARE(t.w.windowTitle(), QStringLiteral("Kalvendo 1.0 - drums.kvd"));

        const std::string other = t.catalogue("hats.kvd", {"hat.wav"});
        t.change();
        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Cancel};
        int askedDuringTheDrop = -1;
        QVERIFY(drop(t, *files({other}), &askedDuringTheDrop));
        QCOMPARE(askedDuringTheDrop, 0);
        QCOMPARE(t.dialogs.saveChangesAsked, 1);
        QCOMPARE(t.names(), (std::vector<std::string>{"kick.wav", "own.wav", "snare.wav"}));
        QCOMPARE(t.w.windowTitle(), QStringLiteral("Kalvendo 1.0 - drums.kvd *"));

        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
        QVERIFY(drop(t, *files({other})));
        QCOMPARE(t.dialogs.saveChangesAsked, 2);
        QCOMPARE(t.names(), std::vector<std::string>{"hat.wav"});
        QCOMPARE(t.w.windowTitle(), QStringLiteral("Kalvendo 1.0 - hats.kvd"));

        // Save writes the changes to the catalogue's own file before the other opens.
        t.change();
        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Save};
        QVERIFY(drop(t, *files({path})));
        QCOMPARE(t.dialogs.saveChangesAsked, 3);
        QCOMPARE(t.names(), (std::vector<std::string>{"kick.wav", "snare.wav"}));
        QVERIFY(test::readAll(other).find("own.wav") != std::string::npos);
        QCOMPARE(t.w.recentCatalogues().front(), path);
    }

    // Dropped folders are scanned as Scan HD scans them, below them as the Options
    // say; dropped sound files alone, once each.
    void droppedFoldersAndFilesAreScannedAsScanHdScansThem() {
        for (bool below : {true, false}) {
            Window t;
            t.w.app().settings.scanSubdirectories = below;
            t.dir.write("f/a.wav", t.wav);
            t.dir.write("f/sub/b.wav", t.wav);
            t.dir.write("g/c.wav", t.wav);
            t.dir.write("g/d.aif", test::aiffFile(1, 1000, 16, 44100));
            t.dir.write("g/e.wav", t.wav);
            QVERIFY(drop(t, *files({t.dir.file("f") + "/"})));
            t.w.scanRunner()->waitUntilEnded();
            QCOMPARE(t.names(), below ? (std::vector<std::string>{"a.wav", "b.wav"})
                                      : std::vector<std::string>{"a.wav"});
            QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
            QCOMPARE(t.w.windowTitle(), QStringLiteral("Kalvendo 1.0 *"));

            // Files: only those, once, with a folder and a file already catalogued.
            QVERIFY(drop(t, *files({t.dir.file("g/e.wav"), t.dir.file("g/c.wav"),
                                    t.dir.file("f/a.wav"), t.dir.file("g/e.wav")})));
            t.w.scanRunner()->waitUntilEnded();
            QCOMPARE(t.w.app().catalogue.count(), below ? 4 : 3);
            QCOMPARE(t.names(), below
                                    ? (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "e.wav"})
                                    : (std::vector<std::string>{"a.wav", "c.wav", "e.wav"}));
            QCOMPARE(t.w.app().catalogue.begin()->folderPath.str(), t.dir.file("g"));
            QCOMPARE(t.w.app().catalogue.begin()->medium.str(), std::string("HDD"));
            QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
            QCOMPARE(t.w.entryCounter->text(), QString::number(below ? 4 : 3));
            QCOMPARE(t.dialogs.scanPickerShown, 0);
        }
    }

    // A folder or file named with "." or ".." steps or doubled "/" is the one it names:
    // the scan stores it by its plain name and does not take it a second time.
    void pathsWithDotStepsAreTheFoldersTheyName() {
        Window t;
        t.dir.write("f/a.wav", t.wav);
        t.dir.write("f/b.wav", t.wav);
        t.dir.write("x/keep", "k");
        const std::string dir = t.dir.path();
        const std::vector<std::vector<std::string>> drops = {
            {"file://" + dir + "/x/../f/a.wav"},
            {"file://" + dir + "/x/.././f/"},
            {"file://" + dir + "//f//b.wav", "file://" + dir + "/f/."},
            {"file://" + dir + "/x%2F..%2Ff"},
        };
        for (const std::vector<std::string>& lines : drops) {
            QVERIFY(drop(t, *urls(lines)));
            t.w.scanRunner()->waitUntilEnded();
            QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
        }
        QCOMPARE(t.names(), (std::vector<std::string>{"a.wav", "b.wav"}));
        for (const SampleRecord& entry : t.w.app().catalogue)
            QCOMPARE(entry.folderPath.str(), t.dir.file("f"));
    }

    // A folder, a sound file and a text file: the folder and the file are scanned, the
    // text file is left out and the message field said so.
    void aMixedDropScansWhatItCanTake() {
        Window t;
        t.dir.write("f/a.wav", t.wav);
        t.dir.write("g/b.wav", t.wav);
        t.dir.write("g/c.wav", t.wav);
        t.dir.write("g/notes.txt", "x");
        QVERIFY(
            drop(t, *files({t.dir.file("g/notes.txt"), t.dir.file("g/c.wav"), t.dir.file("f")})));
        t.w.scanRunner()->waitUntilEnded();
        QCOMPARE(t.names(), (std::vector<std::string>{"a.wav", "c.wav"}));
        QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
    }

    // While a scan runs, a drop that would change the catalogue waits as the menu's
    // commands do: the user is told, and nothing else happens.
    void aDropDuringAScanIsToldToWait() {
        Window t;
        for (int i = 0; i < 12; ++i)
            t.dir.write("slow/s" + std::to_string(i) + "/k" + std::to_string(i) + ".wav", t.wav);
        t.dir.write("f/a.wav", t.wav);
        const std::string path = t.catalogue("drums.kvd", {"kick.wav"});
        t.w.scanRunner()->setThreads(1);
        t.w.scanRunner()->setFolderHook(
            [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
        // Changed: the drop of a catalogue would ask first, were it not told to wait.
        t.change();
        t.w.scanFolders({t.dir.file("slow")});
        QVERIFY(t.w.scanRunner()->running());
        const std::string wait = "A scan is running: wait until it has ended, or cancel it.";
        for (const std::string& item : {path, t.dir.file("f"), t.dir.file("f/a.wav")}) {
            t.dialogs.messages.clear();
            QVERIFY(drop(t, *files({item})));
            QCOMPARE(t.dialogs.messages, std::vector<std::string>{wait});
            QVERIFY(t.w.scanRunner()->running());
        }
        QCOMPARE(t.dialogs.saveChangesAsked, 0);
        t.w.scanRunner()->waitUntilEnded();
        QCOMPARE(t.w.app().catalogue.count(), 13);
        QVERIFY(t.w.app().currentCataloguePath.empty());
    }
};

QTEST_MAIN(WindowDropTest)
#include "window_drop_test.moc"
