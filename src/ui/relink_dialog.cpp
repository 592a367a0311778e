/*
 * Lets the user pick a folder to replace, its replacement and the media concerned, and shows what
 * the choice would affect. The constructor fills the fields from the proposal and connects them to
 * recount, which reads them through choice, asks the caller's count function and rewrites the
 * figures. The caller reads choice once the dialog is accepted.
 */
#include "ui/relink_dialog.h"

#include "platform/file_system.h"
#include "ui/text_bytes.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kalvendo {

namespace {

// The folder and every folder above it, the folder itself first.
std::vector<std::string> foldersUpFrom(std::string folder) {
    // With / as the separator, /a/b gives /a/b, /a and /, while the relative a/b gives a/b and a.
    std::vector<std::string> folders;
    while (!folder.empty()) {
        folders.push_back(folder);
        const std::size_t slash = folder.find_last_of(pathSeparator);
        // The first part of a relative path has nothing above it. Without this stop, resize would
        // be called with npos and throw.
        if (slash == std::string::npos)
            break;
        folder.resize(slash);
    }
    // Cutting /a at its only separator leaves an empty string, which ends the loop before the root
    // is listed, so the root is added here. An empty folder offers the root alone.
    if (folders.empty() || folders.back().front() == pathSeparator)
        folders.push_back(std::string(1, pathSeparator));
    return folders;
}

} // namespace

RelinkDialog::RelinkDialog(QWidget* parent, const RelinkProposal& proposal, Count count)
    : QDialog(parent), count_(std::move(count)) {
    setObjectName(QStringLiteral("relinkDialog"));
    setWindowTitle(tr("Relink folder"));
    from_ = new QComboBox(this);
    from_->setObjectName(QStringLiteral("relinkFrom"));
    // The item's text is for reading only; the exact bytes travel as its data, since a path that
    // is not valid UTF-8 might not survive the way through QString and back.
    for (const std::string& folder : foldersUpFrom(proposal.folder))
        from_->addItem(fromBytes(folder), QByteArray::fromStdString(folder));
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("relinkTo"));
    auto* choose = new QPushButton(tr("Choose..."), this);
    choose->setObjectName(QStringLiteral("relinkChoose"));
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(to_, 1);
    toRow->addWidget(choose);
    everyMedium_ = new QRadioButton(tr("Every medium"), this);
    everyMedium_->setObjectName(QStringLiteral("relinkEveryMedium"));
    rowMedium_ = new QRadioButton(tr("Medium %1 only").arg(fromBytes(proposal.medium)), this);
    rowMedium_->setObjectName(QStringLiteral("relinkRowMedium"));
    // The narrower choice is the default, so replacing the folder on every medium takes a
    // deliberate click.
    rowMedium_->setChecked(true);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("relinkCounts"));
    counts_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("Folder to replace:"), from_);
    form->addRow(tr("New folder:"), toRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(everyMedium_);
    layout->addWidget(rowMedium_);
    layout->addWidget(counts_);
    layout->addWidget(buttons_);

    connect(choose, &QPushButton::clicked, this, &RelinkDialog::chooseFolder);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only now that the fields are filled and counts_ and buttons_ exist, as recount
    // uses them all.
    connect(from_, &QComboBox::currentIndexChanged, this, &RelinkDialog::recount);
    connect(to_, &QLineEdit::textChanged, this, &RelinkDialog::recount);
    // The two radio buttons exclude each other, so the signal of one covers a change of either.
    connect(rowMedium_, &QRadioButton::toggled, this, &RelinkDialog::recount);
    // Nothing has changed yet to trigger a count, so the first figures and the disabled OK button
    // come from this call.
    recount();
    resize(std::max(width(), 520), height());
}

RelinkChoice RelinkDialog::choice() const {
    return {from_->currentData().toByteArray().toStdString(), toBytes(to_->text()),
            rowMedium_->isChecked()};
}

void RelinkDialog::chooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("New folder"), to_->text());
    // A cancelled folder dialog returns an empty string, and the path typed so far stays. Setting
    // a different text triggers recount through textChanged.
    if (!chosen.isEmpty())
        to_->setText(chosen);
}

// Runs on every edit of the new folder, in the window's thread, so a slow count function would
// hold up typing. It is called with an empty new folder too.
void RelinkDialog::recount() {
    const bool chosen = !to_->text().isEmpty();
    okButton()->setEnabled(chosen);
    const RelinkChoice asked = choice();
    const RelinkCounts counts = count_(asked);
    QString text = tr("%n entries lie in this folder.", nullptr, static_cast<int>(counts.entries));
    if (chosen && counts.entries > 0) {
        text += QLatin1Char(' ');
        // The count may have looked at only part of the entries, and the text then says so: with
        // 5000 entries, 1000 checked and 900 existing, it speaks of 900 files among the first
        // 1000.
        if (counts.checked < counts.entries)
            text += tr("Of the first %1 of them, %2 files exist under the new folder.")
                        .arg(counts.checked)
                        .arg(counts.existing);
        else
            text += tr("%1 of their files exist under the new folder.").arg(counts.existing);
    }
    counts_->setText(text);
}

} // namespace kalvendo
