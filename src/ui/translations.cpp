/*
 * Chooses the window's language, installs its translators and translates finished command
 * messages. Such a message arrives with its names and numbers already put in, so it is compared
 * with patterns cut from the tables of source texts; a match yields the source text to look up and
 * the parts to put back. Parts go through the same search against a second table, because some are
 * translatable texts themselves. The patterns are built once, at first use, while the translation
 * is looked up at each call and so follows the translators installed by then.
 */
#include "ui/translations.h"

#include "ui/text_bytes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kalvendo {

namespace {

// The texts that the commands below the window show, as the commands write them.
const char* const messageTexts[] = {
    QT_TRANSLATE_NOOP("Messages", "Database loaded"),
    QT_TRANSLATE_NOOP("Messages", "Loading database..."),
    QT_TRANSLATE_NOOP("Messages", "Freeing memory"),
    QT_TRANSLATE_NOOP("Messages", "Some sound-files could not be found.\n"
                                  "The invalid references have been deleted from the database."),
    QT_TRANSLATE_NOOP("Messages", "The database could not be saved:\n%1"),
    QT_TRANSLATE_NOOP("Messages", "The database could not be opened:\n%1"),
    QT_TRANSLATE_NOOP("Messages", "This is not a Kalvendo database:\n%1"),
    QT_TRANSLATE_NOOP("Messages", "Sample-Database"),
    QT_TRANSLATE_NOOP("Messages", "Scanning %1"),
    QT_TRANSLATE_NOOP("Messages", "HD-Scan completed"),
    QT_TRANSLATE_NOOP("Messages", "CD-Scan completed"),
    QT_TRANSLATE_NOOP("Messages", "The scan stopped early: there was not enough memory."),
    QT_TRANSLATE_NOOP("Messages", "The scan was interrupted."),
    QT_TRANSLATE_NOOP("Messages", "Scan cancelled: %1 files added"),
    QT_TRANSLATE_NOOP("Messages", "A scan is running: wait until it has ended, or cancel it."),
    QT_TRANSLATE_NOOP("Messages", "Folders that could not be read (permission denied): %1"),
    QT_TRANSLATE_NOOP("Messages", "Folders not entered (deeper than the system's path limit): %1"),
    QT_TRANSLATE_NOOP("Messages", "No file(s) selected"),
    QT_TRANSLATE_NOOP("Messages", "No files found"),
    QT_TRANSLATE_NOOP("Messages", "%1 found"),
    QT_TRANSLATE_NOOP("Messages", "File not found : \n%1"),
    QT_TRANSLATE_NOOP("Messages", "Playing %1"),
    QT_TRANSLATE_NOOP("Messages", "Cannot play %1"),
    QT_TRANSLATE_NOOP("Messages", "Kann Source-File nicht öffnen"),
    QT_TRANSLATE_NOOP("Messages", "Kann Source-File nicht öffnen: %1"),
    QT_TRANSLATE_NOOP("Messages", "Source and destination are the same file"),
    QT_TRANSLATE_NOOP("Messages", "Unable to open destination-file"),
    QT_TRANSLATE_NOOP("Messages", "Unable to write destination-file"),
    QT_TRANSLATE_NOOP("Messages", "This file cannot be deleted."),
    QT_TRANSLATE_NOOP("Messages", "Delete 1 file from the disk?\n\n%1"),
    QT_TRANSLATE_NOOP("Messages", "Delete %1 files from the disk?\n\n%2"),
    QT_TRANSLATE_NOOP("Messages", "Delete 1 file from the disk permanently?\n\n%1"),
    QT_TRANSLATE_NOOP("Messages", "Delete %1 files from the disk permanently?\n\n%2"),
    QT_TRANSLATE_NOOP("Messages", "Delete"),
    QT_TRANSLATE_NOOP("Messages", "Cancel"),
    QT_TRANSLATE_NOOP("Messages",
                      "The database was changed by another program since it was opened."),
    QT_TRANSLATE_NOOP("Messages", "Overwrite"),
    QT_TRANSLATE_NOOP("Messages", "Save as..."),
    QT_TRANSLATE_NOOP("Messages", "Error"),
    QT_TRANSLATE_NOOP("Messages", "sound-files"),
    QT_TRANSLATE_NOOP("Messages",
                      "Database loaded; 1 entry was kept because their medium is offline"),
    QT_TRANSLATE_NOOP("Messages",
                      "Database loaded; %1 entries were kept because their medium is offline"),
    QT_TRANSLATE_NOOP("Messages", "Some sound-files could not be found.\n"
                                  "The invalid references have been deleted from the database.\n"
                                  "1 entry was kept because their medium is offline."),
    QT_TRANSLATE_NOOP("Messages", "Some sound-files could not be found.\n"
                                  "The invalid references have been deleted from the database.\n"
                                  "%1 entries were kept because their medium is offline."),
    QT_TRANSLATE_NOOP("Messages", "offline: %1 (medium %2)"),
    QT_TRANSLATE_NOOP("Messages", "missing: %1"),
    QT_TRANSLATE_NOOP("Messages", "%1 entries relinked"),
    QT_TRANSLATE_NOOP("Messages", "%1 duplicates selected"),
    QT_TRANSLATE_NOOP(
        "Messages",
        "The facts of the sounds could not be saved to %1: another program is using it."),
    QT_TRANSLATE_NOOP("Messages",
                      "The facts of the sounds could not be saved to %1: it is damaged."),
    QT_TRANSLATE_NOOP("Messages", "The facts of the sounds could not be saved to %1: it belongs to "
                                  "another program or version."),
    QT_TRANSLATE_NOOP(
        "Messages",
        "The facts of the sounds could not be read from %1: another program is using it."),
    QT_TRANSLATE_NOOP("Messages",
                      "The facts of the sounds could not be read from %1: it is damaged."),
    QT_TRANSLATE_NOOP("Messages", "The facts of the sounds could not be read from %1: it belongs "
                                  "to another program or version."),
    QT_TRANSLATE_NOOP("Messages", "Bad filter term \"%1\": %2"),
};

// The words the picture buttons draw (pictureWord, in the pictures' own library,
// which the translations do not read).
[[maybe_unused]] const char* const pictureWords[] = {
    QT_TRANSLATE_NOOP("Pictures", "All"),
    QT_TRANSLATE_NOOP("Pictures", "Scan HD"),
    QT_TRANSLATE_NOOP("Pictures", "Scan CD"),
    QT_TRANSLATE_NOOP("Pictures", "Help"),
};

// Texts that come only inside another message, in one of its parts: why a filter
// term was refused, and what a field's value may be.
const char* const partTexts[] = {
    QT_TRANSLATE_NOOP("Messages", "there is no field %1: (the fields are %2)"),
    QT_TRANSLATE_NOOP("Messages", "%1: needs %2, or <N, <=N, >N, >=N or a range A-B"),
    QT_TRANSLATE_NOOP("Messages",
                      "the range runs backwards: %1 is above %2; write the smaller end first"),
    QT_TRANSLATE_NOOP("Messages", "a frequency in Hz such as 44100 or 44.1k"),
    QT_TRANSLATE_NOOP("Messages", "a number of bits such as 16 or 24"),
    QT_TRANSLATE_NOOP("Messages", "mono, stereo or a number of channels"),
    QT_TRANSLATE_NOOP("Messages", "a time in seconds such as 1 or 10.5"),
    QT_TRANSLATE_NOOP("Messages", "a size in bytes such as 5000, 64k or 1.5m"),
    QT_TRANSLATE_NOOP("Messages", "%1: needs %2"),
    QT_TRANSLATE_NOOP("Messages", "a loudness in LUFS such as -23 or -14.5"),
    QT_TRANSLATE_NOOP("Messages", "a level in dBFS such as -1 or -0.5"),
    QT_TRANSLATE_NOOP("Messages", "a tempo in beats per minute such as 120"),
    QT_TRANSLATE_NOOP("Messages", "a note such as C, C#, Db or A3, or a MIDI note number"),
    QT_TRANSLATE_NOOP("Messages", "yes or no"),
};

// A message text cut at its parts: the fixed pieces between %1, %2 ...
struct Pattern {
    // The table entry itself, unchanged, because it is the key under which the translation is
    // found.
    const char* source;
    std::vector<std::string> pieces; // one more than the parts put in
};

struct Patterns {
    // The keys are views into the string literals of the tables, which live as long as the
    // program.
    std::unordered_map<std::string_view, const char*> exact;
    std::vector<Pattern> withParts; // longest fixed text first
};

// Splits a source text at its placeholders: "offline: %1 (medium %2)" gives the pieces "offline:
// ", " (medium " and ")". The digit is not kept, so parts are numbered by position, and a source
// text must use %1, %2 in rising order. A translation may put them in another order.
Pattern cut(const char* source) {
    // Starting with one empty piece gives back() something to append to, and lets a text such as
    // "%1 found" begin with an empty piece.
    Pattern pattern{source, {{}}};
    for (const char* c = source; *c; ++c) {
        // Looking one character ahead is in bounds at the last character too, since c[1] is then
        // the closing NUL; a lone % stays fixed text.
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9') {
            pattern.pieces.emplace_back();
            ++c;
        } else {
            pattern.pieces.back().push_back(*c);
        }
    }
    return pattern;
}

