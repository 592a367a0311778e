#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace kalvendo {

// The length of the well-formed UTF-8 sequence that starts at text[at]; 0 when
// the byte there starts none (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short).
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    auto continues = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if ((byte(i) & 0xC0) != 0x80)
                return false;
        return true;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1, 2) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return byte(1) >= low && byte(1) <= high && continues(2, 3) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= low && byte(1) <= high && continues(2, 4) ? 4 : 0;
    }
    return 0;
}

// Texts are bytes as the file system gives them; the window shows them as UTF-8.
// A byte that is not part of a well-formed UTF-8 sequence (a description from an
// old single-byte catalogue, a file name in another encoding) is shown as \xHH,
// so that it is never lost from sight.
inline QString fromBytes(std::string_view text) {
    QString shown;
    bool escaped = false;
    std::size_t runStart = 0, at = 0;
    auto appendRun = [&] {
        shown += QString::fromUtf8(text.data() + runStart, static_cast<qsizetype>(at - runStart));
    };
    while (at < text.size()) {
        if (const std::size_t length = utf8SequenceLength(text, at)) {
            at += length;
            continue;
        }
        appendRun();
        static const char hex[] = "0123456789abcdef";
        const auto value = static_cast<unsigned char>(text[at]);
        const char escape[] = {'\\', 'x', hex[value >> 4], hex[value & 15]};
        shown += QLatin1String(escape, 4);
        escaped = true;
        runStart = ++at;
    }
    if (!escaped)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    appendRun();
    return shown;
}

inline std::string toBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

} // namespace kalvendo
