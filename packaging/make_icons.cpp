// Writes the program icon as PNG files in the sizes of the hicolor icon theme:
//   zefa_make_icons OUTDIR SIZE,SIZE,... IMAGE...
// gives OUTDIR/SIZExSIZE/apps/brisolvanezefa.png for each size, from the square images of
// the given files (an .ico holds several). A size found there is taken as drawn; any other
// is scaled down from the largest image.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: zefa_make_icons OUTDIR SIZE,SIZE,... IMAGE...\n");
        return 2;
    }
    QMap<int, QImage> bySize; // square images only, by edge length; the first file wins
    for (int f = 3; f < args.size(); ++f) {
        QImageReader reader(args.at(f));
        for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            const QImage image = reader.read();
            if (image.isNull()) {
                std::fprintf(stderr, "%s: image %d: %s\n", qPrintable(args.at(f)), i, qPrintable(reader.errorString()));
                return 1;
            }
            if (image.width() == image.height() && !bySize.contains(image.width()))
                bySize.insert(image.width(), image.convertToFormat(QImage::Format_ARGB32));
        }
    }
    if (bySize.isEmpty()) {
        std::fprintf(stderr, "no square image found\n");
        return 1;
    }
    const QImage largest = bySize.last();
    for (const QString &text : args.at(2).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0 || size > largest.width()) {
            std::fprintf(stderr, "size %s is not between 1 and %d\n", qPrintable(text), largest.width());
            return 2;
        }
        const QImage icon = bySize.contains(size)
                                ? bySize.value(size)
                                : largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(1)).arg(size);
        const QString file = folder + QStringLiteral("/brisolvanezefa.png");
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
