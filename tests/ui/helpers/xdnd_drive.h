#pragma once

// What the tests of drags between two programs share: they run under a private X
// server of their own (under_xvfb.sh), start the other program, and drive the
// pointer with xdotool as a hand would.
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <iostream>
#include <string>

namespace kalvendo::test {

inline int failures = 0;

inline void check(bool ok, const std::string& what) {
    std::cout << (ok ? "PASS " : "FAIL ") << what << '\n';
    if (!ok)
        ++failures;
}

inline void runXdotool(const QStringList& arguments) {
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Waits until a window of this title is shown.
inline void waitForWindowNamed(const QString& title) {
    runXdotool({"search", "--sync", "--onlyvisible", "--name", title});
}

// The xdotool words of a drag from one point of the screen to another: press, ten
// steps, a rest over the target, release.
inline QStringList dragMoves(QPoint from, QPoint to) {
    auto at = [](QPoint p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
    };
    QStringList moves = at(from) + QStringList{"sleep", "0.3", "mousedown", "1", "sleep", "0.3"};
    for (int step = 1; step <= 10; ++step)
        moves += at(from + (to - from) * step / 10) + QStringList{"sleep", "0.1"};
    moves += at(to + QPoint(5, 5)) + QStringList{"sleep", "0.5", "mouseup", "1"};
    return moves;
}

} // namespace kalvendo::test
