#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <functional>
#include <string>

namespace kalvendo {

// Shows files in the desktop's file manager.
class FileManager {
  public:
    virtual ~FileManager() = default;
    // Opens the file manager at the file; path is absolute, in bytes.
    virtual void showFile(const std::string& path) = 0;
};

// The desktop's file manager through its D-Bus interface, org.freedesktop.FileManager1
// and its ShowItems, which opens the folder with the file marked. Where nothing on the
// bus answers that call, the file's folder is handed to the desktop's default opener.
class DesktopFileManager : public QObject, public FileManager {
    Q_OBJECT
  public:
    using Opener = std::function<bool(const QUrl&)>;
    // The session bus and the desktop's opener.
    explicit DesktopFileManager(QObject* parent = nullptr);
    DesktopFileManager(const QDBusConnection& bus, Opener openFolder, QObject* parent = nullptr);
    void showFile(const std::string& path) override;

  private:
    QDBusConnection bus_;
    Opener openFolder_;
};

} // namespace kalvendo
