// The window in the language of the user's locale. CTest runs this test once under
// each of LANG=C, en_GB.UTF-8 and de_DE.UTF-8, with KALVENDO_EXPECTED_LANGUAGE set
// to C, en or de.
#include "core/filter_query.h"
#include "support/fakes.h"
#include "ui/find_bar.h"
#include "ui/help_viewer.h"
#include "ui/main_dialog.h"
#include "ui/options_dialog.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/qt_dialogs.h"
#include "ui/template_dialogs.h"
#include "ui/translations.h"
#include "ui/window_drop.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

using namespace kalvendo;

namespace {

// The sets keep no link between a source text and its translation: the tests only ask whether a
// text occurs, so one used in several contexts counts once.
struct Translation {
    QSet<QString> sources, translations;
    QStringList unfinished; // "context: source" of texts without a translation
};

// Walks through the XML once and remembers the last context name and source text, so that a
// translation can be reported under them. This relies on the order in the file: name before its
// messages, source before its translation. A file that cannot be opened gives an empty result,
// which callers must not take for a complete translation.
Translation readTranslation(const QString& language) {
    Translation t;
    // The path is joined from adjacent string literals, so KALVENDO_SOURCE_DIR must be defined as
    // a quoted string.
    QFile file(
        QStringLiteral(KALVENDO_SOURCE_DIR "/resources/translations/kalvendo_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return t;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        // On malformed XML readNext returns Invalid and atEnd becomes true, so the loop ends and
        // the error is picked up below.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            t.sources.insert(source);
        } else if (xml.name() == QLatin1String("translation")) {
            // Whatever the type attribute says, its presence counts as not finished: "unfinished",
            // "vanished" and "obsolete" are treated alike.
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            // Plural forms come as child elements, read here as one text.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!finished || text.isEmpty())
                t.unfinished << context + QStringLiteral(": ") + source;
            // Inserted even if it was just listed as unfinished; a window showing such a text is
            // still showing this language.
            t.translations.insert(text);
        }
    }
    // A parse error is put among the unfinished texts, so a file that breaks off halfway fails
    // everyTextHasBothTranslations with the reason.
    if (xml.hasError())
        t.unfinished << QStringLiteral("unreadable: ") + xml.errorString();
    return t;
}

// Every text a user can read or a screen reader says, of a widget and all it holds.
QStringList shownTexts(QWidget* top) {
    QStringList texts;
    auto add = [&](const QString& text) {
        if (!text.isEmpty())
            texts << text;
    };
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    // findChildren does not include the widget it is called on. Putting top first also makes a
    // dialog's title the first text, and aFewTextsInTheLocalesLanguage counts on that order when
    // it takes value(1).
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        // Only a window shows its title; a title set on an embedded widget is never seen.
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->accessibleName());
        add(w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        // A picture button's text names its picture; the picture is what is seen.
        if (auto* button = qobject_cast<QAbstractButton*>(w);
            button && !qobject_cast<PictureButton*>(w))
            add(button->text());
        // The typed contents are the user's own data, so just the placeholder is taken.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            add(edit->placeholderText());
        if (auto* menu = qobject_cast<QMenu*>(w))
            add(menu->title());
        // Column captions belong to the model and not to a child widget, so they are asked for one
        // by one. A header without a model has none.
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int c = 0; c < header->model()->columnCount(); ++c)
                add(header->model()->headerData(c, Qt::Horizontal).toString());
        // An action can be attached to several widgets, so a text may be listed more than once;
        // callers that report texts remove the duplicates.
        for (QAction* action : w->actions()) {
            add(action->text());
            if (action->menu())
                add(action->menu()->title());
        }
    }
    return texts;
}

// A translation with its %1, %2 ... filled in.
bool filledIn(const Translation& t, const QString& text) {
    for (const QString& translation : t.translations) {
        // Translations without a placeholder are left to the exact lookup that the caller makes
        // first.
        if (!translation.contains(QLatin1Char('%')))
            continue;
        // For example, "%1 gefunden" splits into "" and " gefunden", which are joined again as ".*
        // gefunden" and so match "12 gefunden".
        QStringList pieces = translation.split(QRegularExpression(QStringLiteral("%\\d")));
        // Each piece is escaped before joining: brackets and dots in a text must be taken
        // literally, while the ".*" put between the pieces must not be.
        for (QString& piece : pieces)
            piece = QRegularExpression::escape(piece);
        const QString pattern = pieces.join(QStringLiteral(".*"));
        // The pattern is anchored so that it has to cover the whole text; otherwise a short
        // translation would be found inside a longer, untranslated one.
        if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch())
            return true;
    }
    return false;
}

