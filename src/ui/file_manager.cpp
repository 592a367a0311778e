/*
 * Shows a file in the desktop's file manager over D-Bus, or just opens its folder when that cannot
 * be done. The folder's URL is made first, since it serves both fallbacks: at once without a bus,
 * or later when the call's reply is an error.
 */
#include "ui/file_manager.h"

#include "core/file_urls.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>

namespace kalvendo {

namespace {

// "/music/a.wav" gives "/music"; "/a.wav" and a path with no slash both give "/", never an empty
// string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

QUrl urlOf(const std::string& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(fileUrl(path)));
}

} // namespace

DesktopFileManager::DesktopFileManager(QObject* parent)
    : DesktopFileManager(QDBusConnection::sessionBus(), &QDesktopServices::openUrl, parent) {}

DesktopFileManager::DesktopFileManager(const QDBusConnection& bus, Opener openFolder,
                                       QObject* parent)
    : QObject(parent), bus_(bus), openFolder_(std::move(openFolder)) {}

void DesktopFileManager::showFile(const std::string& path) {
    const QUrl folder = urlOf(folderOf(path));
    if (!bus_.isConnected()) {
        openFolder_(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The URL is ASCII: every other byte of the path is percent-encoded.
    call << QStringList{QString::fromLatin1(fileUrl(path))} << QString();
    // The call does not block. The watcher is a child of this object, so if the manager goes
    // first, the reply is dropped.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder] {
        if (watcher->isError())
            openFolder_(folder);
        // Deleted later because this runs inside the watcher's own signal.
        watcher->deleteLater();
    });
}

} // namespace kalvendo
