#include "ui/media_list_dialog.h"

#include "ui/text_bytes.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace kalvendo {

namespace {

QString presenceText(const MediumSummary& medium) {
    if (medium.offlineEntries == 0)
        return MediaListDialog::tr("present");
    if (medium.offlineEntries == medium.entries)
        return MediaListDialog::tr("offline");
    return MediaListDialog::tr("%1 of %2 offline").arg(medium.offlineEntries).arg(medium.entries);
}

} // namespace

MediaListDialog::MediaListDialog(QWidget* parent, const std::vector<MediumSummary>& media)
    : QDialog(parent) {
    setObjectName(QStringLiteral("mediaList"));
    setWindowTitle(tr("Media"));
    table_ = new QTableWidget(static_cast<int>(media.size()), 3, this);
    table_->setObjectName(QStringLiteral("mediaTable"));
    table_->setHorizontalHeaderLabels({tr("Medium"), tr("Entries"), tr("Present")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < static_cast<int>(media.size()); ++row) {
        const MediumSummary& medium = media[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(fromBytes(medium.medium)));
        table_->setItem(row, 1, new QTableWidgetItem(QString::number(medium.entries)));
        table_->setItem(row, 2, new QTableWidgetItem(presenceText(medium)));
    }
    table_->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
}

} // namespace kalvendo
