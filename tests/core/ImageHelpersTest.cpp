/*
 * Checks the image and text helpers against fixed expectations: size and speed texts, version
 * order, file names, colours, painted pixels and file icons. The text rules are tables of input
 * and expected result, with rows placed on the borders where a unit or a rule changes. The
 * painting tests draw into small images and probe single pixels just inside and outside an edge.
 * The icon test calls the image functions on a worker thread and reads their results only after
 * that thread has ended, then makes the pixmaps on the test's own thread.
 */
#include "core/ImageHelpers.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>

TEST(ImageHelpers, ByteSizeAndSpeedTexts)
{
    // The unit changes as soon as 1024 is reached and is chosen before rounding: 1048575 is still
    // below 1 Mb, and 1048575 / 1024 = 1023.999 prints as 1024.00 Kb. Tb is the largest unit, so
    // the highest 64-bit value gives 2^64 / 2^40 = 16777216.
    const struct
    {
        quint64 bytes;
        const char *text;
    } sizes[] = {
        {0, "0.00 B"},
        {1023, "1023.00 B"},
        {1024, "1.00 Kb"},
        {1536, "1.50 Kb"},
        {1048575, "1024.00 Kb"},
        {1048576, "1.00 Mb"},
        {1073741824ull, "1.00 Gb"},
        {1099511627776ull * 3, "3.00 Tb"},
        {~0ull, "16777216.00 Tb"},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(formatByteSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;

    // Speeds change unit only above 1024, unlike sizes: 1024 stays 1024.00 B/s, while 1025 / 1024
    // = 1.001 prints as 1.00 Kb/s.
    const struct
    {
        double speed;
        const char *text;
    } speeds[] = {
        {0, "0.00 B/s"},           {512.5, "512.50 B/s"},  {1024, "1024.00 B/s"},        {1025, "1.00 Kb/s"},
        {1048576, "1024.00 Kb/s"}, {1048577, "1.00 Mb/s"}, {2.5 * 1048576, "2.50 Mb/s"},
    };
    for (const auto &c : speeds)
        EXPECT_EQ(formatSpeed(c.speed), QString::fromLatin1(c.text)) << c.speed;
}

TEST(ImageHelpers, CompareVersionIsNumericByPart)
{
    // Parts compare as numbers, so 07 equals 7 and 10 is above 9. Missing, empty or non-numeric
    // parts count as 0, and a fifth part is ignored. The last two rows guard against 32-bit
    // arithmetic: 4294967296 would wrap to 0, and subtracting 2147483647 from -2147483648 would
    // overflow.
    const struct
    {
        const char *a;
        const char *b;
        int sign;
    } cases[] = {
        {"3.07.009", "3.7.9", 0},
        {"3.07.010", "3.07.009", 1},
        {"3.07.009", "3.07.010", -1},
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"", "", 0},
        {"2", "10", -1},
        {"1.2.3.4", "1.2.3.4.5", 0},
        {"1.2.3.4", "1.2.3.5", -1},
        {"1..2", "1.0.2", 0},
        {"1.x", "1.0", 0},
        {"4294967296", "1", 1},
        {"-2147483648", "2147483647", -1},
    };
    for (const auto &c : cases) {
        const int r = compareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign is relied on.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ImageHelpers, SuffixAndDisplayNameRules)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    // The folders must really exist: displayFileName() keeps the whole name of a folder on disk,
    // where a file would lose the part after its last dot.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/my.folder")));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/plain")));

    // fileSuffix() cuts at the last dot of the whole text and pays no heed to slashes, which is
    // why a dot in a folder name yields ".dir/file".
    const struct
    {
        QString text;
        QString suffix;
    } suffixes[] = {
        {QStringLiteral("readme"), QString()},
        {QStringLiteral("archive.tar.gz"), QStringLiteral(".gz")},
        {QStringLiteral("/a/my.dir/file"), QStringLiteral(".dir/file")},
        {QStringLiteral(".gitignore"), QStringLiteral(".gitignore")},
        {QStringLiteral("name."), QStringLiteral(".")},
        {QString(), QString()},
    };
    for (const auto &c : suffixes)
        EXPECT_EQ(fileSuffix(c.text), c.suffix) << qPrintable(c.text);

    // Here the folder part goes first and only then the last suffix, so the same path gives
    // "file". A name that consists of a suffix alone, like .gitignore, becomes empty.
    const struct
    {
        QString path;
        QString name;
    } names[] = {
        {QStringLiteral("/x/.gitignore"), QString()},
        {base + QStringLiteral("/my.folder"), QStringLiteral("my.folder")},
        {QStringLiteral("/desk/App.lnk"), QStringLiteral("App")},
        {QStringLiteral("/desk/report.final.docx"), QStringLiteral("report.final")},
        {QStringLiteral("/a/my.dir/file"), QStringLiteral("file")},
        {base + QStringLiteral("/plain/noext"), QStringLiteral("noext")},
    };
    for (const auto &c : names)
        EXPECT_EQ(displayFileName(c.path), c.name) << qPrintable(c.path);
}

TEST(ImageHelpers, ColorWithOpacity)
{
    // 50 percent of 255 is 127.5, and the fraction is cut off. Opacities above 100 act like 100,
    // as the 250 below shows.
    EXPECT_EQ(colorWithOpacity(QStringLiteral("#2879FF"), 50).alpha(), 127);
    EXPECT_EQ(colorWithOpacity(QStringLiteral("red"), 100).alpha(), 255);
    EXPECT_EQ(colorWithOpacity(QStringLiteral("red"), 0).alpha(), 0);
    EXPECT_EQ(colorWithOpacity(QStringLiteral("red"), 250).alpha(), 255);
    // rgb() reports the colour as opaque, so this compares red, green and blue only.
    EXPECT_EQ(colorWithOpacity(QStringLiteral("#2879FF"), 50).rgb(), QColor(0x28, 0x79, 0xFF).rgb());
    EXPECT_FALSE(colorWithOpacity(QStringLiteral("no-such-colour"), 50).isValid());
}

TEST(ImageHelpers, FitImageToSquareAndCircle)
{
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // The 200 x 100 image shrinks to 50 x 25 and is centred, which leaves bands of about 12 rows
    // above and below; row 2 lies in the upper one.
    const QImage fitted = fitImageToSquare(50, wide);
    ASSERT_EQ(fitted.size(), QSize(50, 50));
    EXPECT_EQ(fitted.pixelColor(25, 25), QColor(Qt::red));
    EXPECT_EQ(fitted.pixelColor(25, 2).alpha(), 0); // transparent band above
    EXPECT_TRUE(fitImageToSquare(0, wide).isNull());
    EXPECT_TRUE(fitImageToSquare(10, QImage()).isNull());
    QImage square(30, 30, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    EXPECT_EQ(fitImageToSquare(30, square), square);

    const QImage round = circularImage(square, 40);
    ASSERT_EQ(round.size(), QSize(40, 40));
    EXPECT_EQ(round.format(), QImage::Format_ARGB32);
    EXPECT_EQ(round.pixelColor(20, 20).blue(), 255);
    // The corner is about 28 pixels from the centre, outside the radius of 20.
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(circularImage(square, 0).isNull());
}

TEST(ImageHelpers, FrameAndNinePatchPainting)
{
    QImage canvas(10, 10, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&canvas);
        // The frame is one pixel wide and lies inside the rectangle: column 9 is black, (1, 1) is
        // untouched.
        fillFrameRect(&p, QRect(0, 0, 10, 10), Qt::black);
    }
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(9, 5), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(5, 9), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::white));

    // A 3 x 3 source: red corners, green edges, blue centre.
    QImage src(3, 3, QImage::Format_ARGB32);
    src.fill(Qt::green);
    for (QPoint c : {QPoint(0, 0), QPoint(2, 0), QPoint(0, 2), QPoint(2, 2)})
        src.setPixelColor(c, Qt::red);
    src.setPixelColor(1, 1, Qt::blue);
    const QPixmap pix = QPixmap::fromImage(src);
    QImage out(12, 12, QImage::Format_ARGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        // The last rectangle is no area but four margins: its left, top, right and bottom are each
        // 1. The target's right() and bottom() are 11, and painting stops one short of them, at
        // 10.
        paintNinePatchPixmap(&p, QRect(0, 0, 12, 12), pix, QRect(QPoint(1, 1), QPoint(1, 1)));
    }
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(10, 0), QColor(Qt::red)); // top-right corner ends at R-1
    EXPECT_EQ(out.pixelColor(0, 10), QColor(Qt::red)); // bottom-left corner ends at B-1
    EXPECT_EQ(out.pixelColor(5, 0), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(0, 5), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(11, 5), QColor(Qt::white)); // last column left as it was
    EXPECT_EQ(out.pixelColor(5, 11), QColor(Qt::white)); // last row too

    // All margins 0: the whole pixmap stretched, the source rectangle ignored.
    out.fill(Qt::white);
    {
        QPainter p(&out);
        const QRect noMargins(QPoint(0, 0), QPoint(0, 0));
        // The source rectangle covers only the blue centre, so red corners in the result show that
        // it was not used.
        paintNinePatchPixmap(&p, QRect(0, 0, 12, 12), pix, noMargins, QRect(1, 1, 1, 1));
    }
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(11, 11), QColor(Qt::red));
}

