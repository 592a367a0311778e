// Times the window's commands on large catalogues, offscreen, with the dialogs
// answered at once, and measures what the window holds per entry.
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "support/sound_files.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kalvendo;

namespace {

// Resident and peak resident memory of this process, in bytes.
struct Memory {
    long long resident = 0, peak = 0;
};

Memory memoryNow() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb)
            m.resident = kb * 1024;
        else if (key == "VmHWM:" && status >> kb)
            m.peak = kb * 1024;
    }
    return m;
}

// From here on the peak is measured anew.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void printMemory(const Memory& before, int entries) {
    const Memory after = memoryNow();
    const double n = std::max(entries, 1);
    std::printf(" bytes_per_entry %.1f peak_bytes_per_entry %.1f",
                static_cast<double>(after.resident - before.resident) / n,
                static_cast<double>(after.peak - before.resident) / n);
}

double millisecondsOf(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Processor time of the whole process, all threads, in milliseconds: on a busy
// machine it tells work done from time spent waiting for a processor.
double processorMilliseconds() {
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

struct Bench {
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window{&dialogs, &media};
    Bench() {
        window.show();
        QApplication::processEvents();
    }
    double timed(int command) {
        QElapsedTimer clock;
        clock.start();
        window.runCommand(command);
        window.scanRunner()->waitUntilEnded();
        QApplication::processEvents();
        window.repaint();
        return millisecondsOf(clock);
    }
    void open(const char* path) {
        dialogs.toOpen.push_back(std::string(path));
        window.runCommand(command::openDatabase);
    }
    int rowCount() { return window.sampleList->model()->rowCount(); }
    void selectEvery(int step) {
        QItemSelection selection;
        QAbstractItemModel* m = window.sampleList->model();
        for (int row = 0; row < m->rowCount(); row += step)
            selection.select(m->index(row, 0), m->index(row, ColumnCount - 1));
        window.sampleList->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
};

// The scan of the window's picker folder in the background, with a timer due every
// 5 ms (its worst and 99th-percentile lateness bound how long input waits) and the list
// scrolled and painted every 50 ms (how long a paint waits).
int probeScan(Bench& bench) {
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> gaps;
    qint64 last = 0, worstPaint = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(now - last);
        last = now;
    });
    QTimer scroller;
    scroller.setInterval(50);
    QScrollBar* bar = bench.window.sampleList->verticalScrollBar();
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        const qint64 asked = clock.nsecsElapsed();
        bar->setValue(
            bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        bench.window.sampleList->viewport()->repaint();
        worstPaint = std::max(worstPaint, clock.nsecsElapsed() - asked);
    });
    const int before = bench.rowCount();
    bench.window.runCommand(command::scanHd);
    last = clock.nsecsElapsed();
    probe.start();
    scroller.start();
    bench.window.scanRunner()->waitUntilEnded();
    const double ms = millisecondsOf(clock);
    // What the window does once the scan has ended (the media checked afresh, the
    // sounds to analyse looked for) is waited on as well: the probe goes on for a
    // second after the end.
    QEventLoop after;
    QTimer::singleShot(1000, &after, &QEventLoop::quit);
    after.exec();
    probe.stop();
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double share) {
        return gaps.empty() ? 0.0
                            : static_cast<double>(gaps[static_cast<std::size_t>(
                                  share * static_cast<double>(gaps.size() - 1))]) /
                                  1e6;
    };
    std::printf("scan_ms %.1f added %d worst_gap_ms %.1f p99_gap_ms %.1f median_gap_ms %.1f "
                "worst_scroll_paint_ms %.1f\n",
                ms, bench.rowCount() - before, at(1.0), at(0.99), at(0.5),
                static_cast<double>(worstPaint) / 1e6);
    return 0;
}

