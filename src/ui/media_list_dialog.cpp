/*
 * Shows the media in a table and turns the user's choice into a new text for the filter field. The
 * row chosen leads through choose to filterWith, which rewrites the text the dialog was given; the
 * result is kept in the dialog, and chooseMediumToShow puts it in the field only after acceptance.
 * Row numbers of the table double as indexes into media_, so the two must stay in the same order.
 */
#include "ui/media_list_dialog.h"

#include "core/filter_query.h"
#include "ui/text_bytes.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

namespace kalvendo {

namespace {

// With 3 of 10 entries offline this gives "3 of 10 offline". Zero is tested first, so a medium
// without entries counts as present.
QString presenceText(const MediumSummary& medium) {
    if (medium.offlineEntries == 0)
        return MediaListDialog::tr("present");
    if (medium.offlineEntries == medium.entries)
        return MediaListDialog::tr("offline");
    return MediaListDialog::tr("%1 of %2 offline").arg(medium.offlineEntries).arg(medium.entries);
}

} // namespace

MediaListDialog::MediaListDialog(QWidget* parent, const std::vector<MediumSummary>& media,
                                 const QString& filterText)
    : QDialog(parent), filterText_(filterText) {
    setObjectName(QStringLiteral("mediaList"));
    setWindowTitle(tr("Media"));
    table_ = new QTableWidget(static_cast<int>(media.size()), 3, this);
    table_->setObjectName(QStringLiteral("mediaTable"));
    table_->setAccessibleName(tr("Media"));
    table_->setHorizontalHeaderLabels({tr("Medium"), tr("Entries"), tr("Present")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons instead of walking its cells.
    table_->setTabKeyNavigation(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(media.size()); ++row) {
        const MediumSummary& medium = media[static_cast<std::size_t>(row)];
        // The name's own bytes are kept beside the table, because the text shown may hold escapes
        // and could not be turned back into them.
        media_.push_back(medium.medium);
        table_->setItem(row, 0, new QTableWidgetItem(fromBytes(medium.medium)));
        auto* count = new QTableWidgetItem(QString::number(medium.entries));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 1, count);
        table_->setItem(row, 2, new QTableWidgetItem(presenceText(medium)));
    }
    table_->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(this);
    show_ = buttons->addButton(tr("&Show only this medium"), QDialogButtonBox::AcceptRole);
    show_->setObjectName(QStringLiteral("showMedium"));
    every_ = buttons->addButton(tr("Show &every medium"), QDialogButtonBox::ResetRole);
    every_->setObjectName(QStringLiteral("showEveryMedium"));
    buttons->addButton(QDialogButtonBox::Close);
    show_->setDefault(true);
    // The button box's accepted signal is left unconnected: choose closes the dialog itself, and
    // only when the filter text can be written.
    connect(show_, &QPushButton::clicked, this, [this] { choose(table_->currentRow()); });
    connect(every_, &QPushButton::clicked, this, [this] { choose(-1); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter and a double click on a row choose it.
    connect(table_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    // Connected before the first row is made current below, so that row is checked like any later
    // one.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) {
        const bool writable = row >= 0 && filterWith(row).has_value();
        show_->setEnabled(writable);
        show_->setToolTip(row >= 0 && !writable
                              ? tr("This medium's name cannot be written in the filter field.")
                              : QString());
    });
    // With an empty table no row becomes current, and the button stays disabled.
    show_->setEnabled(false);
    if (!media_.empty())
        table_->setCurrentCell(0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    table_->setFocus();
    // The layout sets the dialog's least size now, before it has a window.
    layout->activate();
    resize(qMax(sizeHint().width(), 420), sizeHint().height());
}

std::optional<QString> MediaListDialog::filterWith(int row) const {
    // The view points into media_, so no copy of the name is made; left empty, it asks for a query
    // without a medium.
    std::optional<std::string_view> medium;
    if (row >= 0)
        medium = media_.at(static_cast<std::size_t>(row));
    const std::optional<std::string> query = queryWithMedium(toBytes(filterText_), medium);
    if (!query)
        return std::nullopt;
    // A medium whose bytes are no UTF-8 is shown with escapes, which the field would
    // read as other bytes.
    const QString text = fromBytes(*query);
    // Only a text that turns back into the same bytes is accepted, as the field hands on nothing
    // but its text.
    if (toBytes(text) != *query)
        return std::nullopt;
    return text;
}

// Row -1 passes the range check on purpose and takes the medium out of the filter. When no text
// can be made, the dialog stays open and chosen_ is unchanged.
void MediaListDialog::choose(int row) {
    if (row >= static_cast<int>(media_.size()))
        return;
    const std::optional<QString> text = filterWith(row);
    if (!text)
        return;
    chosen_ = *text;
    accept();
}

void chooseMediumToShow(QWidget* parent, const App& app, FilterEdit* filterField) {
    MediaListDialog dialog(parent, summariseMedia(app.catalogue, app.presence),
                           filterField->text());
    // Closing the dialog or pressing Escape leaves the filter and the keyboard focus to the caller
    // as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    filterField->setText(dialog.chosenFilter());
    // The list takes the keyboard, as after Enter in the field, so that the rows
    // shown can be browsed at once.
    emit filterField->listRequested();
}

} // namespace kalvendo