// Texts that are the same in every language: names, numbers, symbols.
bool languageNeutral(const QString& text) {
    // "Vol 1" and "old" are the values that everyWindow hands to the insert CD and description
    // dialogs. Change them in both places together, or the test reports its own data as
    // untranslated.
    static const QSet<QString> names = {QStringLiteral("Kalvendo"), QStringLiteral("Kalvendo 1.0"),
                                        QStringLiteral("Vol 1"), QStringLiteral("old")};
    bool letters = false;
    for (QChar c : text)
        letters = letters || c.isLetter();
    return !letters || names.contains(text);
}

} // namespace

// The fakes live as long as the test object, so what they record carries over from one test to the
// next. The windows are built inside the tests, after initTestCase has installed the translations.
class TranslationTest : public QObject {
    Q_OBJECT

    QString expected = qEnvironmentVariable("KALVENDO_EXPECTED_LANGUAGE");
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

    // The window's own texts and every dialog's, as they are shown.
    std::vector<std::pair<QString, QStringList>> everyWindow() {
        std::vector<std::pair<QString, QStringList>> all;
        // The texts are copied into the list at once, so the result stays valid after the windows
        // are destroyed on return.
        auto take = [&](const QString& name, QWidget* w) { all.emplace_back(name, shownTexts(w)); };
        MainDialog main(&dialogs, &media);
        take(QStringLiteral("main window"), &main);
        FindBar find(nullptr);
        take(QStringLiteral("find bar"), &find);
        CdTitleDialog cd(nullptr);
        take(QStringLiteral("CD title"), &cd);
        InsertCdDialog insert(nullptr, QStringLiteral("Vol 1"));
        take(QStringLiteral("insert CD"), &insert);
        DescriptionDialog description(nullptr, QStringLiteral("old"));
        take(QStringLiteral("description"), &description);
        ExtensionErrorDialog extension(nullptr);
        take(QStringLiteral("extension error"), &extension);
        AboutDialog about(nullptr);
        take(QStringLiteral("about"), &about);
        HelpViewer help(nullptr);
        take(QStringLiteral("help"), &help);
        return all;
    }

  private slots:
    void initTestCase() {
        // Without this check an unset variable would pass for the C locale and expect the source
        // texts.
        QVERIFY2(!expected.isEmpty(), "KALVENDO_EXPECTED_LANGUAGE is not set");
        // The system locale comes from the environment of the process, so one run can test only
        // one language.
        const WindowLanguage language = installTranslations(QLocale::system());
        const WindowLanguage wanted = expected == QLatin1String("de") ? WindowLanguage::German
                                      : expected == QLatin1String("en")
                                          ? WindowLanguage::English
                                          : WindowLanguage::SourceTexts;
        QCOMPARE(static_cast<int>(language), static_cast<int>(wanted));
    }

