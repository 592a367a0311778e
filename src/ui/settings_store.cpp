/*
 * Holds the settings of one run in a map that is filled once from an INI file. Lookups use the map
 * alone, while each write changes the map and then rewrites the file from it. When the file can't
 * be used the map starts empty, and the caller's start values stand. The read() overloads turn a
 * stored value into a typed one and leave the output untouched when they return false.
 */
#include "ui/settings_store.h"

#include "core/version.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <iostream>

namespace kalvendo {

QString SettingsStore::userFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + QLatin1String(applicationId) + QStringLiteral(".conf");
}

std::unique_ptr<SettingsStore> SettingsStore::forUser() {
    return std::make_unique<SettingsStore>(userFile());
}

SettingsStore::SettingsStore(const QString& file) : file_(file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        complainOnce(QStringLiteral("does not exist yet, starting from the start values"));
        return;
    }
    if (!info.isReadable()) {
        complainOnce(QStringLiteral("cannot be read, starting from the start values"));
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        complainOnce(QStringLiteral("is damaged, starting from the start values"));
        return;
    }
    // Values from an INI file mostly arrive as text, whatever type was written, so the read()
    // overloads have to parse them.
    for (const QString& key : settings.allKeys())
        values_.insert(key, settings.value(key));
}

// An unknown name gives an invalid QVariant, which every read() overload refuses.
QVariant SettingsStore::raw(const char* name) const {
    return values_.value(QLatin1String(name));
}

// The whole file is written afresh from the values of this run, so that a damaged
// file is replaced rather than added to.
void SettingsStore::write(const char* name, const QVariant& value) {
    // The map changes before the file, so the new value holds for this run even if writing fails.
    values_.insert(QLatin1String(name), value);
    if (file_.isEmpty())
        return;
    QSettings settings(file_, QSettings::IniFormat);
    settings.clear();
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // Writes now rather than when settings is destroyed, so that status() below can tell a failed
    // write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        complainOnce(QStringLiteral("cannot be written; the settings hold for this run only"));
}

// Whichever trouble comes first is printed; later ones of the same store are dropped.
void SettingsStore::complainOnce(const QString& what) const {
    if (complained_)
        return;
    complained_ = true;
    std::cerr << "kalvendo: the settings file " << file_.toLocal8Bit().constData() << ' '
              << what.toLocal8Bit().constData() << '\n';
}

// A value set in this run is a real bool, one from the file is text. Only the exact words count:
// "yes" or "1" is refused, where toBool() would take either as true.
bool SettingsStore::read(const QVariant& stored, bool& out) {
    if (stored.typeId() == QMetaType::Bool) {
        out = stored.toBool();
        return true;
    }
    const QString text = stored.toString();
    if (text != QLatin1String("true") && text != QLatin1String("false"))
        return false;
    out = text == QLatin1String("true");
    return true;
}

bool SettingsStore::read(const QVariant& stored, int& out) {
    bool ok = false;
    // Parsed into a local, as a failed toInt() returns 0: "12" gives 12, while "12px" leaves out
    // as it was.
    const int number = stored.toInt(&ok);
    if (ok)
        out = number;
    return ok;
}

bool SettingsStore::read(const QVariant& stored, QString& out) {
    // Checks the type, not the content, so an empty text is accepted but an unset value is not.
    if (!stored.canConvert<QString>())
        return false;
    out = stored.toString();
    return true;
}

bool SettingsStore::read(const QVariant& stored, QByteArray& out) {
    if (!stored.canConvert<QByteArray>())
        return false;
    out = stored.toByteArray();
    return true;
}

} // namespace kalvendo
