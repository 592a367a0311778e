#include "ui/qt_status.h"

#include "ui/text_bytes.h"
#include "ui/translations.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace kalvendo {

namespace {
constexpr int barScale = 1000;
constexpr qint64 paintInterval = 40; // ms
} // namespace

void QtStatus::setMessage(std::string_view text) {
    message_->setText(translatedMessage(text));
}

void QtStatus::showMessageNow(std::string_view text) {
    setMessage(text);
    message_->repaint();
}

void QtStatus::withdrawMessage(std::string_view text) {
    if (!text.empty() && message_->text() == translatedMessage(text))
        message_->clear();
}

void QtStatus::setTitle(std::string_view text) {
    window_->setWindowTitle(fromBytes(text));
}

void QtStatus::setEntryCounter(std::string_view text) {
    entries_ = std::string(text);
    showCounter();
}

void QtStatus::setShownCount(std::optional<std::int64_t> shown) {
    shown_ = shown;
    showCounter();
}

// While a filter is on, the counter says how many of the entries it shows.
// The field is narrow: its start shows, and the whole text is its tooltip.
void QtStatus::showCounter() {
    const QString text = shown_ ? QCoreApplication::translate("Messages", "%1 of %2 entries")
                                      .arg(QString::number(*shown_), fromBytes(entries_))
                                : fromBytes(entries_);
    counter_->setText(text);
    counter_->setCursorPosition(0);
    counter_->setToolTip(shown_ ? text : QString());
}

void QtStatus::startProgress(std::int64_t total) {
    // Any total is shown: one of 0 or below (a count line of 0 or a negative one)
    // shows an empty bar.
    total_ = total;
    position_ = 0;
    progress_->setRange(0, barScale);
    // The bar would paint itself at once whenever its value moves far enough; while
    // the command steps it, it is painted here only, and freely again once the
    // window's events run.
    progress_->setUpdatesEnabled(false);
    QTimer::singleShot(0, progress_, [bar = progress_] { bar->setUpdatesEnabled(true); });
    sincePaint_.start();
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
    if (repaintNow && sincePaint_.hasExpired(paintInterval)) {
        progress_->setUpdatesEnabled(true);
        progress_->repaint();
        progress_->setUpdatesEnabled(false);
        sincePaint_.start();
    }
}

} // namespace kalvendo