    void aFewTextsInTheLocalesLanguage() {
        // shown builds its widget when called and returns a copy of the text, so the widget is
        // gone before the comparison. The three strings are the texts expected under C, English
        // and German.
        struct Case {
            std::function<QString()> shown;
            const char *c, *en, *de;
        };
        // The source texts mix German and English, so English needs a translation too: "CD-Titel"
        // becomes "CD title". translatedMessage is given a finished message, not its template, and
        // has to find the values in it: "12 found" gives "12 gefunden". The "%1" in the scanned
        // path must come through as it is and not be filled again, and an unknown text comes back
        // unchanged.
        const Case cases[] = {
            {[] { return CdTitleDialog(nullptr).windowTitle(); }, "CD-Titel", "CD title",
             "CD-Titel"},
            {[] { return shownTexts(std::make_unique<CdTitleDialog>(nullptr).get()).value(1); },
             "Titel of the CD:", "Title of the CD:", "Titel der CD:"},
            {[] { return ExtensionErrorDialog(nullptr).windowTitle(); }, "Fehler", "Error",
             "Fehler"},
            {[] { return translatedMessage("Kann Source-File nicht öffnen"); },
             "Kann Source-File nicht öffnen", "Cannot open the source file",
             "Kann die Quelldatei nicht öffnen"},
            {[] { return translatedMessage("Scanning /media/cd/Drums %1"); },
             "Scanning /media/cd/Drums %1", "Scanning /media/cd/Drums %1",
             "Durchsuche /media/cd/Drums %1"},
            {[] { return translatedMessage("Sample-Database"); }, "Sample-Database",
             "Sample catalogue", "Sample-Datenbank"},
            {[] { return translatedMessage("12 found"); }, "12 found", "12 found", "12 gefunden"},
            {[] {
                 return WindowDrop::refusal(DroppedItems{{"/a.kvd", "/b.kvd"}, {}, {}, 0, 0});
             },
             "A database is opened only when dropped alone",
             "A database is opened only when dropped alone",
             "Eine Datenbank öffnet sich nur allein abgelegt"},
            {[] {
                 // The last two values, 1 and 1, add up to the 2 in the text. The source text
                 // writes "item(s)", while both translations show a plural form.
                 return WindowDrop::refusal(DroppedItems{{}, {"/f"}, {}, 1, 1});
             },
             "2 item(s) left out: not .kvd, folder or sound file",
             "2 items left out: not .kvd, folder or sound file",
             "2 Elemente ausgelassen: nicht .kvd, Ordner oder Sound"},
            {[] { return translatedMessage("a text no command shows"); }, "a text no command shows",
             "a text no command shows", "a text no command shows"},
        };
        for (const Case& c : cases) {
            const char* want = expected == QLatin1String("de")   ? c.de
                               : expected == QLatin1String("en") ? c.en
                                                                 : c.c;
            // The expected strings contain umlauts, so they are decoded as UTF-8 and not as
            // Latin-1.
            QCOMPARE(c.shown(), QString::fromUtf8(want));
        }
    }

