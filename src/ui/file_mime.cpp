#include "ui/file_mime.h"

#include "core/file_urls.h"

namespace kalvendo {

std::unique_ptr<QMimeData> filesMimeData(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(uriList(paths)));
    // The bytes as they are: a path that is not UTF-8 stays a path that opens.
    data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(pathLines(paths)));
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
