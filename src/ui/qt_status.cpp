#include "ui/qt_status.h"

#include "ui/text_bytes.h"

#include <algorithm>

namespace kalvendo {

namespace {
constexpr int barScale = 1000;
}

void QtStatus::setMessage(std::string_view text) {
    message_->setText(fromBytes(text));
}

void QtStatus::showMessageNow(std::string_view text) {
    setMessage(text);
    message_->repaint();
}

void QtStatus::setEntryCounter(std::string_view text) {
    counter_->setText(fromBytes(text));
}

void QtStatus::startProgress(std::int64_t total) {
    // Any total is shown: one of 0 or below (a count line of 0 or a negative one)
    // shows an empty bar.
    total_ = total;
    position_ = 0;
    progress_->setRange(0, barScale);
    show(false);
}

void QtStatus::advanceProgress() {
    ++position_;
    show(true);
}

void QtStatus::show(bool repaintNow) {
    const std::int64_t done =
        std::clamp<std::int64_t>(position_, 0, std::max<std::int64_t>(total_, 0));
    const int permille = total_ > 0 ? static_cast<int>(done * barScale / total_) : 0;
    if (permille == drawnPermille_)
        return;
    drawnPermille_ = permille;
    progress_->setValue(permille);
    if (repaintNow)
        progress_->repaint();
}

} // namespace kalvendo
