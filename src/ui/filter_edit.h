#pragma once

#include "core/filter_query.h"

#include <QLineEdit>

#include <memory>

namespace kalvendo {

// The filter field above the list. Each change of its text is read as a query:
// a good one is handed on, a wrong one marks the field and is named, and the last
// good one stays in force. Enter hands the keyboard to the list, Escape empties the
// field and does the same, and Ctrl+C with no text selected in the field copies
// the selected rows' files as it does in the list.
class FilterEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit FilterEdit(QWidget* parent);
    // True while the text is not a query.
    bool isMarked() const { return marked_; }

  signals:
    // A query that reads well; an empty one shows every row.
    void queryChanged(std::shared_ptr<const FilterQuery> query);
    // Why the text is no query, for the message field.
    void queryRejected(const std::string& message);
    void listRequested();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void readQuery(const QString& text);
    void mark(bool marked);

    bool marked_ = false;
};

} // namespace kalvendo
