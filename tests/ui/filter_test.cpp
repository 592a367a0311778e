#include "app/app.h"
#include "playback/playback.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/analysis_runner.h"
#include "ui/find_bar.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <utility>

using namespace kalvendo;

namespace {

struct Sample {
    const char* name;
    int durationMs, channels, rate, bits;
    const char* description;
};

// The window over a catalogue of sound files that exist, opened as Open database
// opens it, so that the rows carry the numbers the test gives them.
struct Window {
    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog w{&dialogs, &media};
    SampleListView* list = w.sampleList;
    FilterEdit* field = w.filterField;

    explicit Window(const std::vector<Sample>& samples) {
        std::string kvd = std::to_string(samples.size()) + "\r\n";
        for (const Sample& s : samples) {
            dir.write("s/" + std::string(s.name), "data");
            kvd += std::string(s.name) + "," + dir.file("s") + ",5000," +
                   std::to_string(s.durationMs) + ",1.01.99," + std::to_string(s.channels) + "," +
                   std::to_string(s.rate) + "," + std::to_string(s.bits) + ",0," + s.description +
                   ",HDD\r\n";
        }
        w.openCatalogue(dir.write("c.kvd", kvd));
        // The analysis of the files opened ends first: facts that come in make a
        // filter look at every row again, which would cross what a test counts.
        QTRY_VERIFY(!w.analysisRunner()->running());
        QCoreApplication::processEvents();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        list->setFocus();
    }
    std::string file(const std::string& name) const { return dir.file("s/" + name); }
    QModelIndex cell(int row, int column = NameColumn) const {
        return list->model()->index(row, column);
    }
    QStringList names() {
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out.push_back(cell(row).data().toString());
        return out;
    }
    QStringList selectedNames() {
        QStringList out;
        for (const int row : w.app().rowList.selectedRows())
            out.push_back(QString::fromStdString(w.app().rows().at(row).name().str()));
        return out;
    }
    void select(const std::vector<int>& rows) {
        list->selectionModel()->clearSelection();
        for (const int row : rows)
            list->selectionModel()->select(cell(row),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : list;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    // Types into the field as a user does and waits for the rows.
    void type(const QString& text) {
        QTest::keyClicks(field, text);
        settled();
    }
    void settled() { QTRY_VERIFY(!w.rowModel().filterPending()); }
    QString counter() const { return w.entryCounter->text(); }
};

const std::vector<Sample> drums = {
    {"kick 808.wav", 999, 1, 44100, 24, ""},
    {"Kick10.wav", 1005, 2, 96000, 16, ""},
    {"snare.wav", 250, 1, 22050, 24, "kick-free"},
    {"\xC3\x89"
     "clat.wav",
     450, 1, 44100, 16, ""},
    {"tom.wav", 5000, 2, 48000, 24, ""},
};

} // namespace

class FilterTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    void typingNarrowsTheListAndTheCounterSaysHowManyAreShown() {
        Window t(drums);
        QCOMPARE(t.field->accessibleName(), QStringLiteral("Filter"));
        QVERIFY(t.field->isVisible());
        // Above the list, in the window's coordinates (the list may sit in a splitter).
        QVERIFY(t.field->mapTo(&t.w, QPoint(0, t.field->height())).y() <=
                t.list->mapTo(&t.w, QPoint(0, 0)).y());
        t.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), t.field);
        struct Step {
            QString typed;
            QStringList names;
            QString counter;
        } steps[] = {
            // Each letter is a query of its own, and each narrows the one before.
            {"kic", {"kick 808.wav", "Kick10.wav", "snare.wav"}, "3 of 5 entries"},
            {"k 808", {"kick 808.wav"}, "1 of 5 entries"},
        };
        for (const Step& step : steps) {
            t.type(step.typed);
            QCOMPARE(t.names(), step.names);
            QCOMPARE(t.counter(), step.counter);
        }
        // Wider again, and by the numbers.
        t.field->setText(QStringLiteral("bits:24 ch:mono len:<1"));
        t.settled();
        QCOMPARE(t.names(), (QStringList{"kick 808.wav", "snare.wav"}));
        t.field->setText(QStringLiteral("eclat"));
        t.settled();
        QCOMPARE(t.names(), (QStringList{"\xC3\x89"
                                         "clat.wav"}));
        t.field->setText(QStringLiteral("zzz"));
        t.settled();
        QCOMPARE(t.list->model()->rowCount(), 0);
        QCOMPARE(t.counter(), QStringLiteral("0 of 5 entries"));
        // Escape empties the field and goes back to the list, which shows every row.
        t.key(Qt::Key_Escape);
        QCOMPARE(t.field->text(), QString());
        QCOMPARE(QApplication::focusWidget(), t.list);
        QCOMPARE(t.list->model()->rowCount(), 5);
        QCOMPARE(t.counter(), QStringLiteral("5"));
    }

    void aWrongQueryMarksTheFieldAndKeepsTheLastGoodRows() {
        Window t(drums);
        t.field->setFocus();
        t.type(QStringLiteral("kick"));
        t.field->setText(QStringLiteral("kick rate:fast"));
        QVERIFY(t.field->isMarked());
        QVERIFY(
            t.w.messageField->text().startsWith(QStringLiteral("Bad filter term \"rate:fast\"")));
        QCOMPARE(t.names(), (QStringList{"kick 808.wav", "Kick10.wav", "snare.wav"}));
        t.field->setText(QStringLiteral("kick len:5-1"));
        QVERIFY(t.w.messageField->text().contains(QStringLiteral("\"len:5-1\"")));
        // Read well again: unmarked, the message gone, the new rows shown.
        t.field->setText(QStringLiteral("kick rate:44.1k"));
        t.settled();
        QVERIFY(!t.field->isMarked());
        QCOMPARE(t.w.messageField->text(), QString());
        QCOMPARE(t.names(), (QStringList{"kick 808.wav"}));
    }

    void commandsActOnTheRowsShown() {
        Window t(drums);
        t.field->setFocus();
        t.type(QStringLiteral("kick"));
        // Select all selects the rows shown, Play all plays them in the order shown.
        t.key(Qt::Key_Return);
        t.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(t.selectedNames(), (QStringList{"kick 808.wav", "Kick10.wav", "snare.wav"}));
        t.w.runCommand(command::playAll);
        for (int played = 0; played < 3; ++played) {
            onMediaOpened(t.w.app());
            t.media.playing = false;
            onMediaStateChange(t.w.app());
        }
        QCOMPARE(t.media.fileNames,
                 (std::vector<std::string>{t.file("kick 808.wav"), t.file("Kick10.wav"),
                                           t.file("snare.wav")}));
        // Delete reference takes the selected row shown, and only it.
        t.select({1});
        t.w.runCommand(command::deleteReference);
        t.settled();
        QCOMPARE(t.names(), (QStringList{"kick 808.wav", "snare.wav"}));
        QCOMPARE(t.counter(), QStringLiteral("2 of 4 entries"));
        QCOMPARE(t.w.app().catalogue.count(), 4);
        // Change description of a row shown: it stays while it matches, goes when not.
        t.select({1});
        t.dialogs.descriptionAnswers.push_back(std::string("loud"));
        t.w.runCommand(command::changeDescription);
        t.settled();
        QCOMPARE(t.names(), (QStringList{"kick 808.wav"}));
    }

    void enterGivesTheListTheKeysAndCtrlCInTheFieldCopiesTheRows() {
        Window t(drums);
        t.select({2});
        t.list->setCurrentIndex(t.cell(2));
        t.select({2});
        t.key(Qt::Key_F, Qt::ControlModifier);
        t.type(QStringLiteral("kick"));
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("Kick10.wav"));
        // Ctrl+C with no text selected in the field: the selected rows' files.
        QGuiApplication::clipboard()->clear();
        t.key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->mimeData() != nullptr);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls(),
                 QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(t.file("Kick10.wav")))});
        // With text selected, the text.
        t.field->selectAll();
        t.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kick"));
        // Enter: the list has the keys and its current row; Down moves it.
        t.key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), t.list);
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("Kick10.wav"));
        t.key(Qt::Key_Down);
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("snare.wav"));
        QVERIFY(t.media.fileNames.empty());
    }

    void clearingTheFilterKeepsTheCurrentRowAndTheSelection() {
        Window t(drums);
        t.field->setFocus();
        t.type(QStringLiteral("-kick"));
        QCOMPARE(t.names(), (QStringList{"\xC3\x89"
                                         "clat.wav",
                                         "tom.wav"}));
        t.list->setCurrentIndex(t.cell(1));
        t.select({0, 1});
        t.field->setFocus();
        t.key(Qt::Key_Escape);
        t.settled();
        QCOMPARE(t.list->model()->rowCount(), 5);
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("tom.wav"));
        QCOMPARE(t.selectedNames(), (QStringList{"\xC3\x89"
                                                 "clat.wav",
                                                 "tom.wav"}));
    }

    void findAndTypeAheadStayInsideTheRowsShown() {
        Window t(drums);
        t.field->setFocus();
        t.type(QStringLiteral("-808"));
        // Find: "ick" in three rows, two of them shown; F3 steps through those.
        t.list->openFindBar();
        QTest::keyClicks(t.list->findBar()->edit(), QStringLiteral("ick"));
        QCOMPARE(t.selectedNames(), (QStringList{"Kick10.wav", "snare.wav"}));
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("Kick10.wav"));
        t.key(Qt::Key_F3);
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("snare.wav"));
        t.key(Qt::Key_F3);
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("Kick10.wav"));
        t.key(Qt::Key_Escape);
        // Typing a name's first letters goes to a row shown.
        t.list->setFocus();
        t.list->setCurrentIndex(t.cell(0));
        QTest::keyClicks(t.list, QStringLiteral("t"));
        QCOMPARE(t.list->currentIndex().data().toString(), QStringLiteral("tom.wav"));
        // Tooltips name the file of the row shown.
        QCOMPARE(t.w.app().rowList.shownRow(t.list->currentIndex().row()), 4);
    }

    void rowsAddedAppearWhenTheyMatchAndRowsRemovedNeverShow() {
        Window t(drums);
        t.field->setFocus();
        t.type(QStringLiteral("kick"));
        // Rows come as a scan adds them.
        App& app = t.w.app();
        for (const char* name : {"kick 909.wav", "hat.wav", "a kick.wav"}) {
            SampleRecord r = test::record(name, t.dir.file("s"));
            addRowOfEntry(app, app.catalogue.addHead(r), KilobyteRounding::PlusOne);
        }
        app.rows().settle();
        t.settled();
        QCOMPARE(t.names(), (QStringList{"a kick.wav", "kick 808.wav", "kick 909.wav", "Kick10.wav",
                                         "snare.wav"}));
        // Removed while a filter runs: never shown.
        // By name alone: the scratch folder's random name may hold a 9.
        t.field->setText(QStringLiteral("name:\"kick 9\""));
        for (int row = app.rows().count() - 1; row >= 0; --row)
            if (app.rows().at(row).name().view().starts_with("kick 9"))
                removeRowAndEntry(app, row,
                                  app.catalogue.findEntry("kick 909.wav", t.dir.file("s"), "HDD"));
        app.rows().settle();
        t.settled();
        QCOMPARE(t.list->model()->rowCount(), 0);
        t.field->clear();
        t.settled();
        QCOMPARE(t.list->model()->rowCount(), 7);
    }

    void rowsAScanAddsAreFilteredOnTheirOwn() {
        // By name, and by a column (where rows added are merged into the order shown).
        for (const int column : {int(NameColumn), int(TimeColumn)}) {
            Window t(drums);
            t.list->sortByColumn(column, Qt::AscendingOrder);
            t.field->setText(QStringLiteral("kick"));
            t.settled();
            App& app = t.w.app();
            // The rows shown, as they must be: every row whose name or description holds
            // the word, in the order shown.
            auto expected = [&] {
                QStringList names;
                for (int row = 0; row < app.rows().count(); ++row) {
                    const Row& r = app.rows().at(row);
                    const QString name = QString::fromStdString(r.name().str());
                    if ((name + QString::fromStdString(r.description().str()))
                            .contains(QStringLiteral("kick"), Qt::CaseInsensitive))
                        names.push_back(name);
                }
                return names;
            };
            int added = 0;
            // Batches as a scan hands them: large ones (one move of many rows), a small
            // one (rows inserted one by one), with rows removed and the order changed
            // between them, before the filter has looked at the rows added.
            for (const int batch : {150, 3, 400}) {
                for (int i = 0; i < batch; ++i, ++added) {
                    SampleRecord r = test::record(
                        (added % 3 ? "kick " : "hat ") + std::to_string(added) + ".wav", "/lib");
                    r.durationMs = added * 7 % 1000;
                    addRowOfEntry(app, app.catalogue.addTail(r), KilobyteRounding::Truncated);
                }
                app.rows().settle();
                if (batch == 3) {
                    const Row& row = app.rows().at(1);
                    removeRowAndEntry(
                        app, 1, app.catalogue.findEntry(row.name(), row.path(), row.medium()));
                    t.list->sortByColumn(column, Qt::DescendingOrder);
                    app.rows().settle();
                }
                t.settled();
                QCOMPARE(t.names(), expected());
                QCOMPARE(t.w.rowModel().rowsLastLookedAt(), std::size_t(batch));
            }
            // A new query looks at every row again, or at the rows shown when it narrows.
            t.field->setText(QStringLiteral("kick 1"));
            t.settled();
            QCOMPARE(t.w.rowModel().rowsLastLookedAt(), std::size_t(expected().size()));
        }
    }

    void rowsRemovedAndAddedUnderARunningFilterNeverShowWrongly() {
        Window t({});
        App& app = t.w.app();
        for (int i = 0; i < 60000; ++i) {
            SampleRecord r =
                test::record((i % 2 ? "kick " : "snare ") + std::to_string(i) + ".wav", "/lib");
            addRowOfEntry(app, app.catalogue.addTail(r), KilobyteRounding::Truncated);
        }
        app.rows().settle();
        for (int round = 0; round < 3; ++round) {
            // The filter starts on every row; the rows change before it can end.
            t.field->setText(round % 2 ? QStringLiteral("kick") : QStringLiteral("kick 1"));
            for (int row = app.rows().count() - 1; row >= 0; row -= 7) {
                const Row& shown = app.rows().at(row);
                removeRowAndEntry(
                    app, row, app.catalogue.findEntry(shown.name(), shown.path(), shown.medium()));
            }
            SampleRecord added = test::record("kick new " + std::to_string(round) + ".wav", "/lib");
            addRowOfEntry(app, app.catalogue.addHead(added), KilobyteRounding::PlusOne);
            app.rows().settle();
            app.showEntryCount();
            t.settled();
            int expected = 0;
            for (int row = 0; row < app.rows().count(); ++row) {
                const std::string_view name = app.rows().at(row).name().view();
                expected += name.starts_with("kick") &&
                            (round % 2 == 1 || name.find('1') != std::string_view::npos);
            }
            const int shownRows = t.list->model()->rowCount();
            for (int row = 0; row < shownRows; ++row) {
                const QString name = t.cell(row).data().toString();
                QVERIFY2(name.startsWith(QStringLiteral("kick")), qPrintable(name));
            }
            QCOMPARE(shownRows, expected);
            QCOMPARE(t.counter(),
                     QStringLiteral("%1 of %2 entries").arg(shownRows).arg(app.catalogue.count()));
        }
    }

    void theRowsShownFollowTheOrderOfTheColumnSortedBy() {
        Window t(drums);
        t.list->sortByColumn(TimeColumn, Qt::DescendingOrder);
        t.field->setText(QStringLiteral("bits:24"));
        t.settled();
        QCOMPARE(t.names(), (QStringList{"tom.wav", "kick 808.wav", "snare.wav"}));
        // Sorted again while filtered: the same rows, in the new order.
        t.list->sortByColumn(TimeColumn, Qt::AscendingOrder);
        t.settled();
        QCOMPARE(t.names(), (QStringList{"snare.wav", "kick 808.wav", "tom.wav"}));
        t.list->sortByColumn(NameColumn, Qt::AscendingOrder);
        t.settled();
        QCOMPARE(t.names(), (QStringList{"kick 808.wav", "snare.wav", "tom.wav"}));
        t.w.runCommand(command::playAll);
        QCOMPARE(t.media.fileNames, std::vector<std::string>{t.file("kick 808.wav")});
    }

    void veryLongAndManyTermQueriesAnswer() {
        Window t(drums);
        QString many;
        for (int i = 0; i < 10000; ++i)
            many += QStringLiteral("-zz%1 ").arg(i);
        t.field->setText(many + QStringLiteral("kick"));
        t.settled();
        QCOMPARE(t.names(), (QStringList{"kick 808.wav", "Kick10.wav", "snare.wav"}));
        t.field->setText(QString(100000, QLatin1Char('k')));
        t.settled();
        QCOMPARE(t.list->model()->rowCount(), 0);
        t.field->setText(QStringLiteral("x:") + QString(100000, QLatin1Char('y')));
        QVERIFY(t.field->isMarked());
        QVERIFY(t.w.messageField->text().size() < 300);
        QCOMPARE(t.list->model()->rowCount(), 0);
    }
};

QTEST_MAIN(FilterTest)
#include "filter_test.moc"
