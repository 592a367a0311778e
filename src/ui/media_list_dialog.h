#pragma once

#include "app/media_presence.h"

#include <QDialog>
#include <QTableWidget>

#include <vector>

namespace kalvendo {

// The media of the catalogue: each medium with its number of entries and whether it
// can be reached now, as last checked.
class MediaListDialog : public QDialog {
    Q_OBJECT
  public:
    MediaListDialog(QWidget* parent, const std::vector<MediumSummary>& media);
    QTableWidget* table() const { return table_; }

  private:
    QTableWidget* table_;
};

} // namespace kalvendo
