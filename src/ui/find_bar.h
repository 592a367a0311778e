#pragma once

#include <QLineEdit>
#include <QWidget>

namespace kalvendo {

// The find bar at the foot of the list: a text field and buttons to the previous
// and the next row found. Enter asks for the next row, Shift+Enter for the
// previous one, Escape closes the bar; no other key leaves it for the list.
class FindBar : public QWidget {
    Q_OBJECT
  public:
    explicit FindBar(QWidget* parent);
    QLineEdit* edit() const { return edit_; }

  signals:
    void textChanged(const QString& text);
    void nextRequested();
    void previousRequested();
    void closeRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLineEdit* edit_;
};

} // namespace kalvendo
