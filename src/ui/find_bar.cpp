/*
 * Lays out a text field with three buttons and passes what the user does on as signals; it does no
 * searching itself. Text changes and clicks are relayed directly, while Enter and Escape come
 * through keyPressEvent. Whoever listens to the signals has to move to a row or close the bar.
 */
#include "ui/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace kalvendo {

namespace {

// The buttons show only an arrow or icon, so one text serves as both the tooltip and the name for
// screen readers.
QToolButton* barButton(QWidget* parent, const char* name, const QString& spoken) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(spoken);
    button->setToolTip(spoken);
    button->setAutoRaise(true);
    // A click leaves the keyboard in the text field, so typing can go on.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    auto* label = new QLabel(tr("Find:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("findText"));
    edit_->setAccessibleName(tr("Find in Name, Path and Description"));
    edit_->setPlaceholderText(tr("Name, Path, Description"));
    edit_->setClearButtonEnabled(true);
    label->setBuddy(edit_);
    QToolButton* previous = barButton(this, "findPrevious", tr("Previous row found (Shift+F3)"));
    previous->setArrowType(Qt::UpArrow);
    QToolButton* next = barButton(this, "findNext", tr("Next row found (F3)"));
    next->setArrowType(Qt::DownArrow);
    QToolButton* close = barButton(this, "findClose", tr("Close the find bar (Esc)"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    layout->addWidget(label);
    // The stretch of 1 gives the field all the spare width.
    layout->addWidget(edit_, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);
    // Giving the bar the focus puts the cursor in the field.
    setFocusProxy(edit_);

    connect(edit_, &QLineEdit::textChanged, this, &FindBar::textChanged);
    connect(previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
}

// Gets the keys that the field has ignored, which Qt passes up to the parent. QLineEdit ignores
// Enter after handling it, so that key arrives here as well.
void FindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        emit closeRequested();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only Shift is tested, so Enter on the number pad works like Return.
        if (event->modifiers() & Qt::ShiftModifier)
            emit previousRequested();
        else
            emit nextRequested();
        break;
    default:
        break;
    }
    // Keys the text field leaves alone must not reach the list behind the bar.
    event->accept();
}

} // namespace kalvendo
