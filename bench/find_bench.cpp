// Times Find on a large catalogue: the search of the rows alone, and the find bar of
// the window, from the typed text to the rows selected, scrolled to and painted.
//   find_bench rows FILE TEXT    prints search_ms (median of 9) and found
//   find_bench window FILE TEXT  prints window_ms (the text pasted at once),
//                                slowest_letter_ms (typed letter by letter) and found
#include "core/row_search.h"
#include "storage/catalogue_reader.h"
#include "support/fakes.h"
#include "ui/find_bar.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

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

int findInWindow(const char* file, const char* text) {
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window(&dialogs, &media);
    window.show();
    dialogs.toOpen.push_back(std::string(file));
    window.runCommand(command::openDatabase);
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
    const QString typed = QString::fromUtf8(text);
    double slowest = 0;
    for (const QChar letter : typed)
        slowest = std::max(slowest, timed([&] { edit->insert(letter); }));
    timed([&] { edit->clear(); });
    const double whole = timed([&] { edit->setText(typed); });
    std::printf("window_ms %.1f slowest_letter_ms %.1f found %zu\n", whole, slowest,
                window.app().rowList.selectedRows().size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "rows" && argc == 4)
        return searchRows(argv[2], argv[3]);
    if (what == "window" && argc == 4) {
        QApplication application(argc, argv);
        MainApp::installFontSubstitutions();
        return findInWindow(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: find_bench rows|window FILE TEXT\n");
    return 2;
}
