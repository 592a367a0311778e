/*
 * Draws the application's icon once for each size asked for and saves it as a PNG, stopping at the
 * first that cannot be written.
 */
#include "ui/pictures.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <string>

// Writes the desktop's PNG icons: make_icons OUTDIR NAME SIZE..., one
// OUTDIR/SIZExSIZE/apps/NAME.png for each size.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kalvendo-icons OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        // One argument fills both places of %2, so size 48 gives OUTDIR/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        // mkpath also succeeds for a folder that exists, so icons can be written again.
        if (!QDir().mkpath(folder) || !kalvendo::applicationIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "kalvendo-icons: cannot write %s\n", file.toLocal8Bit().data());
            return 1;
        }
    }
    return 0;
}
