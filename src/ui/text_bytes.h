#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace kalvendo {

// Texts are bytes as the file system gives them; the window shows them as the
// system's file-name encoding decodes them.
inline QString fromBytes(std::string_view text) {
    return QFile::decodeName(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
}

inline std::string toBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

} // namespace kalvendo
