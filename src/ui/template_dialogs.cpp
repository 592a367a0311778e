/*
 * Builds small message and input dialogs from coordinates in dialog units, a measure that scales
 * with the dialog's font. Each derived constructor places its labels, fields and buttons as direct
 * children of the dialog, and the fitting pass that runs just before showing looks at those
 * children alone. The buttons close the dialog through accept or reject; what was entered or
 * chosen is then read from the field or the stored answer.
 */
#include "ui/template_dialogs.h"

#include "core/version.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QFrame>

#include <algorithm>

namespace kalvendo {

TemplateDialog::TemplateDialog(QWidget* parent, const QString& caption, int widthUnits,
                               int heightUnits)
    : QDialog(parent) {
    // The font must be set first: the size below is measured from it, and so is every rectangle
    // units() gives later.
    setFont(smallDialogFont());
    setWindowTitle(caption);
    setFixedSize(DialogUnits(font()).size(widthUnits, heightUnits));
}

void TemplateDialog::setVisible(bool visible) {
    // Only the change from hidden to visible fits the texts, and it does so before the base call,
    // so the size is settled when the window appears.
    if (visible && !isVisible())
        fitTexts();
    QDialog::setVisible(visible);
}

// Measures each direct child, widens it to the right, and keeps the largest overhang past the
// right margin. A label at x 20 that needs 200 pixels in a dialog 210 wide with a margin of 8
// overhangs by 20 + 200 - 202 = 18, so the dialog becomes 228 wide.
void TemplateDialog::fitTexts() {
    const DialogUnits dialogUnits(font());
    const int margin = dialogUnits.x(4);
    int overflow = 0;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        int needed = 0;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            needed = check->sizeHint().width();
        } else if (auto* label = qobject_cast<QLabel*>(w);
                   label && !label->text().isEmpty() && label->pixmap().isNull()) {
            // A wrapping label fits when its lines fit in its height and none of its
            // words is wider than it.
            const int frame = 2 * (label->frameWidth() + label->margin());
            if (label->wordWrap()) {
                // The huge height leaves the width alone to decide the line breaks; a single word
                // too long for the label shows up as a result wider than the label.
                const QRect laidOut = label->fontMetrics().boundingRect(
                    QRect(0, 0, label->width() - frame, 1 << 20), Qt::TextWordWrap, label->text());
                if (laidOut.width() <= label->width() - frame &&
                    laidOut.height() <= label->height() - frame)
                    continue;
            }
            needed = label->fontMetrics().size(0, label->text()).width() + frame + 1;
        }
        // Widgets that are neither check boxes nor labels with text still have needed at 0 and are
        // passed over here.
        if (needed <= w->width())
            continue;
        w->resize(needed, w->height());
        overflow = std::max(overflow, w->x() + needed - (width() - margin));
    }
    if (overflow <= 0)
        return;
    // The loop below needs the width from before the widening to tell which frames touched the
    // edge. Its exact meta-object test leaves labels out, since QLabel is itself a QFrame.
    const int oldWidth = width();
    setFixedSize(oldWidth + overflow, height());
    // Frames that reached the right edge go on reaching it.
    for (QFrame* frame : findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (frame->metaObject() == &QFrame::staticMetaObject &&
            frame->geometry().right() >= oldWidth - 2 * margin)
            frame->resize(frame->width() + overflow, frame->height());
}

QRect TemplateDialog::units(int x, int y, int w, int h) const {
    return DialogUnits(font()).rect(x, y, w, h);
}

QPushButton* TemplateDialog::addButton(const QString& text, int x, int y, bool isDefault,
                                       bool accepts) {
    auto* button = new QPushButton(text, this);
    button->setGeometry(units(x, y, 50, 14));
    button->setDefault(isDefault);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter from the default button.
    button->setAutoDefault(isDefault);
    connect(button, &QPushButton::clicked, this, accepts ? &QDialog::accept : &QDialog::reject);
    return button;
}

QLabel* TemplateDialog::addLabel(const QString& text, const QRect& where, Qt::Alignment alignment) {
    auto* widget = new QLabel(text, this);
    widget->setGeometry(where);
    widget->setAlignment(alignment);
    // With wrapping on, fitTexts first tries the text on several lines within the given height
    // before it widens the label.
    widget->setWordWrap(true);
    return widget;
}