Patterns patternsOf(const char* const* sources, std::size_t count) {
    Patterns made;
    for (const char* const* source = sources; source != sources + count; ++source) {
        Pattern pattern = cut(*source);
        // One piece means no placeholder, so the text can be found by plain lookup instead of by
        // shape.
        if (pattern.pieces.size() == 1)
            made.exact.emplace(*source, *source);
        else
            made.withParts.push_back(std::move(pattern));
    }
    auto fixedLength = [](const Pattern& p) {
        std::size_t length = 0;
        for (const std::string& piece : p.pieces)
            length += piece.size();
        return length;
    };
    // More than one pattern can fit a text, and the most specific must be tried first. "%1: needs
    // %2" also fits whatever was built from "%1: needs %2, or <N, <=N, >N, >=N or a range A-B",
    // and would take the words after the comma as part of %2. The stable sort keeps patterns of
    // equal length in table order.
    std::stable_sort(
        made.withParts.begin(), made.withParts.end(),
        [&](const Pattern& a, const Pattern& b) { return fixedLength(a) > fixedLength(b); });
    return made;
}

const Patterns& patterns() {
    static const Patterns all = patternsOf(std::begin(messageTexts), std::size(messageTexts));
    return all;
}

const Patterns& partPatterns() {
    static const Patterns all = patternsOf(std::begin(partTexts), std::size(partTexts));
    return all;
}

