#include "ui/qt_status.h"

#include "ui/dialogs.h"

#include <algorithm>

namespace kalvendo {

namespace {
constexpr int barScale = 1000;
}

void QtStatus::setMessage(std::string_view text) {
    message_->setText(fromBytes(text));
}

void QtStatus::setEntryCounter(std::string_view text) {
    counter_->setText(fromBytes(text));
}

void QtStatus::setProgressRange(int low, int high) {
    // Any range is shown: one that is empty or reversed (a count line of 0 or
    // below) shows an empty bar.
    low_ = low;
    high_ = high;
    progress_->setRange(0, barScale);
    show(false);
}

void QtStatus::setProgressPosition(int position) {
    position_ = position;
    show(false);
}

void QtStatus::stepProgress() {
    position_ += step_;
    show(true);
}

void QtStatus::show(bool repaintNow) {
    const long long span = high_ - low_;
    const long long done = std::clamp<long long>(position_ - low_, 0, std::max<long long>(span, 0));
    const int permille = span > 0 ? static_cast<int>(done * barScale / span) : 0;
    if (permille == drawnPermille_)
        return;
    drawnPermille_ = permille;
    progress_->setValue(permille);
    if (repaintNow)
        progress_->repaint();
}

} // namespace kalvendo
