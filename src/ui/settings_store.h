#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace kalvendo {

// A value kept across runs: its key in the settings file and the value it has on the
// very first run and whenever the file does not hold a usable one.
template <typename T> struct SettingKey {
    const char* name;
    T startValue;
};

// Every value the window keeps across runs. To keep another one, add one line here
// with its key and start value (bool, int, QString or QByteArray), then read it with
// SettingsStore::value where it is set up and write it with SettingsStore::setValue
// where it changes.
namespace kept {
inline const SettingKey<QByteArray> windowGeometry{"window/geometry", {}};
inline const SettingKey<QByteArray> listHeader{"window/listHeader", {}};
// One letter per View menu item, "1" shown or "0" hidden; empty for the start marks.
inline const SettingKey<QString> shownColumns{"window/shownColumns", {}};
// One letter per column of facts, "1" shown or "0" hidden; empty: all hidden.
inline const SettingKey<QString> factColumns{"window/factColumns", {}};
inline const SettingKey<int> sortColumn{"list/sortColumn", 0};
inline const SettingKey<bool> sortDescending{"list/sortDescending", false};
inline const SettingKey<bool> playOnSelection{"list/playOnSelection", false};
inline const SettingKey<bool> scanSubdirectories{"options/scanSubdirectories", true};
inline const SettingKey<bool> sizeInKilobytes{"options/sizeInKilobytes", true};
inline const SettingKey<bool> autoDeleteInvalid{"options/autoDeleteInvalid", false};
inline const SettingKey<bool> compressedFiles{"options/compressedFiles", false};
// Paths are the file system's bytes; a list of them is separated by NUL bytes.
inline const SettingKey<QByteArray> scanFolder{"folders/scan", {}};
inline const SettingKey<QByteArray> copyFolder{"folders/copy", {}};
inline const SettingKey<QByteArray> catalogueFolder{"folders/catalogue", {}};
inline const SettingKey<QByteArray> recentCatalogues{"recent/catalogues", {}};
inline const SettingKey<bool> previewShown{"preview/shown", false};
inline const SettingKey<QByteArray> previewSplitter{"preview/splitter", {}};
// The preview volume in dB, 0 down to -60, and -61 for mute.
inline const SettingKey<int> previewVolumeDb{"preview/volumeDb", 0};
inline const SettingKey<bool> previewLoop{"preview/loop", false};
inline const SettingKey<bool> previewMatchedLoudness{"preview/matchedLoudness", false};
} // namespace kept

// The settings file: one file named after the application id under
// $XDG_CONFIG_HOME (~/.config when that is not set), read once when the store is
// made and written at every change. A file that is missing, unreadable or corrupt
// gives the start values and one line on standard error; a file that cannot be
// written keeps the values for this run and says so once, and never stops a command.
class SettingsStore {
  public:
    // Values for this run only: nothing is read or written. Tests and the window
    // without a store use it.
    SettingsStore() = default;
    explicit SettingsStore(const QString& file);
    // The user's settings file.
    static std::unique_ptr<SettingsStore> forUser();
    static QString userFile();

    template <typename T> T value(const SettingKey<T>& key) const {
        T out = key.startValue;
        const QVariant stored = raw(key.name);
        if (stored.isValid() && !read(stored, out)) {
            complainOnce(QStringLiteral("holds an unusable value for ") + QLatin1String(key.name) +
                         QStringLiteral(", using its start value"));
            return key.startValue;
        }
        return out;
    }
    template <typename T> void setValue(const SettingKey<T>& key, const T& value) {
        write(key.name, QVariant::fromValue(value));
    }
    const QString& file() const { return file_; }

  private:
    QVariant raw(const char* name) const;
    void write(const char* name, const QVariant& value);
    void complainOnce(const QString& what) const;
    static bool read(const QVariant& stored, bool& out);
    static bool read(const QVariant& stored, int& out);
    static bool read(const QVariant& stored, QString& out);
    static bool read(const QVariant& stored, QByteArray& out);

    QString file_;
    QVariantMap values_;
    mutable bool complained_ = false;
};

} // namespace kalvendo
