#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"
#include "ui/filter_edit.h"
#include "ui/main_dialog.h"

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
        void catalogue(int count, double ms) {
            Catalogue entries;
            for (int i = 0; i < count; ++i) {
                test::Tone tone;
                tone.ms = ms;
                tone.startHz = 200 + 10 * i;
                const std::string name = "tone" + std::to_string(i) + ".wav";
                dir.write("s/" + name, test::toneWav(tone));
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

    void cancelStopsTheAnalysisAndKeepsWhatIsDone() {
        Window t;
        t.catalogue(300, 2000);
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
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!runner->running());
        QVERIFY(cancel->isHidden());
        QVERIFY(t.w.app().facts.size() < 301);
    }
};

QTEST_MAIN(AnalysisWindowTest)
#include "analysis_window_test.moc"
