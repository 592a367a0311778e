#include "ui/file_mime.h"

#include "core/file_urls.h"

#include <QFile>

namespace kalvendo {

std::unique_ptr<QMimeData> filesMimeData(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(uriList(paths)));
    // Text is UTF-8: a byte of a name that is not stands as the file system's
    // decoding shows it. The URLs above keep the bytes exact.
    data->setData(QStringLiteral("text/plain"),
                  QFile::decodeName(QByteArray::fromStdString(pathLines(paths))).toUtf8());
    return data;
}

std::unique_ptr<QMimeData> clipboardFilesMimeData(const std::vector<std::string>& paths) {
    std::unique_ptr<QMimeData> data = filesMimeData(paths);
    std::string copied = "copy";
    for (const std::string& path : paths)
        copied += "\n" + fileUrl(path);
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  QByteArray::fromStdString(copied));
    return data;
}

} // namespace kalvendo
