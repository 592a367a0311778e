#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <QRect>

namespace kalvendo {

// A job's own progress bar with its Cancel button at the right end, laid over the
// window's bar (which keeps what it showed) wherever the window's size has put it.
inline void placeOverBar(const QWidget& windowBar, QProgressBar& bar, QPushButton& cancel,
                         int buttonWidth) {
    const QRect full = windowBar.geometry();
    bar.setGeometry(full.adjusted(0, 0, -(buttonWidth + 2), 0));
    cancel.setGeometry(QRect(bar.geometry().right() + 3, full.top(), buttonWidth, full.height()));
}

} // namespace kalvendo
