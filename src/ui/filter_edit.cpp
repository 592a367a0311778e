/*
 * Turns the text of a line edit into queries and reports the outcome through signals. Each text
 * change runs the parser, which ends either in a marked field with a message or in a new shared
 * query. The key handlers decide which keys stay with the field and which go on to the window or
 * the list.
 */
#include "ui/filter_edit.h"

#include "ui/text_bytes.h"

#include <QKeyEvent>

namespace kalvendo {

FilterEdit::FilterEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("filterField"));
    setAccessibleName(tr("Filter"));
    setPlaceholderText(tr("Filter: words, -word, name: rate:44.1k bits:24 ch:mono len:<1"));
    setProperty("help",
                tr("Shows only the rows that match (Ctrl+F). Words look in Name, Path, "
                   "Description and Medium; -word leaves rows out; name: path: desc: "
                   "medium: rate: bits: ch: len: size: look at one column, with <, <=, >, >= "
                   "or a range A-B for numbers."));
    setToolTip(property("help").toString());
    setClearButtonEnabled(true);
    // A query may be long (one pasted from a list of words); a field keeps 32767
    // characters unless told otherwise.
    setMaxLength(1 << 24);
    connect(this, &QLineEdit::textChanged, this, &FilterEdit::readQuery);
}

// A rejected text emits no queryChanged, so receivers keep the query they had.
void FilterEdit::readQuery(const QString& text) {
    auto parsed = FilterQuery::parse(toBytes(text));
    if (const auto* error = std::get_if<FilterError>(&parsed)) {
        mark(true);
        emit queryRejected(error->message());
        return;
    }
    // Read before mark(false) overwrites it: the empty message that clears the error goes out only
    // when the previous text was wrong, not on every keystroke.
    const bool wasMarked = marked_;
    mark(false);
    if (wasMarked)
        emit queryRejected({});
    emit queryChanged(
        std::make_shared<const FilterQuery>(std::move(std::get<FilterQuery>(parsed))));
}

void FilterEdit::mark(bool marked) {
    // Typing on within a wrong text changes no state, so the palette is not set again.
    if (marked == marked_)
        return;
    marked_ = marked;
    setProperty("marked", marked);
    QPalette colours = palette();
    if (marked) {
        colours.setColor(QPalette::Base, QColor(255, 214, 214));
        colours.setColor(QPalette::Text, Qt::black);
    } else {
        // A default palette sets no colours of its own, so the field returns to those it inherits.
        colours = QPalette();
    }
    setPalette(colours);
}

bool FilterEdit::event(QEvent* event) {
    // With no text selected, Ctrl+C is not the field's: the window's copies the
    // selected rows' files. Escape is the field's, so that no window key takes it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && !hasSelectedText()) {
            // Ignoring the override lets Ctrl+C run as a shortcut; returning here keeps QLineEdit
            // from claiming it.
            event->ignore();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void FilterEdit::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries the keypad modifier, which must not count as a modifier
    // here.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        // Clearing a non-empty field runs readQuery at once, so the empty query is out before the
        // list is asked for.
        clear();
        emit listRequested();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit listRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kalvendo