std::vector<SampleRecord> readRecords(const char* path) {
    CatalogueFileReader reader;
    reader.open(path);
    reader.readCountLine();
    std::vector<SampleRecord> entries;
    while (!reader.atEnd())
        entries.push_back(reader.readEntry());
    return entries;
}

// A tree of sound files that hold nothing but their header, folders of perFolder files.
int makeTree(const std::string& root, int files, int perFolder) {
    const std::string header = test::wavFile(44100, 2, 16, 0);
    for (int i = 0; i < files; ++i) {
        const std::string folder = root + "/group" + std::to_string(i / perFolder % 40) +
                                   "/folder" + std::to_string(i / perFolder);
        if (i % perFolder == 0)
            std::filesystem::create_directories(folder);
        std::ofstream(folder + "/sample" + std::to_string(i) + (i % 2 ? ".wav" : ".aif"),
                      std::ios::binary)
            << header;
    }
    return 0;
}

// Sorting the rows of a catalogue, with no window: what Open and kalvendo-cli list pay
// for the row order.
int sortRows(const char* path) {
    test::Fixture f;
    for (const SampleRecord& r : readRecords(path)) {
        f.app.catalogue.addTail(r);
        addRow(f.app, r, KilobyteRounding::Truncated);
    }
    QElapsedTimer clock;
    clock.start();
    const int rows = f.app.rows().count();
    std::printf("sort_ms %.1f rows %d\n", millisecondsOf(clock), rows);
    return 0;
}

// Building the catalogue's duplicate index, as the first scan into it asks for it,
// on this thread and on one of its own.
int buildIndex(const char* path) {
    std::vector<SampleRecord> records = readRecords(path);
    Catalogue here, beside;
    for (const SampleRecord& r : records) {
        here.addTail(r);
        beside.addTail(r);
    }
    records = {};
    QElapsedTimer clock;
    clock.start();
    const bool found = here.containsEntry(std::string_view("no such name"), "/");
    const double hereMs = millisecondsOf(clock);
    clock.restart();
    beside.buildIndexInBackground();
    while (!beside.indexReady())
        QThread::usleep(100);
    std::printf("index_ms %.1f background_index_ms %.1f entries %d%s\n", hereMs,
                millisecondsOf(clock), here.count(), found ? " (found)" : "");
    return 0;
}

// Sorting the rows of a catalogue by one column and direction once they stand in
// name order, beside the name sort of the same rows as Open makes it.
int sortRowsBy(const char* path, int column, bool descending) {
    test::Fixture f;
    for (const SampleRecord& r : readRecords(path)) {
        f.app.catalogue.addTail(r);
        addRow(f.app, r, KilobyteRounding::Truncated);
    }
    QElapsedTimer clock;
    clock.start();
    const int rows = f.app.rows().count();
    const double nameMs = millisecondsOf(clock);
    clock.restart();
    f.app.rows().setOrder({column, descending});
    const double columnMs = millisecondsOf(clock);
    std::printf("name_sort_ms %.1f column_sort_ms %.1f rows %d\n", nameMs, columnMs, rows);
    return 0;
}

// Rows selected, counted from the selection's ranges (asking Qt for the selected
// rows costs the square of the ranges).
qsizetype selectedCount(QTableView* list) {
    qsizetype rows = 0;
    for (const QItemSelectionRange& range : list->selectionModel()->selection())
        rows += range.height();
    return rows;
}