TEST(ImageHelpers, ElidedText)
{
    const QFont font;
    const QString text = QStringLiteral("a very long file name that cannot fit.txt");
    const QString right = elidedText(text, font, false, 80);
    const QString middle = elidedText(text, font, true, 80);
    // Only the width and the surviving end are checked, because the exact cut depends on the font
    // installed. Eliding at the right keeps the start, eliding in the middle keeps the end.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(right), 80);
    EXPECT_TRUE(right.startsWith(QStringLiteral("a ")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral("txt")));
    EXPECT_EQ(elidedText(QStringLiteral("ok"), font, true, 500), QStringLiteral("ok"));
}

TEST(ImageHelpers, FileIconsFromAWorkerThread)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/folder")));
    QFile f(base + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();

    // QImage may be used off the GUI thread, QPixmap may not; that is why the worker fills images
    // and the pixmap calls come later on the main thread.
    QImage fileIcon, folderIcon, missing, special, stockFolder;
    QThread *worker = QThread::create([&] {
        fileIcon = fileIconImage(base + QStringLiteral("/notes.txt"), 48);
        folderIcon = fileIconImage(base + QStringLiteral("/folder"), 32);
        missing = fileIconImage(base + QStringLiteral("/missing.txt"), 48);
        special = fileIconImage(QStringLiteral("::{645FF040-5081-101B-9F08-00AA002F954E}"), 24);
        stockFolder = stockFolderOrDocumentIcon(true);
    });
    worker->start();
    // The lambda writes to these locals by reference, so they may be read only once the thread has
    // ended.
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
    ASSERT_FALSE(fileIcon.isNull());
    EXPECT_EQ(fileIcon.size(), QSize(48, 48));
    EXPECT_EQ(folderIcon.size(), QSize(32, 32));
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(special.size(), QSize(24, 24));
    EXPECT_EQ(stockFolder.size(), QSize(systemIconSize(), systemIconSize()));
    EXPECT_FALSE(stockFolderOrDocumentIcon(false).isNull());
    EXPECT_TRUE(stockIconImage(9999).isNull());
    EXPECT_TRUE(fileIconImage(QString(), 48).isNull());
    EXPECT_TRUE(fileIconImage(base + QStringLiteral("/notes.txt"), 0).isNull());

    // A size of 0 means the default of 48 here, and 48 x 1.5 = 72 device pixels; fileIconImage()
    // instead returns a null image for size 0.
    const QPixmap pixmap = fileIconPixmap(base + QStringLiteral("/notes.txt"), 0, 1.5);
    EXPECT_EQ(pixmap.size(), QSize(72, 72));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 1.5);
    // A ratio that is not positive is taken as 1.0, so 16 stays 16.
    const QPixmap plain = fileIconPixmap(base + QStringLiteral("/notes.txt"), 16, -2);
    EXPECT_EQ(plain.size(), QSize(16, 16));
    EXPECT_DOUBLE_EQ(plain.devicePixelRatio(), 1.0);
    EXPECT_TRUE(fileIconPixmap(base + QStringLiteral("/missing.txt"), 16, 1).isNull());
}