CdTitleDialog::CdTitleDialog(QWidget* parent) : TemplateDialog(parent, tr("CD-Titel"), 122, 58) {
    QLabel* prompt = addLabel(tr("Titel of the CD:"), units(7, 7, 108, 8));
    edit_ = new QLineEdit(this);
    // The label names the field for a screen reader.
    prompt->setBuddy(edit_);
    edit_->setObjectName(QStringLiteral("cdTitle"));
    edit_->setGeometry(units(7, 18, 108, 13));
    addButton(tr("Cancel"), 7, 38, false, false)->setObjectName(QStringLiteral("cancel"));
    addButton(tr("GO >"), 65, 38, true, true)->setObjectName(QStringLiteral("go"));
    edit_->setFocus();
}

InsertCdDialog::InsertCdDialog(QWidget* parent, const QString& cdTitle)
    : TemplateDialog(parent, tr("CD"), 165, 78) {
    addLabel(tr("Please insert the CD"), units(7, 7, 151, 8), Qt::AlignHCenter);
    addLabel(cdTitle, units(7, 20, 151, 8), Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("cdTitle"));
    addLabel(tr("into your CD-ROM drive."), units(7, 33, 151, 8), Qt::AlignHCenter);
    addButton(tr("OK"), 26, 54, true, true);
    addButton(tr("Cancel"), 89, 54, false, false);
}

DescriptionDialog::DescriptionDialog(QWidget* parent, const QString& current)
    : TemplateDialog(parent, tr("Change description"), 187, 74) {
    QLabel* prompt = addLabel(tr("New description:"), units(7, 7, 173, 8));
    edit_ = new QLineEdit(current, this);
    prompt->setBuddy(edit_);
    edit_->setObjectName(QStringLiteral("newDescription"));
    edit_->setGeometry(units(7, 20, 173, 13));
    addButton(tr("OK"), 68, 50, true, true);
    edit_->setFocus();
}

ExtensionErrorDialog::ExtensionErrorDialog(QWidget* parent)
    : TemplateDialog(parent, tr("Fehler"), 120, 49) {
    addLabel(tr("Please choose a file with .kvd extension"), units(4, 5, 112, 19),
             Qt::AlignHCenter | Qt::AlignTop);
    addButton(tr("OK"), 35, 28, true, true);
}

SaveChangesDialog::SaveChangesDialog(QWidget* parent)
    : TemplateDialog(parent, QStringLiteral("Kalvendo"), 170, 46) {
    addLabel(tr("Save changes?"), units(7, 7, 156, 10));
    const std::pair<const char*, SaveChangesAnswer> buttons[] = {
        {QT_TR_NOOP("Save"), SaveChangesAnswer::Save},
        {QT_TR_NOOP("Discard"), SaveChangesAnswer::Discard},
        {QT_TR_NOOP("Cancel"), SaveChangesAnswer::Cancel},
    };
    int x = 7;
    for (const auto& [text, answer] : buttons) {
        const bool isSave = answer == SaveChangesAnswer::Save;
        // Only Save accepts. Discard and Cancel both reject, so the dialog's result code cannot
        // tell them apart; answer() can.
        QPushButton* button = addButton(tr(text), x, 25, isSave, isSave);
        // The name comes from the untranslated text, so it is the same in every language.
        button->setObjectName(QLatin1String(text).toString().toLower());
        // addButton connected accept or reject first, so this runs after the dialog has begun to
        // close: the answer is there once exec() returns, but not yet in a slot on finished().
        connect(button, &QPushButton::clicked, this, [this, answer = answer] { answer_ = answer; });
        // Buttons are 50 units wide with a gap of 3: they start at 7, 60 and 113, and the last
        // ends at 163, 7 short of the dialog's 170.
        x += 53;
    }
}

AboutDialog::AboutDialog(QWidget* parent) : TemplateDialog(parent, tr("About Kalvendo"), 167, 88) {
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon129"));
    icon->setAccessibleName(QStringLiteral("Kalvendo"));
    const QRect where = units(11, 17, 20, 20);
    // Only the corner follows the dialog units; the icon stays 32 pixels square whatever the font.
    icon->setGeometry(where.topLeft().x(), where.top(), 32, 32);
    icon->setPixmap(aboutIcon(32, icon->devicePixelRatioF()));
    addLabel(tr("Kalvendo, Version %1").arg(QLatin1String(programVersion)), units(39, 10, 119, 8))
        ->setTextFormat(Qt::PlainText);
    auto* ok = addButton(tr("OK"), 126, 67, true, true);
    // addButton's usual 50 units would end at 176, outside a dialog of 167; with 32 the button
    // ends at 158.
    ok->setGeometry(units(126, 67, 32, 14));
}

} // namespace kalvendo
