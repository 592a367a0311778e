#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_dialog.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

using namespace kalvendo;

// The window scans in the background: it answers and paints while a slow tree is
// walked, Cancel and Escape stop the scan and keep what it added, the commands that
// would change the catalogue wait, and closing asks and cancels.
class ScanWindowTest : public QObject {
    Q_OBJECT

    // folders folders of six sound files below one root; listing a folder takes ms.
    struct Window {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w{&dialogs, &media};
        std::string root = dir.file("tree");

        explicit Window(int folders = 40,
                        std::chrono::milliseconds ms = std::chrono::milliseconds(40)) {
            const std::string wav = test::wavFile(44100, 2, 16, 400);
            for (int f = 0; f < folders; ++f)
                for (int i = 0; i < 6; ++i)
                    dir.write("tree/g" + std::to_string(f % 4) + "/f" + std::to_string(f) + "/k" +
                                  std::to_string(f) + "_" + std::to_string(i) + ".wav",
                              wav);
            dialogs.scanFolder = ChosenPath{root + "/all sound-files", "all sound-files"};
            w.scanRunner()->setThreads(1);
            w.scanRunner()->setFolderHook(
                [ms](const std::string&) { std::this_thread::sleep_for(ms); });
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        int rows() { return w.sampleList->model()->rowCount(); }
        // Starts a scan and waits until its first rows are shown.
        void scanUntilRowsShow() {
            w.runCommand(command::scanHd);
            QVERIFY(w.scanRunner()->running());
            QTRY_VERIFY_WITH_TIMEOUT(rows() > 0, 10000);
            QVERIFY(w.scanRunner()->running());
        }
    };

    // Processor time of the calling thread, in milliseconds.
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    // entries entries of 200 to a folder below root, whose folders are there and
    // files not, so that a look for sounds to analyse asks for every file. Their
    // names sort before those of the slow tree, whose rows then join the list at its
    // end, which costs the window thread next to nothing.
    static void fill(App* app, Catalogue& catalogue, int entries, const std::string& root) {
        SharedText folder;
        for (int i = 0; i < entries; ++i) {
            if (i % 200 == 0) {
                const std::string path = root + "/folder " + std::to_string(i / 200);
                std::filesystem::create_directories(path);
                folder = SharedText(path);
            }
            SampleRecord r;
            r.fileName = SharedText("a" + std::to_string(i));
            r.folderPath = folder;
            r.medium = SharedText("HDD");
            SampleRecord& entry = catalogue.addTail(r);
            if (app != nullptr)
                addRowOfEntry(*app, entry, KilobyteRounding::Truncated);
        }
    }

    static QString cancelledText(int added) {
        return QStringLiteral("Scan cancelled: %1 files added").arg(added);
    }

