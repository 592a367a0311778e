#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"
#include "ui/filter_edit.h"
#include "ui/main_dialog.h"
#include "ui/settings_store.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace kalvendo;

// The window analyses the sounds of a catalogue it opens in the background and
// shows the progress with a Cancel beside it.
class AnalysisWindowTest : public QObject {
    Q_OBJECT

    struct Window {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        test::FakeMedia media;
        MainDialog w{&dialogs, &media};
        std::string kvd = dir.file("lib.kvd");

        // A catalogue of count tones of ms milliseconds and one file that is no sound.
        void catalogue(int count, double ms,
                       test::SampleCoding coding = test::SampleCoding::Pcm16) {
            Catalogue entries;
            for (int i = 0; i < count; ++i) {
                test::Tone tone;
                tone.ms = ms;
                tone.startHz = 200 + 10 * i;
                const std::string name = "tone" + std::to_string(i) + ".wav";
                test::WavLayout layout;
                layout.coding = coding;
                dir.write("s/" + name, test::toneWav(tone, layout));
                entries.addTail(test::record(name, dir.file("s")));
            }
            dir.write("s/junk.wav", "RIFF junk that is no sound");
            entries.addTail(test::record("junk.wav", dir.file("s")));
            QVERIFY(writeCatalogueFile(kvd, entries));
        }
        QVariant toolTip(const char* name) {
            QAbstractItemModel* m = w.sampleList->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == QLatin1String(name))
                    return m->index(r, 0).data(Qt::ToolTipRole);
            return QStringLiteral("no such row");
        }
    };

  private slots:
    void openAnalysesInTheBackgroundAndSaveKeepsTheFacts() {
        Window t;
        t.catalogue(3, 500);
        t.w.openCatalogue(t.kvd);
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        QCOMPARE(t.w.app().facts.size(), std::size_t{4});
        QVERIFY(t.toolTip("tone1.wav").toString().contains(QStringLiteral("Loudness: -")));
        QCOMPARE(t.toolTip("junk.wav").toString(),
                 QStringLiteral("The sound could not be decoded."));
        QVERIFY(t.w.analysisRunner()->cancelButton()->isHidden());
        QVERIFY(t.w.analysisRunner()->progress()->isHidden());
        // The window's own bar shows the Open as before.
        QCOMPARE(t.w.progressBar->value(), t.w.progressBar->maximum());

        t.w.runCommand(command::save);
        QVERIFY(std::filesystem::exists(t.kvd + ".facts"));
        // Opened again, nothing is left to analyse: the facts come from the file.
        Window again;
        again.w.openCatalogue(t.kvd);
        QVERIFY(!again.w.analysisRunner()->running());
        QCOMPARE(again.w.app().facts.size(), std::size_t{4});
    }

    void selectsAllButTheFirstOfEachGroupOfTheSameSound() {
        Window t;
        Catalogue entries;
        test::Tone a, b;
        b.startHz = b.endHz = 440;
        // In list order: a1 a2 a3 b1 b2 c, where the a's and the b's are one sound each.
        for (const auto& [name, tone] :
             {std::pair{"a1.wav", a}, std::pair{"a2.wav", a}, std::pair{"a3.wav", a},
              std::pair{"b1.wav", b}, std::pair{"b2.wav", b}}) {
            t.dir.write(std::string("s/") + name, test::toneWav(tone));
            entries.addTail(test::record(name, t.dir.file("s")));
        }
        test::Tone c;
        c.ms = 50;
        t.dir.write("s/c.wav", test::toneWav(c));
        entries.addTail(test::record("c.wav", t.dir.file("s")));
        QVERIFY(writeCatalogueFile(t.kvd, entries));
        t.w.openCatalogue(t.kvd);
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        t.w.runCommand(command::selectDuplicates);
        QCOMPARE(t.w.rowModel().selectedRows(), (std::vector<int>{1, 2, 4}));
        QCOMPARE(t.w.messageField->text(), QStringLiteral("3 duplicates selected"));
        // Under a filter, the groups are of the rows shown: the first shown of each
        // is kept, and rows hidden are never selected.
        struct Case {
            QString filter;
            std::vector<int> selected; // rows of the list
            QString message;
        } cases[] = {
            {"-name:b", {1, 2}, "2 duplicates selected"},
            {"-name:a1", {2, 4}, "2 duplicates selected"},
            {"-name:a1 -name:a2 -name:b2", {}, "0 duplicates selected"},
        };
        for (const Case& c : cases) {
            t.w.filterField->setText(c.filter);
            QTRY_VERIFY(!t.w.rowModel().filterPending());
            t.w.runCommand(command::selectDuplicates);
            QCOMPARE(t.w.rowModel().selectedRows(), c.selected);
            QCOMPARE(t.w.messageField->text(), c.message);
        }
    }

    void factColumnsStartHiddenAndAreShownSortedFilteredAndRemembered() {
        const test::TempDir settingsDir;
        const QString settingsFile = QString::fromStdString(settingsDir.file("kalvendo.conf"));
        Window t;
        SettingsStore store(settingsFile);
        t.w.useSettings(store);
        Catalogue entries;
        // Three levels of one tone, a copy of the loudest, and silence.
        for (const auto& [name, amplitude] :
             {std::pair{"loud.wav", 0.9}, std::pair{"quiet.wav", 0.05}, std::pair{"mid.wav", 0.3},
              std::pair{"copy.wav", 0.9}, std::pair{"silent.wav", 0.0}}) {
            test::Tone tone;
            tone.ms = 600;
            tone.amplitude = amplitude;
            t.dir.write(std::string("s/") + name, test::toneWav(tone));
            entries.addTail(test::record(name, t.dir.file("s")));
        }
        QVERIFY(writeCatalogueFile(t.kvd, entries));
        QAbstractItemModel* m = t.w.sampleList->model();
        QCOMPARE(m->columnCount(), 10);
        t.w.openCatalogue(t.kvd);
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        QCoreApplication::processEvents();

        QAction* loudness = t.w.menuAction(command::firstFactColumn);
        QAction* peak = t.w.menuAction(command::firstFactColumn + 1);
        QVERIFY(!loudness->isChecked());
        peak->trigger();
        loudness->trigger();
        QVERIFY(loudness->isChecked() && peak->isChecked());
        QCOMPARE(m->columnCount(), 12);
        QCOMPARE(m->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Loudness"));
        QCOMPARE(m->headerData(11, Qt::Horizontal).toString(), QStringLiteral("Peak"));
        QVERIFY(t.w.sampleList->columnWidth(10) > 0);
        auto column = [&](int c) {
            QStringList cells;
            for (int r = 0; r < m->rowCount(); ++r)
                cells << m->index(r, 0).data().toString().section(QLatin1Char('.'), 0, 0) +
                             QLatin1Char('=') + m->index(r, c).data().toString();
            return cells.join(QLatin1Char(' '));
        };
        QVERIFY(column(10).contains(QStringLiteral("silent=-inf LUFS")));
        QVERIFY(column(11).contains(QStringLiteral("silent=-inf dBFS")));
        QVERIFY(column(11).contains(QStringLiteral("loud=-0.92 dBFS")));

        // Sorted by loudness, quiet first, silence last either way.
        t.w.sampleList->sortByColumn(10, Qt::AscendingOrder);
        auto names = [&] {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->index(r, 0).data().toString();
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(names(), QStringLiteral("quiet.wav mid.wav copy.wav loud.wav silent.wav"));
        t.w.sampleList->sortByColumn(10, Qt::DescendingOrder);
        QCOMPARE(names(), QStringLiteral("copy.wav loud.wav mid.wav quiet.wav silent.wav"));

        // The filter's terms of facts.
        t.w.filterField->setText(QStringLiteral("lufs:>-20 peak:>-3"));
        QTRY_VERIFY(!t.w.rowModel().filterPending());
        QCOMPARE(names(), QStringLiteral("copy.wav loud.wav"));
        t.w.filterField->setText(QStringLiteral("-dup:yes"));
        QTRY_VERIFY(!t.w.rowModel().filterPending());
        QCOMPARE(names(), QStringLiteral("mid.wav quiet.wav silent.wav"));
        t.w.filterField->clear();
        QTRY_VERIFY(!t.w.rowModel().filterPending());

        // Hiding the column sorted by goes back to name order.
        loudness->trigger();
        QCOMPARE(m->columnCount(), 11);
        QCOMPARE(m->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Peak"));
        QCOMPARE(names(), QStringLiteral("copy.wav loud.wav mid.wav quiet.wav silent.wav"));
        t.w.close();

        // A new window shows the columns that were shown.
        Window again;
        SettingsStore kept(settingsFile);
        again.w.useSettings(kept);
        QCOMPARE(again.w.sampleList->model()->columnCount(), 11);
        QVERIFY(again.w.menuAction(command::firstFactColumn + 1)->isChecked());
        QVERIFY(!again.w.menuAction(command::firstFactColumn)->isChecked());
    }

    void findDuplicatesShowsTheRowsOfEachSoundTogether() {
        Window t;
        Catalogue entries;
        test::Tone a, b;
        b.startHz = b.endHz = 440;
        // In name order the copies of a and b alternate.
        for (const auto& [name, tone] :
             {std::pair{"1a.wav", a}, std::pair{"2b.wav", b}, std::pair{"3a.wav", a},
              std::pair{"4b.wav", b}, std::pair{"5c.wav", test::Tone{300, 300, 80}}}) {
            t.dir.write(std::string("s/") + name, test::toneWav(tone));
            entries.addTail(test::record(name, t.dir.file("s")));
        }
        QVERIFY(writeCatalogueFile(t.kvd, entries));
        t.w.openCatalogue(t.kvd);
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        t.w.menuAction(command::findDuplicates)->trigger();
        QCOMPARE(t.w.filterField->text(), QStringLiteral("dup:yes"));
        QTRY_VERIFY(!t.w.rowModel().filterPending());
        QAbstractItemModel* m = t.w.sampleList->model();
        QStringList names;
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString().left(2);
        QCOMPARE(names.size(), 4);
        // Each sound's rows stand together, in name order.
        const QString shown = names.join(QLatin1Char(' '));
        QVERIFY2(shown == QStringLiteral("1a 3a 2b 4b") || shown == QStringLiteral("2b 4b 1a 3a"),
                 qPrintable(shown));
        // Weeding: all but the first of each group, then Delete reference.
        t.w.runCommand(command::selectDuplicates);
        QCOMPARE(t.w.rowModel().selectedRows().size(), std::size_t{2});
        t.w.runCommand(command::deleteReference);
        QTRY_VERIFY(!t.w.rowModel().filterPending());
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(t.w.app().catalogue.count(), 3);
    }

    // A large catalogue is looked at for sounds to analyse beside the window, with the
    // outcome of a look on the window thread; a change of the catalogue meanwhile
    // stops the look, which starts again over what is left.
    void aLookBesideTheWindowFindsWhatALookOnItFindsAndStartsAgainAfterAChange_data() {
        QTest::addColumn<bool>("deleteDuringTheLook");
        QTest::newRow("nothing changes") << false;
        QTest::newRow("a row deleted") << true;
    }
    void aLookBesideTheWindowFindsWhatALookOnItFindsAndStartsAgainAfterAChange() {
        QFETCH(bool, deleteDuringTheLook);
        Window t;
        t.catalogue(3, 300);
        t.w.analysisRunner()->setLookAsideFrom(1);
        t.w.openCatalogue(t.kvd);
        QVERIFY(t.w.analysisRunner()->looking());
        if (deleteDuringTheLook) {
            // No event has been handled yet: the look holds the catalogue still.
            QAbstractItemModel* m = t.w.sampleList->model();
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 0).data().toString() == QLatin1String("tone0.wav"))
                    t.w.sampleList->selectRow(r);
            t.w.runCommand(command::deleteReference);
            QCOMPARE(t.w.app().catalogue.count(), 3);
            QVERIFY(!t.w.analysisRunner()->looking());
            QVERIFY(t.w.analysisRunner()->running());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!t.w.analysisRunner()->running(), 20000);
        const std::size_t analysed = deleteDuringTheLook ? 3 : 4;
        QCOMPARE(t.w.app().facts.size(), analysed);
        QCOMPARE(t.w.app().facts.find(FactsKey{"HDD", t.dir.file("s"), "tone0.wav"}) != nullptr,
                 !deleteDuringTheLook);
        QVERIFY(t.toolTip("tone1.wav").toString().contains(QStringLiteral("Loudness: -")));
        QCOMPARE(t.toolTip("junk.wav").toString(),
                 QStringLiteral("The sound could not be decoded."));
        QVERIFY(t.w.analysisRunner()->progress()->isHidden());
    }

    void cancelStopsTheAnalysisAndKeepsWhatIsDone() {
        Window t;
        // Enough frames (one byte each) that one thread is still at work after the
        // resize below, however fast the machine.
        t.catalogue(300, 6000, test::SampleCoding::Unsigned8);
        t.w.show();
        t.w.analysisRunner()->setThreads(1);
        t.w.openCatalogue(t.kvd);
        AnalysisRunner* runner = t.w.analysisRunner();
        QVERIFY(runner->running());
        QProgressBar* bar = runner->progress();
        QTRY_VERIFY(bar->text().startsWith(QStringLiteral("Analysing ")));
        QVERIFY(bar->text().endsWith(QStringLiteral(" of 301")));
        QVERIFY(bar->isVisible());
        QPushButton* cancel = runner->cancelButton();
        QVERIFY(cancel->isVisible());
        QVERIFY(!cancel->geometry().intersects(bar->geometry()));
        QVERIFY(t.w.progressBar->geometry().contains(cancel->geometry()));
        // Both stay over the window's bar when the window grows.
        t.w.resize(t.w.width() + 300, t.w.height() + 100);
        QTRY_COMPARE(cancel->geometry().right(), t.w.progressBar->geometry().right());
        QCOMPARE(bar->geometry().left(), t.w.progressBar->geometry().left());
        QCOMPARE(bar->geometry().top(), t.w.progressBar->geometry().top());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!runner->running());
        QVERIFY(cancel->isHidden());
        QVERIFY(t.w.app().facts.size() < 301);
    }
};

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_test.moc"
