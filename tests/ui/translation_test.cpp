// The window in the language of the user's locale. CTest runs this test once under
// each of LANG=C, en_GB.UTF-8 and de_DE.UTF-8, with KALVENDO_EXPECTED_LANGUAGE set
// to C, en or de.
#include "support/fakes.h"
#include "ui/find_bar.h"
#include "ui/help_viewer.h"
#include "ui/main_dialog.h"
#include "ui/options_dialog.h"
#include "ui/qt_dialogs.h"
#include "ui/template_dialogs.h"
#include "ui/translations.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

using namespace kalvendo;

namespace {

struct Translation {
    QSet<QString> sources, translations;
    QStringList unfinished; // "context: source" of texts without a translation
};

Translation readTranslation(const QString& language) {
    Translation t;
    QFile file(
        QStringLiteral(KALVENDO_SOURCE_DIR "/resources/translations/kalvendo_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return t;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            t.sources.insert(source);
        } else if (xml.name() == QLatin1String("translation")) {
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString text = xml.readElementText();
            if (!finished || text.isEmpty())
                t.unfinished << context + QStringLiteral(": ") + source;
            t.translations.insert(text);
        }
    }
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
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->accessibleName());
        add(w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            add(edit->placeholderText());
        if (auto* menu = qobject_cast<QMenu*>(w))
            add(menu->title());
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int c = 0; c < header->model()->columnCount(); ++c)
                add(header->model()->headerData(c, Qt::Horizontal).toString());
        for (QAction* action : w->actions()) {
            add(action->text());
            if (action->menu())
                add(action->menu()->title());
        }
    }
    return texts;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

    QString expected = qEnvironmentVariable("KALVENDO_EXPECTED_LANGUAGE");
    test::ScriptedDialogs dialogs;
    test::FakeMedia media;

  private slots:
    void initTestCase() {
        QVERIFY2(!expected.isEmpty(), "KALVENDO_EXPECTED_LANGUAGE is not set");
        const WindowLanguage language = installTranslations(QLocale::system());
        const WindowLanguage wanted = expected == QLatin1String("de") ? WindowLanguage::German
                                      : expected == QLatin1String("en")
                                          ? WindowLanguage::English
                                          : WindowLanguage::SourceTexts;
        QCOMPARE(static_cast<int>(language), static_cast<int>(wanted));
    }

    void aFewTextsInTheLocalesLanguage() {
        struct Case {
            std::function<QString()> shown;
            const char *c, *en, *de;
        };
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
            {[] { return translatedMessage("a text no command shows"); }, "a text no command shows",
             "a text no command shows", "a text no command shows"},
        };
        for (const Case& c : cases) {
            const char* want = expected == QLatin1String("de")   ? c.de
                               : expected == QLatin1String("en") ? c.en
                                                                 : c.c;
            QCOMPARE(c.shown(), QString::fromUtf8(want));
        }
    }

    void everyTextHasBothTranslations() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
            const Translation t = readTranslation(language);
            QVERIFY2(!t.sources.isEmpty(),
                     qPrintable(language + QStringLiteral(": no texts read")));
            QVERIFY2(t.unfinished.isEmpty(),
                     qPrintable(language + QStringLiteral(" lacks: ") + t.unfinished.join(u" | ")));
        }
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