// The parts of text between the pattern's pieces, when text has its shape: each
// inner piece is taken where it first comes, the last one at the very end.
std::optional<std::vector<std::string_view>> partsOf(std::string_view text,
                                                     const Pattern& pattern) {
    const std::vector<std::string>& pieces = pattern.pieces;
    // The size test rejects a text in which the first and last piece would overlap; without it end
    // could fall below at, and the unsigned end - at would wrap round.
    if (!text.starts_with(pieces.front()) || !text.ends_with(pieces.back()) ||
        text.size() < pieces.front().size() + pieces.back().size())
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t at = pieces.front().size();
    const std::size_t end = text.size() - pieces.back().size();
    // Only patterns with two or more placeholders have inner pieces. As the leftmost place wins,
    // "offline: a (medium b (medium c)" gives the parts "a" and "b (medium c".
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        // Cutting the view at end keeps an inner piece from matching inside the closing one;
        // positions stay valid for text because the view still starts at 0.
        const std::size_t found = text.substr(0, end).find(pieces[i], at);
        if (found == std::string_view::npos)
            return std::nullopt;
        parts.push_back(text.substr(at, found - at));
        at = found + pieces[i].size();
    }
    parts.push_back(text.substr(at, end - at));
    return parts;
}

// Written by installTranslations and read by installedLanguage; the message lookup does not depend
// on it.
WindowLanguage installed = WindowLanguage::SourceTexts;

