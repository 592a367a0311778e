#pragma once

#include "app/interfaces.h"

#include <QLineEdit>
#include <QProgressBar>

namespace kalvendo {

// The status fields of the main window. The progress bar counts every step but
// is redrawn only when the drawn bar would change, so that stepping once per
// entry costs next to nothing.
class QtStatus : public StatusFields {
  public:
    QtStatus(QLineEdit* message, QLineEdit* counter, QProgressBar* progress)
        : message_(message), counter_(counter), progress_(progress) {}
    void setMessage(std::string_view text) override;
    void repaintMessage() override { message_->repaint(); }
    void setEntryCounter(std::string_view text) override;
    void setProgressRange(int low, int high) override;
    void setProgressStep(int step) override { step_ = step; }
    void setProgressPosition(int position) override;
    void stepProgress() override;

  private:
    void show(bool repaintNow);

    QLineEdit* message_;
    QLineEdit* counter_;
    QProgressBar* progress_;
    long long low_ = 0, high_ = 100, position_ = 100, step_ = 10;
    int drawnPermille_ = -1;
};

} // namespace kalvendo
