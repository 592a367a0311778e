#include "support/fakes.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"
#include "ui/qt_status.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSet>
#include <QTest>

using namespace kalvendo;

namespace {

// What the user has in the list: the selected rows, the current row and the row
// at the top of the view, each by name.
struct UserView {
    QSet<QString> selected;
    QString current, top;
    friend bool operator==(const UserView&, const UserView&) = default;
};

UserView userView(QTableView* list) {
    UserView v;
    for (const QModelIndex& row : list->selectionModel()->selectedRows())
        v.selected.insert(row.data().toString());
    v.current = list->currentIndex().data().toString();
    v.top = list->indexAt(QPoint(0, 0)).data().toString();
    return v;
}

char* toString(const UserView& v) {
    QStringList selected(v.selected.begin(), v.selected.end());
    selected.sort();
    return QTest::toString(QStringLiteral("selected %1, current %2, top %3")
                               .arg(selected.join(QLatin1Char(' ')), v.current, v.top));
}

QString nameOf(int n) {
    return QStringLiteral("row %1.wav").arg(n);
}

int rowNamed(QAbstractItemModel* m, const QString& name) {
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 0).data().toString() == name)
            return row;
    return -1;
}

// Counts the paintings of a widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class RowModelTest : public QObject {
    Q_OBJECT

    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

    std::unique_ptr<MainDialog> shownWindow() {
        auto w = std::make_unique<MainDialog>(&dialogs, &media);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

    // Entries and their rows as a scan adds them, the numbers given as names.
    static void addRows(App& app, const std::vector<int>& numbers) {
        for (int n : numbers) {
            SampleRecord r = test::record(nameOf(n).toStdString(), "/samples");
            app.catalogue.addHead(r);
            addRow(app, r, KilobyteRounding::PlusOne);
        }
        app.rows().settle();
    }

    // 300 rows named by multiples of 10, rows 30, 1200, 2400 and 2000 to 2100
    // selected, row 1500 current and row 900 at the top of the view.
    static UserView prepare(MainDialog& w) {
        std::vector<int> numbers;
        for (int n = 0; n < 3000; n += 10)
            numbers.push_back(n);
        addRows(w.app(), numbers);
        QTableView* list = w.sampleList;
        QAbstractItemModel* m = list->model();
        for (int n : {30, 1200, 2400})
            list->selectionModel()->select(m->index(rowNamed(m, nameOf(n)), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->select(
            QItemSelection(m->index(rowNamed(m, nameOf(2000)), 0),
                           m->index(rowNamed(m, nameOf(2100)), ColumnCount - 1)),
            QItemSelectionModel::Select);
        list->selectionModel()->setCurrentIndex(m->index(rowNamed(m, nameOf(1500)), 2),
                                                QItemSelectionModel::NoUpdate);
        list->scrollTo(m->index(rowNamed(m, nameOf(900)), 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        return userView(list);
    }

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    // Five new rows are inserted one by one, a hundred merged in one change of
    // layout: either way the user's rows stay selected, current and in view, and a
    // new row among selected ones is not selected.
    void selectionCurrentRowAndViewSurviveABatchOfRows() {
        for (int batch : {5, 100}) {
            auto w = shownWindow();
            QVERIFY(w);
            QAbstractItemModelTester tester(&w->rowModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            const UserView before = prepare(*w);
            QCOMPARE(before.top, nameOf(900));
            QCOMPARE(before.selected.size(), 14);
            std::vector<int> numbers = {2055};
            for (int i = 1; i < batch; ++i)
                numbers.push_back((i * 613) % 3000 + 5);
            addRows(w->app(), numbers);
            QApplication::processEvents();
            QCOMPARE(w->sampleList->model()->rowCount(), 300 + batch);
            QCOMPARE(userView(w->sampleList), before);
            QCOMPARE(w->sampleList->currentIndex().column(), 2);
        }
    }

    void selectionCurrentRowAndViewSurviveABatchOfRemovals() {
        for (int batch : {5, 100}) {
            auto w = shownWindow();
            QVERIFY(w);
            QAbstractItemModelTester tester(&w->rowModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            const UserView before = prepare(*w);
            // Every other row but the user's, from the bottom up as the commands go.
            QAbstractItemModel* m = w->sampleList->model();
            int removed = 0;
            for (int row = m->rowCount() - 1; row >= 0 && removed < batch; row -= 2) {
                const QString name = m->index(row, 0).data().toString();
                if (before.selected.contains(name) || name == before.current || name == before.top)
                    continue;
                w->app().rows().remove(row);
                ++removed;
            }
            w->app().rows().settle();
            QApplication::processEvents();
            QCOMPARE(m->rowCount(), 300 - batch);
            QCOMPARE(userView(w->sampleList), before);
        }
    }

    // Delete reference removes the selected rows in one change; the current row
    // and the view stay where they were.
    void deleteReferenceKeepsTheCurrentRowAndTheView() {
        auto w = shownWindow();
        QVERIFY(w);
        const UserView before = prepare(*w);
        QTableView* list = w->sampleList;
        QAbstractItemModel* m = list->model();
        list->clearSelection();
        for (int n = 2000; n < 3000; n += 10)
            list->selectionModel()->select(m->index(rowNamed(m, nameOf(n)), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w->runCommand(command::deleteReference);
        QApplication::processEvents();
        QCOMPARE(m->rowCount(), 200);
        QCOMPARE(w->entryCounter->text(), QStringLiteral("200"));
        QCOMPARE(list->currentIndex().data().toString(), before.current);
        QCOMPARE(userView(list).top, before.top);
    }

    // The view gets a bounded prefix of a long text, never cut inside a character;
    // the entry keeps every byte.
    void aLongTextReachesTheViewBounded() {
        auto w = shownWindow();
        QVERIFY(w);
        App& app = w->app();
        SampleRecord r = test::record("long.wav", "/samples");
        std::string description = "x";
        while (description.size() < 5'000'000)
            description += "\xc3\xa4";
        r.description = description;
        r.fileName = std::string(RowModel::cellTextLimit - 1, 'n') + "\xe2\x82\xac";
        app.catalogue.addTail(r);
        addRow(app, r, KilobyteRounding::Truncated);
        app.rows().settle();
        QAbstractItemModel* m = w->sampleList->model();
        const QString shown = m->index(0, DescriptionColumn).data().toString();
        QCOMPARE(shown.size(), 1 + (static_cast<qsizetype>(RowModel::cellTextLimit) - 1) / 2 + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(!shown.contains(QChar::ReplacementCharacter));
        const QString name = m->index(0, NameColumn).data().toString();
        QCOMPARE(name,
                 QString(static_cast<qsizetype>(RowModel::cellTextLimit) - 1, QLatin1Char('n')) +
                     QChar(0x2026));
        QCOMPARE(m->index(0, PathColumn).data().toString(), QStringLiteral("/samples"));
        w->sampleList->viewport()->repaint();
        QCOMPARE(app.catalogue.at(app.catalogue.getHeadPosition()).description.size(),
                 description.size());
        QCOMPARE(cellText(app.rows().at(0), DescriptionColumn), description);
    }

    // Stepped a million times as fast as it goes, the bar paints at most once per
    // 40 ms, holds the right value all along, and paints freely again afterwards.
    void progressBarPaintsAtMostEvery40Milliseconds() {
        auto w = shownWindow();
        QVERIFY(w);
        QtStatus status(w.get(), w->messageField, w->entryCounter, w->progressBar);
        PaintCounter counter;
        w->progressBar->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        status.startProgress(1'000'000);
        for (int i = 0; i < 1'000'000; ++i) {
            status.advanceProgress();
            if (i == 499'999)
                QCOMPARE(w->progressBar->value(), 500);
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(counter.paints <= elapsed / 40 + 1,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(counter.paints).arg(elapsed)));
        QCOMPARE(w->progressBar->value(), w->progressBar->maximum());
        QApplication::processEvents();
        QVERIFY(w->progressBar->updatesEnabled());
    }
};

QTEST_MAIN(RowModelTest)
#include "row_model_test.moc"