  private slots:
    // An event-loop probe: a timer that should fire every 5 ms, and a repaint asked
    // for every 20 ms. Their worst delays while the scan runs bound how long input
    // and paint wait. The target is 50 ms; the bound asserted here is generous, as
    // the machine may be loaded, but far below the seconds that the slow tree takes.
    void theWindowAnswersAndPaintsWhileRowsComeInBatches() {
        Window t;
        QElapsedTimer clock;
        clock.start();
        t.w.runCommand(command::scanHd);
        QVERIFY(t.w.scanRunner()->running());
        QVERIFY(t.w.scanRunner()->progress()->isVisible());
        QVERIFY(t.w.scanRunner()->cancelButton()->isVisible());
        QCOMPARE(t.w.scanRunner()->cancelButton()->text(), QStringLiteral("Cancel"));

        qint64 last = clock.elapsed(), worstGap = 0, paintAskedAt = -1, worstPaint = 0;
        int paints = 0;
        std::vector<int> rowsSeen;
        QTimer probe;
        probe.setInterval(5);
        connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worstGap = std::max(worstGap, now - last);
            last = now;
            if (rowsSeen.empty() || rowsSeen.back() != t.rows())
                rowsSeen.push_back(t.rows());
        });
        struct PaintWatch : QObject {
            std::function<void()> painted;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    painted();
                return false;
            }
        } watch;
        watch.painted = [&] {
            if (paintAskedAt < 0)
                return;
            worstPaint = std::max(worstPaint, clock.elapsed() - paintAskedAt);
            paintAskedAt = -1;
            ++paints;
        };
        t.w.sampleList->viewport()->installEventFilter(&watch);
        QTimer asker;
        asker.setInterval(20);
        connect(&asker, &QTimer::timeout, [&] {
            if (paintAskedAt < 0) {
                paintAskedAt = clock.elapsed();
                t.w.sampleList->viewport()->update();
            }
        });
        probe.start();
        asker.start();
        // Keys reach the list while the scan runs.
        QTRY_VERIFY_WITH_TIMEOUT(t.rows() >= 3, 10000);
        t.w.sampleList->setFocus();
        QTest::keyClick(t.w.sampleList, Qt::Key_Home);
        QTest::keyClick(t.w.sampleList, Qt::Key_Down);
        QCOMPARE(t.w.sampleList->currentIndex().row(), 1);
        QVERIFY(t.w.scanRunner()->running());
        QVERIFY(t.w.scanRunner()->progress()->format().contains(QStringLiteral("files added")));
        t.w.scanRunner()->waitUntilEnded();
        const qint64 scanMs = clock.elapsed();
        probe.stop();
        t.w.sampleList->viewport()->removeEventFilter(&watch);
        qInfo("scan of a slow tree: %lld ms; event loop's worst gap %lld ms; worst paint %lld "
              "ms over %d paints; the rows shown grew in %zu steps",
              scanMs, worstGap, worstPaint, paints, rowsSeen.size());
        QVERIFY2(scanMs > 1000, "the tree was not slow");
        QVERIFY2(worstGap < 500, qPrintable(QString::number(worstGap)));
        QVERIFY2(worstPaint < 500, qPrintable(QString::number(worstPaint)));
        QVERIFY(paints > 10);
        // In batches, not all at the end.
        QVERIFY(rowsSeen.size() > 3);
        QCOMPARE(t.rows(), 240);
        QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
        QCOMPARE(t.w.entryCounter->text(), QStringLiteral("240"));
        QVERIFY(!t.w.scanRunner()->progress()->isVisible());
        QVERIFY(!t.w.scanRunner()->cancelButton()->isVisible());
    }

    // The first scan into a large catalogue asks for its duplicate index, and its end
    // for the sounds to analyse: both are worked out on other threads. Until the
    // scan's first entries are in, the window thread spends less than building the
    // index costs it (processor time, which a loaded machine hardly changes), and
    // the look for sounds to analyse is still going on beside it when the scan ends.
    void theFirstScanIntoALargeCatalogueLeavesItsIndexAndItsLookToOtherThreads() {
        Window t(1, std::chrono::milliseconds(0));
        // Unpainted, the window thread does nothing but the scan's own work.
        t.w.hide();
        constexpr int entries = 1'000'000;
        App& app = t.w.app();
        fill(&app, app.catalogue, entries, t.dir.file("library"));
        app.rows().settle();
        QApplication::processEvents();
        QCOMPARE(t.rows(), entries);
        double indexMs = 0;
        {
            Catalogue twin;
            fill(nullptr, twin, entries, t.dir.file("library"));
            const double before = threadCpuMs();
            QVERIFY(!twin.containsEntry("a1", t.dir.file("library/folder 1")));
            indexMs = threadCpuMs() - before;
        }

        QTest::qWait(300);
        const double before = threadCpuMs();
        t.w.runCommand(command::scanHd);
        QVERIFY(t.w.scanRunner()->running());
        QTRY_VERIFY_WITH_TIMEOUT(app.catalogue.count() > entries, 20000);
        const double untilAddedMs = threadCpuMs() - before;
        t.w.scanRunner()->waitUntilEnded();
        QVERIFY(t.w.analysisRunner()->looking());
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->looking(), 20000);
        qInfo("window thread: %.1f ms until the scan's first entries were in, %.1f ms to the "
              "end of the look for sounds to analyse; the index alone: %.1f ms",
              untilAddedMs, threadCpuMs() - before, indexMs);
        QVERIFY2(untilAddedMs < indexMs, qPrintable(QString::number(untilAddedMs)));
        QCOMPARE(t.rows(), entries + 6);
        QCOMPARE(app.catalogue.count(), entries + 6);
        QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
        QCOMPARE(t.w.entryCounter->text(), QString::number(entries + 6));
        // The scan's duplicate test holds: the same files again add nothing.
        t.w.runCommand(command::scanHd);
        t.w.scanRunner()->waitUntilEnded();
        QCOMPARE(app.catalogue.count(), entries + 6);
        // The six new files are analysed.
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        QCOMPARE(app.facts.size(), std::size_t{6});
    }

    void cancelAndEscapeStopTheScanAtOnceKeepingWhatItAdded_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelAndEscapeStopTheScanAtOnceKeepingWhatItAdded() {
        QFETCH(bool, escape);
        Window t;
        t.scanUntilRowsShow();
        // Cancel stays beside the bar when the window grows.
        t.w.resize(t.w.width() + 300, t.w.height() + 100);
        QTRY_COMPARE(t.w.scanRunner()->cancelButton()->geometry().right(),
                     t.w.progressBar->geometry().right());
        QCOMPARE(t.w.scanRunner()->progress()->geometry().left(),
                 t.w.progressBar->geometry().left());
        QElapsedTimer clock;
        clock.start();
        if (escape) {
            // The window's keys go to the active window.
            t.w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&t.w));
            t.w.sampleList->setFocus();
            QTest::keyClick(t.w.sampleList, Qt::Key_Escape);
        } else {
            QTest::mouseClick(t.w.scanRunner()->cancelButton(), Qt::LeftButton);
        }
        QVERIFY(!t.w.scanRunner()->running());
        QVERIFY(clock.elapsed() < 200);
        const int added = t.w.app().catalogue.count();
        QVERIFY(added > 0 && added < 240);
        QCOMPARE(t.rows(), added);
        QCOMPARE(t.w.messageField->text(), cancelledText(added));
        QCOMPARE(t.w.entryCounter->text(), QString::number(added));
        QVERIFY(!t.w.scanRunner()->cancelButton()->isVisible());
        // Nothing more comes in, and the commands are back.
        QTest::qWait(300);
        QCOMPARE(t.rows(), added);
        QCOMPARE(t.w.app().catalogue.count(), added);
        QVERIFY(t.w.scanHdButton->isEnabled());
        QVERIFY(t.w.menuAction(command::deleteReference)->isEnabled());
        // Escape stops the scan, not the player, and is the list's Stop again after it.
        QCOMPARE(t.media.stops, 0);
    }

    void commandsThatChangeTheCatalogueWaitWhileBrowsingFilteringAndPlayingGoOn() {
        // Long enough for a filter to show its rows while the scan runs.
        Window t(80);
        t.scanUntilRowsShow();
        for (int id : {command::openDatabase, command::newDatabase, command::scanHd,
                       command::scanCd, command::deleteFile, command::deleteReference,
                       command::changeDescription, command::relinkFolder})
            if (QAction* action = t.w.menuAction(id))
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        QVERIFY(!t.w.scanHdButton->isEnabled());
        QVERIFY(!t.w.scanCdButton->isEnabled());
        QVERIFY(t.w.menuAction(command::save)->isEnabled());
        QVERIFY(t.w.menuAction(command::copyFile)->isEnabled());

        // The list's own keys reach a command that waits: it says so and does nothing.
        t.w.sampleList->selectRow(0);
        const int before = t.w.app().catalogue.count();
        t.w.runCommand(command::deleteReference);
        QCOMPARE(
            t.dialogs.messages,
            std::vector<std::string>{"A scan is running: wait until it has ended, or cancel it."});
        QVERIFY(t.w.app().catalogue.count() >= before);
        t.w.scanFolders({t.root});
        QCOMPARE(t.dialogs.messages.size(), std::size_t{2});

        // Playing and filtering go on.
        t.w.runCommand(command::play);
        QCOMPARE(t.media.fileNames.size(), std::size_t{1});
        t.w.filterField->setFocus();
        QTest::keyClicks(t.w.filterField, QStringLiteral("k3_"));
        QTRY_VERIFY_WITH_TIMEOUT(t.w.rowModel().filtered() && t.rows() > 0, 10000);
        QVERIFY(t.w.scanRunner()->running());

        t.w.scanRunner()->waitUntilEnded();
        QVERIFY(t.w.scanHdButton->isEnabled());
        QVERIFY(t.w.menuAction(command::openDatabase)->isEnabled());
        QCOMPARE(t.w.app().catalogue.count(), 480);
        // The filter shows the matching rows, k3_0 to k3_5, whenever they came in.
        QTRY_COMPARE_WITH_TIMEOUT(t.rows(), 6, 10000);
    }

    void closingDuringAScanAsksAndCancels() {
        Window t;
        t.scanUntilRowsShow();
        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Cancel};
        QVERIFY(!t.w.close());
        QCOMPARE(t.dialogs.saveChangesAsked, 1);
        QVERIFY(t.w.scanRunner()->running());
        const int rowsThen = t.rows();
        QTRY_VERIFY_WITH_TIMEOUT(t.rows() > rowsThen, 10000);

        t.dialogs.saveChangesAnswers = {SaveChangesAnswer::Discard};
        QVERIFY(t.w.close());
        QCOMPARE(t.dialogs.saveChangesAsked, 2);
        QVERIFY(!t.w.scanRunner()->running());
        QCOMPARE(t.w.messageField->text(), cancelledText(t.w.app().catalogue.count()));
    }

    // Folders dropped on the window are scanned as Scan HD scans the folder its
    // picker gives, one after another.
    void droppedFoldersAreScannedOneAfterAnother() {
        Window t(8, std::chrono::milliseconds(1));
        t.dir.write("other/x.wav", test::wavFile(44100, 1, 16, 100));
        t.w.scanFolders({t.root + "/g1", t.dir.file("other")});
        t.w.scanRunner()->waitUntilEnded();
        QCOMPARE(t.w.app().catalogue.count(), 2 * 6 + 1);
        QCOMPARE(t.w.app().catalogue.begin()->fileName.str(), std::string("x.wav"));
        QCOMPARE(t.w.app().catalogue.begin()->medium.str(), std::string("HDD"));
        QCOMPARE(t.w.messageField->text(), QStringLiteral("HD-Scan completed"));
        QCOMPARE(t.dialogs.scanPickerShown, 0);
    }
};

QTEST_MAIN(ScanWindowTest)
#include "scan_window_test.moc"
