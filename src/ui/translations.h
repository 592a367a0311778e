#pragma once

#include <QLocale>
#include <QString>

#include <string_view>

namespace kalvendo {

// The language the window speaks: its own texts as written (the C and POSIX
// locales), German for German locales, English for every other language.
enum class WindowLanguage { SourceTexts, English, German };

WindowLanguage languageFor(const QLocale& locale);

// Loads the window's translation for the locale (and Qt's own, for its standard
// dialogs) into the running application. Returns the language chosen.
WindowLanguage installTranslations(const QLocale& locale);

// The language installed last, SourceTexts before any.
WindowLanguage installedLanguage();

// A text that a command hands to the window (a message, a file type's name) in the
// window's language. Commands build their texts from fixed words and a name or a
// number; the fixed words are looked up among the known message texts, whose %1,
// %2 ... stand for the parts put in. A text that is none of them is shown as it is.
QString translatedMessage(std::string_view text);

} // namespace kalvendo