    void everyTextHasBothTranslations() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
            const Translation t = readTranslation(language);
            // Checked first because a file that could not be opened has no unfinished texts either
            // and would pass the next check.
            QVERIFY2(!t.sources.isEmpty(),
                     qPrintable(language + QStringLiteral(": no texts read")));
            QVERIFY2(t.unfinished.isEmpty(),
                     qPrintable(language + QStringLiteral(" lacks: ") + t.unfinished.join(u" | ")));
        }
    }

    // A text that is shown but not in the window's language: it does not go through
    // the translation, or its translation is missing.
    void everyShownTextIsInTheWindowsLanguage() {
        if (expected == QLatin1String("C"))
            QSKIP("the C locale shows the source texts");
        const Translation t = readTranslation(expected);
        QStringList foreign;
        // A text passes if it is the translation of some source text, not necessarily of the one
        // meant in that place. The misses are gathered with their window's name, so one run
        // reports them together.
        for (const auto& [window, texts] : everyWindow())
            for (const QString& text : texts)
                if (!t.translations.contains(text) && !filledIn(t, text) && !languageNeutral(text))
                    foreign << window + QStringLiteral(": ") + text;
        foreign.removeDuplicates();
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u" | ")));
    }

    // A translation longer than the layout's words is still read whole: no text of a
    // small dialog is cut at its right or bottom edge, nor runs out of the dialog.
    void everyDialogsTextsFitWhereTheyAre() {
        // Declared before the dialogs so that it is destroyed after the options dialog that was
        // given it.
        Settings settings;
        // Hides the member of the same name; these are real dialogs, not the scripted ones.
        std::vector<std::pair<QString, std::unique_ptr<TemplateDialog>>> dialogs;
        dialogs.emplace_back(QStringLiteral("options"),
                             std::make_unique<OptionsDialog>(nullptr, settings));
        dialogs.emplace_back(QStringLiteral("CD title"), std::make_unique<CdTitleDialog>(nullptr));
        dialogs.emplace_back(QStringLiteral("insert CD"),
                             std::make_unique<InsertCdDialog>(nullptr, QStringLiteral("Vol 1")));
        dialogs.emplace_back(QStringLiteral("description"),
                             std::make_unique<DescriptionDialog>(nullptr, QStringLiteral("old")));
        dialogs.emplace_back(QStringLiteral("extension error"),
                             std::make_unique<ExtensionErrorDialog>(nullptr));
        dialogs.emplace_back(QStringLiteral("save changes"),
                             std::make_unique<SaveChangesDialog>(nullptr));
        dialogs.emplace_back(QStringLiteral("about"), std::make_unique<AboutDialog>(nullptr));
        QStringList cut;
        for (auto& [name, dialog] : dialogs) {
            // Shown before measuring, so that sizes and positions are those the user gets.
            dialog->show();
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                bool fits = true;
                QString text;
                if (auto* check = qobject_cast<QCheckBox*>(w)) {
                    text = check->text();
                    // The size hint includes the box beside the text, so it is the width that the
                    // whole control needs.
                    fits = check->sizeHint().width() <= check->width();
                } else if (auto* label = qobject_cast<QLabel*>(w);
                           label && !label->text().isEmpty()) {
                    text = label->text();
                    // Laid out as the label lays it out: a word wider than the
                    // label is cut, and lines below its height are not seen.
                    const int frame = 2 * (label->frameWidth() + label->margin());
                    // The frame and margin are taken off on both sides: with a frame of 1 and a
                    // margin of 2, a label of 100 by 20 leaves 94 by 14 for the text.
                    const QRect room(0, 0, label->width() - frame, label->height() - frame);
                    // The height offered is practically unlimited, so the result tells how tall
                    // the wrapped text really is. Without word wrap the text is not broken to the
                    // width, and one that is too long shows up as too wide.
                    const QRect laidOut = label->fontMetrics().boundingRect(
                        QRect(0, 0, room.width(), 1 << 20),
                        label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
                    fits = laidOut.width() <= room.width() && laidOut.height() <= room.height();
                }
                // text is still empty for widgets that are neither check boxes nor labels with a
                // text, and they are passed over. geometry() is in the parent's coordinates, so
                // the comparison with the dialog's rectangle is meant for widgets placed directly
                // on the dialog.
                if (!text.isEmpty() && (!fits || !dialog->rect().contains(w->geometry())))
                    cut << name + QStringLiteral(": ") + text;
            }
            dialog->hide();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | ")));
    }

    // F1 opens the page of the window's language. Both pages have the same topics,
    // and the German one names every shortcut as the German menus show it.
    void theHelpPageIsInTheWindowsLanguage() {
        // Lists the id attributes of a page in the order they occur, so topics in a different
        // order count as a difference too. An unreadable page gives one entry with its own name,
        // so two unreadable pages do not compare equal.
        auto ids = [](const QString& page) {
            QFile file(QStringLiteral(KALVENDO_SOURCE_DIR "/resources/") + page);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList{QStringLiteral("unreadable: ") + page};
            static const QRegularExpression id(QStringLiteral("id=\"([^\"]+)\""));
            QStringList found;
            for (auto m = id.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();)
                found << m.next().captured(1);
            return found;
        };
        QCOMPARE(ids(QStringLiteral("kalvendo-help.de.html")),
                 ids(QStringLiteral("kalvendo-help.html")));
        MainDialog main(&dialogs, &media);
        main.runCommand(command::help);
        HelpViewer* help = main.helpViewer();
        QVERIFY(help);
        // The rendered text without markup, so the searches below see what a reader sees.
        const QString page = help->browser()->toPlainText();
        const bool german = expected == QLatin1String("de");
        // Tested in both directions: each page has to show its own words and lack the other's.
        // Under C the English page is expected.
        QCOMPARE(page.contains(QStringLiteral("Die Liste")), german);
        QCOMPARE(page.contains(QStringLiteral("The list")), !german);
        if (!german)
            return;
        QStringList missing;
        for (QAction* action : main.findChildren<QAction*>())
            for (const QKeySequence& keys : action->shortcuts())
                if (!page.contains(keys.toString(QKeySequence::NativeText)))
                    missing << action->text() + QLatin1Char(' ') +
                                   keys.toString(QKeySequence::NativeText);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // Alt and a letter opens one menu each, in every language: no two menu titles
    // share their underlined letter.
    void everyMenuHasAnAltLetterOfItsOwn() {
        MainDialog main(&dialogs, &media);
        QStringList letters;
        for (QAction* action : main.menuBar()->actions()) {
            const QString title = action->text();
            // A title "&File" would give position 0 and the letter "f". An ampersand at the very
            // end is refused, as no letter follows it.
            const qsizetype at = title.indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < title.size(), qPrintable(title));
            // Lower case, because Alt with a letter does not tell "F" from "f".
            const QString letter = title.mid(at + 1, 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(title));
            letters << letter;
        }
    }

    // The words drawn into the picture buttons are the window's language, and the
    // picture shows them: under German it differs from the one of the source words.
    void thePictureButtonsDrawTheirWordsInTheWindowsLanguage() {
        // Under C the loop goes on before it looks at the translation, so "en" merely names a file
        // that exists.
        const Translation t =
            readTranslation(expected == QLatin1String("C") ? QStringLiteral("en") : expected);
        // The caption is the key of a picture and may differ from the word drawn: "HILFE" stands
        // for "Help" in the source texts.
        const struct {
            const char *caption, *source;
        } pictures[] = {
            {"PLAYALL", "All"}, {"SCANHD", "Scan HD"}, {"SCANCD", "Scan CD"}, {"HILFE", "Help"}};
        for (const auto& picture : pictures) {
            const QString caption = QLatin1String(picture.caption);
            const QString word = pictureWord(caption);
            if (expected == QLatin1String("C")) {
                QCOMPARE(word, QLatin1String(picture.source));
                continue;
            }
            QVERIFY2(t.translations.contains(word), qPrintable(word));
            if (expected != QLatin1String("de"))
                continue;
            // If the words were the same, the pictures could be too, and the comparison below
            // would prove nothing.
            QVERIFY(word != QLatin1String(picture.source));
            const QImage shown = buttonImage(caption, false, 2);
            const QImage source = [&] {
                // The same picture with the source words: every translation set aside.
                auto* app = QCoreApplication::instance();
                // Only translators that are children of the application are found. If
                // installTranslations gave them another parent, they would stay in force here and
                // both pictures would show German.
                QList<QTranslator*> installed = app->findChildren<QTranslator*>();
                for (QTranslator* translator : installed)
                    QCoreApplication::removeTranslator(translator);
                QImage image = buttonImage(caption, false, 2);
                // Put back before returning, as the tests that follow need them. Qt asks the
                // translator installed last first, so the order decides which one wins for a text
                // that several of them know.
                for (QTranslator* translator : installed)
                    QCoreApplication::installTranslator(translator);
                return image;
            }();
            // The same arguments must give a different picture once the language changes, so
            // buttonImage may not reuse a picture by its caption alone.
            QVERIFY2(shown != source, picture.caption);
        }
    }

    // Why a filter term was refused, for every field the filter knows: the field
    // names (query words) stay, every other word is the window's language.
    void everyFilterErrorIsInTheWindowsLanguage() {
        if (expected != QLatin1String("de"))
            QSKIP("the English words are the source texts");
        // Gives the error as a copy, since the parse result ends with the call, and nothing if the
        // filter accepts the query.
        auto errorOf = [](const std::string& query) {
            auto parsed = FilterQuery::parse(query);
            const auto* error = std::get_if<FilterError>(&parsed);
            return error ? std::optional<FilterError>(*error) : std::nullopt;
        };
        const std::optional<FilterError> unknown = errorOf("colour:red");
        QVERIFY(unknown);
        // "... (the fields are name: path: ...)": the field names, each with its colon.
        const std::string& listed = unknown->reason;
        // The fields are read from the error text itself, so a field added to that list is tested
        // without a change here. The text must keep the form of an opening bracket followed by
        // names that each end in a colon.
        const std::size_t open = listed.find('(');
        QVERIFY(open != std::string::npos);
        // Two errors that the loop below does not produce: an unknown field, and a range that runs
        // backwards from 5 to 1.
        QStringList queries{QStringLiteral("colour:red"), QStringLiteral("len:5-1")};
        const QString fieldList = QString::fromStdString(listed.substr(open));
        // In "(the fields are name: path:" only "name" and "path" match, because the other words
        // have no colon directly after them. A field called "len" then gives the query "len:<zz",
        // a comparison with something that is not a number.
        static const QRegularExpression fieldName(QStringLiteral("([a-z]+):"));
        for (auto match = fieldName.globalMatch(fieldList); match.hasNext();)
            queries << match.next().captured(1) + QStringLiteral(":<zz");
        QStringList english;
        for (const QString& query : queries) {
            const std::optional<FilterError> error = errorOf(query.toStdString());
            if (!error)
                continue; // a text field takes any value
            const QString shown = translatedMessage(error->message());
            // Pieces of the English messages, one of which is enough to show an untranslated part.
            // The spaces around " of " and the like keep them from matching inside a longer word.
            for (const char* word : {"Bad filter", "needs", "there is", "range runs", " such as ",
                                     " or a number", " of "})
                if (shown.contains(QLatin1String(word)))
                    english << shown;
        }
        english.removeDuplicates();
        QVERIFY2(english.isEmpty(), qPrintable(english.join(u" | ")));
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
