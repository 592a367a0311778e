#include "ui/window_drop.h"

#include "platform/file_system.h"
#include "scan/scan.h"
#include "storage/database_commands.h"

#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

namespace kalvendo {

namespace {

// A path without "." and ".." steps or doubled "/", as a folder picker names it:
// the same folder dropped as "/a/x/../f" and "/a/f" is one folder to the scan and
// to its test for files already catalogued. A "/" at the end stays.
std::string withoutDotSteps(const std::string& path) {
    std::vector<std::string> steps;
    std::size_t from = 1;
    while (from <= path.size()) {
        const std::size_t to = std::min(path.find('/', from), path.size());
        const std::string step = path.substr(from, to - from);
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        from = to + 1;
    }
    std::string clean;
    for (const std::string& step : steps)
        clean += '/' + step;
    if (clean.empty() || path.ends_with('/') || path.ends_with("/.") || path.ends_with("/.."))
        clean += '/';
    return clean;
}

// The path of a file URL of this machine, with the bytes of its name as they are
// (a name that is no UTF-8 stays exact); nothing for any other URL.
std::optional<std::string> localPathOf(const QUrl& url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    std::string path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (!path.starts_with('/') || holdsNul(path))
        return std::nullopt;
    return withoutDotSteps(path);
}

// A folder as Scan HD names it: no "/" at its end, and the root folder "".
std::string folderAsAScanNamesIt(std::string path) {
    while (path.ends_with('/'))
        path.pop_back();
    return path;
}

std::string fileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

DroppedItems WindowDrop::sort(const QMimeData& data, bool compressedFiles) {
    DroppedItems items;
    if (!data.hasUrls())
        return items;
    for (const QUrl& url : data.urls()) {
        const std::optional<std::string> path = localPathOf(url);
        if (!path) {
            ++items.others;
        } else if (isDirectory(*path)) {
            items.folders.push_back(folderAsAScanNamesIt(*path));
        } else if (!isRegularFile(*path)) {
            ++items.others;
        } else if (upperCaseExtension(*path) == "KVD") {
            items.catalogues.push_back(*path);
        } else if (isScannedSoundFile(fileNameOf(*path), compressedFiles)) {
            items.soundFiles.push_back(*path);
        } else if (isScannedSoundFile(fileNameOf(*path), true)) {
            ++items.compressedLeftOut;
        } else {
            ++items.others;
        }
    }
    return items;
}

DropOutcome WindowDrop::outcome(const DroppedItems& items) {
    const bool scannable = !items.folders.empty() || !items.soundFiles.empty();
    if (items.catalogues.size() == 1 && !scannable)
        return DropOutcome::Open;
    if (items.catalogues.empty() && scannable)
        return DropOutcome::Scan;
    return DropOutcome::Refused;
}

QString WindowDrop::refusal(const DroppedItems& items) {
    const int leftOut = items.others + items.compressedLeftOut;
    if (!items.catalogues.empty() && outcome(items) == DropOutcome::Refused &&
        (items.catalogues.size() > 1 || !items.folders.empty() || !items.soundFiles.empty()))
        return tr("A database is opened only when dropped alone");
    if (outcome(items) == DropOutcome::Refused) {
        if (items.others == 0 && items.compressedLeftOut > 0)
            return tr("FLAC, Ogg, MP3: turn them on in Options first");
        return tr("Only .kvd files, folders and sound files are taken");
    }
    if (leftOut == 0)
        return {};
    return tr("%n item(s) left out: not .kvd, folder or sound file", nullptr, leftOut);
}

} // namespace kalvendo
