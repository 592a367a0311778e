#pragma once

#include "app/app.h"
#include "app/media_presence.h"
#include "ui/filter_edit.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

#include <vector>

namespace kalvendo {

// The media of the catalogue: each medium with its number of entries and whether it
// can be reached now, as last checked. Choosing one (Enter, a double click or the
// button) shows only its rows through the filter field's medium: term, so that the
// field says what is applied; "Show every medium" takes that term out again.
class MediaListDialog : public QDialog {
    Q_OBJECT
  public:
    // filterText: the filter field's text, which a choice rewrites.
    MediaListDialog(QWidget* parent, const std::vector<MediumSummary>& media,
                    const QString& filterText = {});
    QTableWidget* table() const { return table_; }
    QPushButton* showButton() const { return show_; }
    QPushButton* everyButton() const { return every_; }
    // The filter field's text that the choice asks for; valid once accepted.
    const QString& chosenFilter() const { return chosen_; }

  private:
    // The field's text with the medium of a row (-1: no medium), or nothing when
    // that medium cannot be written in the field.
    std::optional<QString> filterWith(int row) const;
    void choose(int row);

    std::vector<std::string> media_;
    QString filterText_, chosen_;
    QTableWidget* table_;
    QPushButton* show_;
    QPushButton* every_;
};

// Shows the media list; a choice there is written into filterField, and the list of
// rows takes the keyboard.
void chooseMediumToShow(QWidget* parent, const App& app, FilterEdit* filterField);

} // namespace kalvendo
