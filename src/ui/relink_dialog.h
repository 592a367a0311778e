#pragma once

#include "app/interfaces.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>

namespace kalvendo {

// Relink folder: which folder of the row (the row's own or one above it) is
// replaced by which folder, for every medium or for the row's medium only. The
// figures of the choice are shown as it is made.
class RelinkDialog : public QDialog {
    Q_OBJECT
  public:
    using Count = std::function<RelinkCounts(const RelinkChoice&)>;
    RelinkDialog(QWidget* parent, const RelinkProposal& proposal, Count count);

    // The choice as the fields stand; the folder replaced keeps its bytes exactly.
    RelinkChoice choice() const;

    QComboBox* fromBox() const { return from_; }
    QLineEdit* toEdit() const { return to_; }
    QRadioButton* rowMediumButton() const { return rowMedium_; }
    QRadioButton* everyMediumButton() const { return everyMedium_; }
    QLabel* countsLabel() const { return counts_; }
    QPushButton* okButton() const { return buttons_->button(QDialogButtonBox::Ok); }

  private:
    void chooseFolder();
    void recount();

    Count count_;
    QComboBox* from_;
    QLineEdit* to_;
    QRadioButton* everyMedium_;
    QRadioButton* rowMedium_;
    QLabel* counts_;
    QDialogButtonBox* buttons_;
};

} // namespace kalvendo
