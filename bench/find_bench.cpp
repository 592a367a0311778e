// Times Find on a large catalogue: the search of the rows alone, and the find bar of
// the window, from the typed text to the rows selected, scrolled to and painted.
//   find_bench rows FILE TEXT    prints search_ms (median of 9) and found
//   find_bench window FILE TEXT  prints window_ms (the text pasted at once),
//                                slowest_letter_ms (typed letter by letter) and found
//   find_bench window-made ROWS TEXT   the same on ROWS rows made in memory
#include "core/row_search.h"
#include "filter_rows.h"
#include "storage/catalogue_reader.h"
#include "support/fakes.h"
#include "ui/find_bar.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace kalvendo;

namespace {

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int searchRows(const char* file, const char* text) {
    CatalogueFileReader reader;
    if (!reader.open(file))
        return 1;
    reader.readCountLine();
    // Rows of the entries of a catalogue, as the window holds them after Open.
    Catalogue catalogue;
    SortedRows rows;
    while (!reader.atEnd())
        rows.add(
            Row::ofEntry(catalogue.addTail(reader.readEntry()), true, KilobyteRounding::Truncated));
    rows.settle();
    // The median of several searches: the rows take far longer to load than to search.
    std::vector<double> times;
    std::vector<int> found;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer clock;
        clock.start();
        found = findRows(rows, text);
        times.push_back(msSince(clock));
    }
    std::sort(times.begin(), times.end());
    std::printf("search_ms %.1f found %zu rows %d\n", times[times.size() / 2], found.size(),
                rows.count());
    return 0;
}

// file: a catalogue file that the window opens; else rows, as many rows made in
// memory (ten million rows would take a file of a gigabyte).
int findInWindow(const char* file, int rows, const char* text) {
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window(&dialogs, &media);
    window.show();
    if (file != nullptr) {
        dialogs.toOpen.push_back(std::string(file));
        window.runCommand(command::openDatabase);
    } else {
        App& app = window.app();
        bench::fill(app.catalogue, rows, [&app](const SampleRecord& entry) {
            addRowOfEntry(app, entry, KilobyteRounding::Truncated);
        });
        app.rows().settle();
        app.showEntryCount();
    }
    QApplication::processEvents();
    window.sampleList->openFindBar();
    QApplication::processEvents();
    window.repaint();
    QLineEdit* edit = window.sampleList->findBar()->edit();
    auto timed = [&](auto&& change) {
        QElapsedTimer clock;
        clock.start();
        change();
        QApplication::processEvents();
        window.repaint();
        return msSince(clock);
    };
    // Typed letter by letter, as a user does: each letter is a search of its own.
    // Rows made in memory are searched five times (medians): making them takes long.
    const QString typed = QString::fromUtf8(text);
    std::vector<double> slowest, whole;
    for (int run = 0; run < (file != nullptr ? 1 : 5); ++run) {
        timed([&] { edit->clear(); });
        double slowestLetter = 0;
        for (const QChar letter : typed)
            slowestLetter = std::max(slowestLetter, timed([&] { edit->insert(letter); }));
        slowest.push_back(slowestLetter);
        timed([&] { edit->clear(); });
        whole.push_back(timed([&] { edit->setText(typed); }));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("window_ms %.1f slowest_letter_ms %.1f found %zu\n", median(whole), median(slowest),
                window.app().rowList.selectedRows().size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "rows" && argc == 4)
        return searchRows(argv[2], argv[3]);
    if ((what == "window" || what == "window-made") && argc == 4) {
        QApplication application(argc, argv);
        MainApp::installFontSubstitutions();
        return what == "window" ? findInWindow(argv[2], 0, argv[3])
                                : findInWindow(nullptr, std::atoi(argv[2]), argv[3]);
    }
    std::fprintf(stderr,
                 "usage: find_bench rows|window FILE TEXT, find_bench window-made ROWS TEXT\n");
    return 2;
}
