// Figures for the file icons: the first lookup (reads the icon themes), icons
// of many files of mixed types from a pool of worker threads (cold and
// warm), and thumbnails decoded at a reduced size.
//
// Usage: bench_fileicons [folder]   (default: /usr/share)

#include "core/ImageHelpers.h"
#include "platform/fileicons.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdio>

// A plain function of one argument, as the mapped call below needs. It runs on pool threads, where
// QImage may be used.
static QImage iconOf(const QString &file)
{
    return fileIconImage(file, 48);
}

int main(int argc, char **argv)
{
    // Must come before the application object, which loads the platform plugin. A platform the
    // user has set is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share");

    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < 5000)
        files << it.next();
    std::printf("files: %d under %s\n", files.size(), qPrintable(root));

    QElapsedTimer t;
    t.start();
    // Done ahead of the passes below, so that reading the theme isn't charged to the cold one.
    const QImage first = platform::stockIcon(platform::StockIcon::Folder, 48);
    std::printf("first lookup (theme \"%s\" read): %.1f ms, %s\n", qPrintable(platform::iconThemeName()),
                t.nsecsElapsed() / 1e6, first.isNull() ? "null" : "ok");

    // Both passes run the same code over the same files; they differ only in what the first leaves
    // cached.
    for (const char *pass : {"cold", "warm"}) {
        t.restart();
        const QList<QImage> icons = QtConcurrent::blockingMapped<QList<QImage>>(files, iconOf);
        // Wall time, taken before the nulls are counted. The figure per file is this divided by
        // the file count, not the work of one thread: 200 ms for 5000 files prints 40 us.
        const double ms = t.nsecsElapsed() / 1e6;
        int nulls = 0;
        for (const QImage &i : icons)
            nulls += i.isNull();
        std::printf("icons (%s, %d threads): %.1f ms, %.1f us per file, %d null\n", pass,
                    QThreadPool::globalInstance()->maxThreadCount(), ms, ms * 1000 / qMax(1, files.size()), nulls);
    }

    // Repeats the lookups on the calling thread, to set against the warm pass and show what the
    // pool gains.
    t.restart();
    for (const QString &f : qAsConst(files))
        iconOf(f);
    std::printf("icons (warm, one thread): %.1f us per file\n", t.nsecsElapsed() / 1e3 / qMax(1, files.size()));

    QTemporaryDir tmp;
    // Both pictures are encoded and written before the timer restarts, so the figures cover only
    // the making of the thumbnail.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    const QString jpg = tmp.filePath(QStringLiteral("big.jpg"));
    const QString png = tmp.filePath(QStringLiteral("big.png"));
    big.save(jpg, "JPG");
    big.save(png, "PNG");
    for (const QString &f : {jpg, png}) {
        t.restart();
        const QImage thumb = platform::fileThumbnail(f, 96);
        std::printf("thumbnail of a 4000x3000 %s: %.1f ms (%dx%d)\n", qPrintable(QFileInfo(f).suffix()),
                    t.nsecsElapsed() / 1e6, thumb.width(), thumb.height());
    }
    return 0;
}
