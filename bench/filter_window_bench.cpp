// Times the Filter field of the window on rows made in memory: from the text
// typed (a keystroke's change of the field) to the rows shown, counted and painted.
//   filter_window_bench ROWS   prints one line per query: its name, ms (median of
//                              5), the rows shown; and the slowest letter of a
//                              word typed letter by letter
#include "filter_rows.h"
#include "support/fakes.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace kalvendo;

namespace {

// The time from a change of the field's text to its rows painted.
double shown(MainDialog& window, const QString& text) {
    QElapsedTimer clock;
    clock.start();
    window.filterField->setText(text);
    while (window.rowModel().filterPending())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    window.repaint();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    MainApp::installFontSubstitutions();
    if (argc != 2) {
        std::fprintf(stderr, "usage: filter_window_bench ROWS\n");
        return 2;
    }
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;
    MainDialog window(&dialogs, &media);
    App& app = window.app();
    bench::fill(app.catalogue, std::atoi(argv[1]), [&app](const SampleRecord& entry) {
        addRowOfEntry(app, entry, KilobyteRounding::Truncated);
    });
    app.rows().settle();
    window.show();
    QApplication::processEvents();

    struct Query {
        const char *name, *text;
    } queries[] = {
        {"word", "snare"},
        {"two_words", "kick snappy"},
        {"rare_word", "zanzibar"},
        {"common_letter", "e"},
        {"ranges", "rate:>=44.1k bits:24 ch:mono len:<1"},
        {"negation", "-kick"},
    };
    for (const Query& q : queries) {
        std::vector<double> times;
        for (int run = 0; run < 5; ++run) {
            shown(window, {});
            times.push_back(shown(window, QString::fromUtf8(q.text)));
        }
        std::sort(times.begin(), times.end());
        std::printf("%s %.1f found %d\n", q.name, times[times.size() / 2],
                    window.rowModel().rowCount());
    }
    // Letter by letter, as a user types: each letter narrows the rows shown.
    shown(window, {});
    double slowest = 0;
    const QString word = QStringLiteral("snare");
    for (qsizetype letters = 1; letters <= word.size(); ++letters)
        slowest = std::max(slowest, shown(window, word.left(letters)));
    std::printf("typed_slowest_letter %.1f found %d\n", slowest, window.rowModel().rowCount());
    return 0;
}
