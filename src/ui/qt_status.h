#pragma once

#include "app/interfaces.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>

#include <optional>
#include <string>

namespace kalvendo {

// The status fields of the main window. The progress bar counts every step, but
// while a long command steps it the bar is painted at most every 40 ms: painting
// it at every thousandth cost more than loading a small catalogue.
class QtStatus : public StatusFields {
  public:
    QtStatus(QWidget* window, QLineEdit* message, QLineEdit* counter, QProgressBar* progress)
        : window_(window), message_(message), counter_(counter), progress_(progress) {}
    void setMessage(std::string_view text) override;
    void showMessageNow(std::string_view text) override;
    void withdrawMessage(std::string_view text) override;
    void setEntryCounter(std::string_view text) override;
    // The number of rows a filter shows, or none while no filter is on.
    void setShownCount(std::optional<std::int64_t> shown);
    void startProgress(std::int64_t total) override;
    void advanceProgress() override;
    void setTitle(std::string_view text) override;

  private:
    void show(bool repaintNow);
    void showCounter();

    QWidget* window_;
    QLineEdit* message_;
    QLineEdit* counter_;
    QProgressBar* progress_;
    std::int64_t total_ = 100, position_ = 100;
    int drawnPermille_ = -1;
    QElapsedTimer sincePaint_;
    std::string entries_ = "0";
    std::optional<std::int64_t> shown_;
};

} // namespace kalvendo
