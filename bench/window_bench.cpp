// Times the window's commands on large catalogues, offscreen, with the dialogs
// answered at once.
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

using namespace kalvendo;

namespace {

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
        QApplication::processEvents();
        window.repaint();
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    void open(const char* path) {
        dialogs.toOpen.push_back(std::string(path));
        window.runCommand(command::openDatabase);
    }
    void selectEvery(int step) {
        QItemSelection selection;
        QAbstractItemModel* m = window.sampleList->model();
        for (int row = 0; row < m->rowCount(); row += step)
            selection.select(m->index(row, 0), m->index(row, ColumnCount - 1));
        window.sampleList->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    MainApp::installFontSubstitutions();
    const std::string what = argc > 1 ? argv[1] : "";
    Bench bench;
    if (what == "open" && argc == 3) {
        bench.dialogs.toOpen.push_back(std::string(argv[2]));
        const double ms = bench.timed(command::openDatabase);
        std::printf("open_ms %.1f rows %d\n", ms, bench.window.sampleList->model()->rowCount());
    } else if (what == "addrows" && argc == 3) {
        CatalogueFileReader reader;
        reader.open(argv[2]);
        reader.readCountLine();
        std::vector<SampleRecord> entries;
        while (!reader.atEnd())
            entries.push_back(reader.readEntry());
        QElapsedTimer clock;
        clock.start();
        App& app = bench.window.app();
        for (const SampleRecord& r : entries)
            addRow(app, r, KilobyteRounding::Truncated);
        app.rows().settle();
        QApplication::processEvents();
        bench.window.repaint();
        std::printf("addrows_ms %.1f rows %d\n", static_cast<double>(clock.nsecsElapsed()) / 1e6,
                    bench.window.sampleList->model()->rowCount());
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
        std::printf("scroll_ms_per_page %.2f\n",
                    static_cast<double>(clock.nsecsElapsed()) / 1e6 / (steps + 1));
    } else if (what == "scan" && argc == 3) {
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[2]) + "/all sound-files", "all sound-files"};
        const double ms = bench.timed(command::scanHd);
        std::printf("scan_ms %.1f rows %d\n", ms, bench.window.sampleList->model()->rowCount());
    } else if ((what == "delete" || what == "describe") && argc == 4) {
        bench.open(argv[2]);
        const int rows = bench.window.sampleList->model()->rowCount();
        bench.selectEvery(rows / std::atoi(argv[3]));
        const int selected = static_cast<int>(bench.window.app().rowList.selectedRows().size());
        const double ms =
            bench.timed(what == "delete" ? command::deleteReference : command::changeDescription);
        std::printf("%s_ms %.1f selected %d rows_after %d\n", what.c_str(), ms, selected,
                    bench.window.sampleList->model()->rowCount());
    } else if (what == "copy" && argc == 4) {
        bench.dialogs.scanFolder =
            ChosenPath{std::string(argv[2]) + "/all sound-files", "all sound-files"};
        bench.window.runCommand(command::scanHd);
        bench.window.sampleList->selectAll();
        bench.dialogs.copyDestination =
            ChosenPath{std::string(argv[3]) + "/chosen files", "chosen files"};
        std::printf("copy_ms %.1f files %d\n", bench.timed(command::copyFile),
                    static_cast<int>(bench.window.app().rowList.selectedRows().size()));
    } else if (what == "new" && argc == 3) {
        bench.open(argv[2]);
        std::printf("new_ms %.1f\n", bench.timed(command::newDatabase));
    } else if (what == "save" && argc == 4) {
        bench.open(argv[2]);
        bench.window.app().currentCataloguePath = argv[3];
        std::printf("save_ms %.1f\n", bench.timed(command::save));
    } else {
        std::fprintf(stderr, "usage: window_bench open|addrows|scroll|new FILE | scan DIR | "
                             "delete|describe FILE N | save FILE OUT\n");
        return 2;
    }
    return 0;
}