// Batches of new rows while the user has every selectStep-th row selected (0: all),
// a current row and the list scrolled: the time per batch, and whether selection,
// current row and view stayed.
int addBatches(Bench& bench, const char* path, int batchSize, int selectStep) {
    bench.open(path);
    QTableView* list = bench.window.sampleList;
    QAbstractItemModel* m = list->model();
    if (selectStep > 0)
        bench.selectEvery(selectStep);
    else
        list->selectAll();
    const int middle = bench.rowCount() / 2;
    list->selectionModel()->setCurrentIndex(m->index(middle, 0), QItemSelectionModel::NoUpdate);
    list->scrollTo(m->index(middle, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const QString current = list->currentIndex().data().toString();
    const QString top = list->indexAt(QPoint(0, 0)).data().toString();
    const qsizetype selected = selectedCount(list);
    App& app = bench.window.app();
    std::vector<double> times;
    for (int batch = 0; batch < 20; ++batch) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < batchSize; ++i) {
            SampleRecord r =
                test::record("batch_" + std::to_string(batch * 7919 + i * 104729) + ".wav");
            app.catalogue.addHead(r);
            addRow(app, r, KilobyteRounding::PlusOne);
        }
        app.rows().settle();
        QApplication::processEvents();
        list->viewport()->repaint();
        times.push_back(millisecondsOf(clock));
    }
    std::sort(times.begin(), times.end());
    const bool kept = list->currentIndex().data().toString() == current &&
                      list->indexAt(QPoint(0, 0)).data().toString() == top &&
                      selectedCount(list) == selected;
    std::printf("batch_ms %.2f rows %d kept %d\n", times[times.size() / 2], bench.rowCount(),
                kept ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "tree" && argc == 5)
        return makeTree(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (what == "sort" && argc == 3)
        return sortRows(argv[2]);
    if (what == "index" && argc == 3)
        return buildIndex(argv[2]);
    if (what == "sortby" && argc == 5)
        return sortRowsBy(argv[2], std::atoi(argv[3]), std::string(argv[4]) == "down");
    QApplication application(argc, argv);
    MainApp::installFontSubstitutions();
    Bench bench;
    if (what == "open" && argc == 3) {
        bench.dialogs.toOpen.push_back(std::string(argv[2]));
        const Memory before = memoryNow();
        resetPeak();
        const double cpu = processorMilliseconds();
        const double ms = bench.timed(command::openDatabase);
        std::printf("open_ms %.1f cpu_ms %.1f rows %d", ms, processorMilliseconds() - cpu,
                    bench.rowCount());
        printMemory(before, bench.rowCount());
        std::printf("\n");
    } else if (what == "addrows" && argc == 3) {
        const std::vector<SampleRecord> entries = readRecords(argv[2]);
        QElapsedTimer clock;
        clock.start();
        App& app = bench.window.app();
        for (const SampleRecord& r : entries) {
            app.catalogue.addTail(r);
            addRow(app, r, KilobyteRounding::Truncated);
        }
        app.rows().settle();
        QApplication::processEvents();
        bench.window.repaint();
        std::printf("addrows_ms %.1f rows %d\n", millisecondsOf(clock), bench.rowCount());
    } else if (what == "scroll" && argc == 3) {
        bench.open(argv[2]);
        QScrollBar* bar = bench.window.sampleList->verticalScrollBar();
        QElapsedTimer clock;
        clock.start();
        const int steps = 200;
        for (int i = 0; i <= steps; ++i) {
            bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / steps));
            bench.window.sampleList->viewport()->repaint();
        }
        std::printf("scroll_ms_per_page %.2f\n", millisecondsOf(clock) / (steps + 1));
    } else if (what == "scan" && argc == 3) {
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[2]) + "/all sound-files", "all sound-files"};
        const Memory before = memoryNow();
        resetPeak();
        const double ms = bench.timed(command::scanHd);
        std::printf("scan_ms %.1f rows %d", ms, bench.rowCount());
        printMemory(before, bench.rowCount());
        std::printf("\n");
    } else if (what == "scanprobe" && (argc == 3 || argc == 4)) {
        // A scan in the background, into the catalogue of FILE when given, while the
        // list scrolls a page every 50 ms: how long the window's events wait.
        if (argc == 4)
            bench.open(argv[2]);
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[argc - 1]) + "/all sound-files", "all sound-files"};
        return probeScan(bench);
    } else if (what == "batch" && (argc == 4 || argc == 5)) {
        return addBatches(bench, argv[2], std::atoi(argv[3]),
                          argc == 5 ? std::atoi(argv[4]) : 1000);
    } else if ((what == "delete" || what == "describe") && argc == 4) {
        bench.open(argv[2]);
        const int rows = bench.rowCount();
        bench.selectEvery(rows / std::atoi(argv[3]));
        const int selected = static_cast<int>(bench.window.app().rowList.selectedRows().size());
        const double ms =
            bench.timed(what == "delete" ? command::deleteReference : command::changeDescription);
        std::printf("%s_ms %.1f selected %d rows_after %d\n", what.c_str(), ms, selected,
                    bench.rowCount());
    } else if (what == "relink" && argc == 3) {
        // Every row's folder lies below the one replaced; the dialog's figures are
        // worked out once, as the dialog shows them.
        bench.open(argv[2]);
        bench.window.sampleList->selectRow(0);
        bench.dialogs.relinkChoice =
            RelinkChoice{"/home/musician/Samples", "/mnt/new disk/Samples", false};
        const double ms = bench.timed(command::relinkFolder);
        const std::string message = bench.window.messageField->text().toStdString();
        std::printf("relink_ms %.1f rows %d relinked %s\n", ms, bench.rowCount(),
                    message.substr(0, message.find(' ')).c_str());
        const QString path = bench.window.sampleList->model()
                                 ->index(bench.rowCount() - 1, PathColumn)
                                 .data()
                                 .toString();
        if (!path.startsWith(QStringLiteral("/mnt/new disk/Samples/")))
            return 1;
    } else if (what == "copy" && argc == 4) {
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[2]) + "/all sound-files", "all sound-files"};
        bench.window.runCommand(command::scanHd);
        bench.window.scanRunner()->waitUntilEnded();
        bench.window.sampleList->selectAll();
        bench.dialogs.copyDestination =
            ChosenPath{std::string(argv[3]) + "/chosen files", "chosen files"};
        std::printf("copy_ms %.1f files %d\n", bench.timed(command::copyFile),
                    static_cast<int>(bench.window.app().rowList.selectedRows().size()));
    } else if (what == "new" && argc == 3) {
        const Memory before = memoryNow();
        bench.open(argv[2]);
        const Memory opened = memoryNow();
        const double ms = bench.timed(command::newDatabase);
        const Memory after = memoryNow();
        // What the process keeps of what Open added, once New has emptied it.
        std::printf("new_ms %.1f kept_after_new %.3f\n", ms,
                    static_cast<double>(after.resident - before.resident) /
                        static_cast<double>(std::max(opened.resident - before.resident, 1LL)));
    } else if (what == "scaninto" && argc == 4) {
        bench.open(argv[2]);
        const int opened = bench.rowCount();
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[3]) + "/all sound-files", "all sound-files"};
        const Memory before = memoryNow();
        resetPeak();
        const double ms = bench.timed(command::scanHd);
        const int added = bench.rowCount() - opened;
        std::printf("scan_ms %.1f added %d", ms, added);
        printMemory(before, added);
        std::printf("\n");
    } else if (what == "save" && argc == 4) {
        bench.open(argv[2]);
        bench.window.app().currentCataloguePath = argv[3];
        const double cpu = processorMilliseconds();
        const double ms = bench.timed(command::save);
        std::printf("save_ms %.1f cpu_ms %.1f\n", ms, processorMilliseconds() - cpu);
    } else {
        std::fprintf(
            stderr,
            "usage: window_bench open|addrows|scroll|new|sort|index FILE | sortby FILE COLUMN "
            "up|down | scan DIR | scaninto FILE DIR | scanprobe [FILE] DIR | "
            "batch FILE N [SELECT_EVERY] | delete|describe FILE N | save FILE OUT | "
            "relink FILE | tree DIR FILES PER_FOLDER\n");
        return 2;
    }
    return 0;
}
