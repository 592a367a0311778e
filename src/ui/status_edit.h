#pragma once

#include <QLineEdit>

namespace kalvendo {

// A read-only field without a border that reads like a label: its background and
// text take the window's colours, also when the palette changes while it is shown.
class StatusEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit StatusEdit(QWidget* parent);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void takeWindowColours();

    bool takingColours_ = false;
};

} // namespace kalvendo