QString translate(const char* source) {
    // The context must be the one the tables are marked with. Without a translation Qt hands back
    // the source text, so a missing entry shows the original wording.
    return QCoreApplication::translate("Messages", source);
}

// text in the window's language, after the first of known's texts whose shape it
// has; each part put in is looked up in turn among the texts that come inside
// other messages.
QString translatedBy(const Patterns& known, std::string_view text) {
    // A text without parts is settled here, before the patterns are tried one after another.
    if (auto exact = known.exact.find(text); exact != known.exact.end())
        return translate(exact->second);
    // For a term refused with "x: needs yes or no", the message pattern "Bad filter term" yields
    // that reason as its second part. The part table then splits it by "%1: needs %2" into "x" and
    // "yes or no", and the latter is found as an exact text.
    for (const Pattern& pattern : known.withParts) {
        if (auto parts = partsOf(text, pattern)) {
            // Every part is put in at once, so that a %2 inside a name stays as it is.
            QString shown = translate(pattern.source);
            QString result;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QChar c = shown[i];
                // A character that is no digit has digitValue -1 and so gives index -2, and a 0
                // gives -1; both are copied as ordinary text, as is a number higher than the parts
                // at hand.
                const qsizetype index = i + 1 < shown.size() ? shown[i + 1].digitValue() - 1 : -1;
                if (c == QLatin1Char('%') && index >= 0 &&
                    index < static_cast<qsizetype>(parts->size())) {
                    // Parts are looked up in the part table alone, so a file named like a whole
                    // message, "Error" for instance, keeps its name. The recursion ends because
                    // each pattern there has fixed text, which makes its parts shorter than the
                    // text they came from.
                    result +=
                        translatedBy(partPatterns(), (*parts)[static_cast<std::size_t>(index)]);
                    // Steps over the digit; the loop's own increment steps over the % sign.
                    ++i;
                } else {
                    result += c;
                }
            }
            return result;
        }
    }
    // Names and numbers normally end up here, and this is where bytes that are not UTF-8 become
    // visible escapes.
    return fromBytes(text);
}

} // namespace

QString translatedMessage(std::string_view text) {
    return translatedBy(patterns(), text);
}

WindowLanguage installedLanguage() {
    return installed;
}

WindowLanguage languageFor(const QLocale& locale) {
    // Has to come before the test for German, whose other branch would turn the C locale into
    // English.
    if (locale.language() == QLocale::C)
        return WindowLanguage::SourceTexts;
    return locale.language() == QLocale::German ? WindowLanguage::German : WindowLanguage::English;
}

WindowLanguage installTranslations(const QLocale& locale) {
    const WindowLanguage language = languageFor(locale);
    // Recorded before loading, so installedLanguage reports the language chosen even when its
    // translation file cannot be loaded.
    installed = language;
    if (language == WindowLanguage::SourceTexts)
        return language;
    // The application object must exist by now. installTranslator does not take ownership, so
    // making the application the parent is what keeps the translators alive.
    auto* app = QCoreApplication::instance();
    auto* own = new QTranslator(app);
    const QString name = language == WindowLanguage::German ? QStringLiteral("kalvendo_de")
                                                            : QStringLiteral("kalvendo_en");
    // When loading fails nothing is installed and the window shows its source texts.
    if (own->load(name, QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    // Qt's own words in its dialogs (file dialogs, standard buttons), where installed.
    if (language == WindowLanguage::German) {
        // Qt asks the translator installed last first, so this one comes before the program's own;
        // a text it does not hold is then looked for in the other.
        auto* qt = new QTranslator(app);
        if (qt->load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt);
    }
    return language;
}

} // namespace kalvendo
