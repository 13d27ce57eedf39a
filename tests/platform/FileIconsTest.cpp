/*
 * Checks the icons and thumbnails made for files by giving each possible source its own colour and
 * reading back single pixels. ThemeFixture points the XDG variables at a small theme, or at none,
 * and clears the icon cache on the way in and out, because that cache is shared by the whole
 * process. Most lookups run through onWorker(), which waits for its thread, so the images can be
 * compared afterwards without locking. The thumbnail tests need no theme: they place PNG files
 * with a chosen modification time where the desktop's thumbnail cache would have them.
 */
#include "platform/fileicons.h"
#include "tests/support/LargePng.h"
#include "tests/support/TempInstallDir.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using platform::SpecialItem;

namespace {

// Creates parent folders as needed. The result of mkpath() is not looked at, since a folder that
// could not be made shows up as a failed open().
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The bitwise CRC-32 that PNG chunks carry: it starts with all bits set, takes the low bit first
// and is inverted at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // The cast keeps bytes above 0x7F from being sign-extended and flipping the upper 24 bits.
        crc ^= uchar(ch);
        // 0u - (crc & 1u) is 0xFFFFFFFF when the low bit is set and 0 otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file; with `mtime`, a "Thumb::MTime" text chunk as thumbnailers
// write it (right after the header chunk).
bool writePng(const QString &path, const QSize &size, const QColor &color, const QString &mtime = QString())
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray png;
    {
        // The buffer writes straight into png. The block ends its life before the chunk is
        // inserted into the same array.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, "PNG"))
            return false;
    }
    if (!mtime.isEmpty()) {
        // The body starts with the chunk type because the checksum covers type and data, while the
        // length counts the data alone. For the time "12345" the data is 12 + 1 + 5 = 18 bytes,
        // the body 22, and len 22 - 4 = 18.
        const QByteArray body = QByteArray("tEXtThumb::MTime") + '\0' + mtime.toLatin1();
        QByteArray chunk;
        const quint32 len = quint32(body.size() - 4);
        const quint32 crc = crc32(body);
        // PNG numbers are big-endian, so the highest byte goes first: a length of 18 becomes 00 00
        // 00 12 in hex.
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((len >> shift) & 0xFF));
        chunk += body;
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((crc >> shift) & 0xFF));
        png.insert(8 + 25, chunk); // signature, then the 25-byte IHDR chunk
    }
    return writeBytes(path, png);
}

// Runs `job` on a thread of its own and waits for it.
template<typename Job>
void onWorker(Job job)
{
    // Jobs capture the test's variables by reference. After a successful wait() the job has
    // finished and its writes are visible to the caller. The check stands before the delete
    // because destroying a QThread that still runs aborts the program.
    QThread *t = QThread::create(job);
    t->start();
    ASSERT_TRUE(t->wait(30000));
    delete t;
}

// An icon theme of our own as the only one installed: the user's data folder
// holds it, the system data folders point at an empty folder.
struct ThemeFixture
{
    // Declared first, so it is built before the other members and destroyed after them; the
    // destructor body below still runs with the folder in place.
    testsupport::TempInstallDir dir;
    // Taken while the members are initialised, before the constructor body overwrites the
    // variable.
    QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    QString icons;

    ThemeFixture(bool withTheme)
    {
        const QString empty = dir.scratchPath() + QStringLiteral("/system-share");
        QDir().mkpath(empty);
        // The same variable also leads to the shared MIME database, so the system's copy is linked
        // into the otherwise empty folder to keep file types recognisable.
        QFile::link(QStringLiteral("/usr/share/mime"), empty + QStringLiteral("/mime"));
        qputenv("XDG_DATA_DIRS", empty.toUtf8());
        icons = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/icons/Test");
        if (withTheme) {
            writeBytes(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/gtk-3.0/settings.ini"),
                       "[Settings]\ngtk-icon-theme-name=Test\n");
            // The fixed sizes 16 and 48 leave a gap, so a request in between has to choose one of
            // them. The scalable folder covers 8 to 512.
            writeBytes(icons + QStringLiteral("/index.theme"),
                       "[Icon Theme]\nName=Test\nInherits=hicolor\n"
                       "Directories=16x16/mimetypes,48x48/mimetypes,scalable/places\n\n"
                       "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n"
                       "[48x48/mimetypes]\nSize=48\nType=Fixed\n\n"
                       "[scalable/places]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
            writePng(icons + QStringLiteral("/16x16/mimetypes/text-plain.png"), QSize(16, 16), Qt::green);
            writePng(icons + QStringLiteral("/48x48/mimetypes/text-plain.png"), QSize(48, 48), Qt::red);
            writePng(icons + QStringLiteral("/48x48/mimetypes/application-x-executable.png"), QSize(48, 48),
                     Qt::yellow);
            writePng(icons + QStringLiteral("/48x48/mimetypes/viewer-app.png"), QSize(48, 48), Qt::cyan);
            writeBytes(icons + QStringLiteral("/scalable/places/folder.svg"),
                       "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                       "<rect width='10' height='10' fill='#0000ff'/></svg>");
        }
        // Comes last, once variables and files are in place, so that answers remembered from an
        // earlier test are dropped and the next lookup sees this setup.
        platform::clearIconCache();
    }
    ~ThemeFixture()
    {
        // The variable is restored before the cache is cleared, so whatever is loaded next comes
        // from the restored folders.
        qputenv("XDG_DATA_DIRS", savedDataDirs);
        platform::clearIconCache();
    }
};

} // namespace

TEST(FileIcons, SpecialItemsTable)
{
    // Letter case in an id does not matter. An id of the right form that is not a known item gives
    // None, just like a path or an empty name.
    const struct
    {
        const char *name;
        SpecialItem item;
    } cases[] = {
        {"::{645FF040-5081-101B-9F08-00AA002F954E}", SpecialItem::Trash},
        {"::{645ff040-5081-101b-9f08-00aa002f954e}", SpecialItem::Trash},
        {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", SpecialItem::Computer},
        {"::{59031a47-3f72-44a7-89c5-5595fe6b30ee}", SpecialItem::Home},
        {"::{00000000-0000-0000-0000-000000000000}", SpecialItem::None},
        {"/home/user", SpecialItem::None},
        {"", SpecialItem::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::specialItemOf(QString::fromLatin1(c.name)), c.item) << c.name;
    EXPECT_EQ(platform::specialItemLocation(SpecialItem::Trash), QStringLiteral("trash:///"));
    EXPECT_EQ(platform::specialItemLocation(SpecialItem::Home), QDir::homePath());
    EXPECT_EQ(platform::specialItemDisplayName(SpecialItem::Trash), QStringLiteral("回收站"));
    EXPECT_EQ(platform::specialItemDisplayName(SpecialItem::Home), QStringLiteral("主文件夹"))
        << "as the desktops name it";
    // A round trip: the parsing name given out for an item must be recognised as that same item
    // again.
    EXPECT_EQ(platform::specialItemOf(platform::specialItemParsingName(SpecialItem::Computer)),
              SpecialItem::Computer);
    EXPECT_TRUE(platform::specialItemParsingName(SpecialItem::None).isEmpty());
}

TEST(FileIcons, ThemedIconsPickTheNearestSizeOnAWorkerThread)
{
    ThemeFixture theme(true);
    const QString base = theme.dir.scratchPath();
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/notes.txt"), "plain text"));
    QDir().mkpath(base + QStringLiteral("/folder"));
    // The theme has no icon made for shell scripts, so the yellow executable icon is expected here
    // and not the red one for plain text.
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/run"), "#!/bin/sh\necho hi\n"));
    QFile::setPermissions(base + QStringLiteral("/run"),
                          QFile::permissions(base + QStringLiteral("/run")) | QFileDevice::ExeOwner);
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/Viewer.desktop"),
                           "[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer-app\nExec=viewer\n"));

    QImage at48, at16, at20, folder64, script, entry;
    onWorker([&] {
        script = platform::fileIcon(base + QStringLiteral("/run"), 48);
        entry = platform::fileIcon(base + QStringLiteral("/Viewer.desktop"), 48);
        at48 = platform::fileIcon(base + QStringLiteral("/notes.txt"), 48);
        at16 = platform::fileIcon(base + QStringLiteral("/notes.txt"), 16);
        at20 = platform::fileIcon(base + QStringLiteral("/notes.txt"), 20);
        folder64 = platform::fileIcon(base + QStringLiteral("/folder"), 64);
    });
    EXPECT_EQ(platform::iconThemeName(), QStringLiteral("Test"));
    ASSERT_EQ(at48.size(), QSize(48, 48));
    EXPECT_EQ(at48.pixelColor(24, 24), QColor(Qt::red));
    EXPECT_EQ(at16.pixelColor(8, 8), QColor(Qt::green));
    // 20 is 4 away from 16 and 28 away from 48. The size check also shows that the chosen 16-pixel
    // picture is scaled up to what was asked for.
    ASSERT_EQ(at20.size(), QSize(20, 20));
    EXPECT_EQ(at20.pixelColor(10, 10), QColor(Qt::green)); // 16 is nearer than 48
    ASSERT_EQ(folder64.size(), QSize(64, 64));
    EXPECT_EQ(folder64.pixelColor(32, 32), QColor(Qt::blue)); // the SVG rendered at 64
    EXPECT_EQ(script.pixelColor(24, 24), QColor(Qt::yellow)); // no suffix: the content tells
    EXPECT_EQ(entry.pixelColor(24, 24), QColor(Qt::cyan));    // the entry's own icon
    // An unknown name gives a null image here; no substitute is drawn at this level.
    EXPECT_TRUE(platform::themedIcon(QStringLiteral("no-such-icon"), 32).isNull());
}

TEST(FileIcons, APreloadedThemeAnswersLikeOneReadOnDemand)
{
    ThemeFixture theme(true);
    // Suffixes in any case count; of two files of one icon the first by
    // name is taken.
    writePng(theme.icons + QStringLiteral("/48x48/mimetypes/upper-case.PNG"), QSize(48, 48), Qt::magenta);
    // "both-kinds.png" sorts before "both-kinds.svg", so dark green must win over the red of the
    // SVG.
    writePng(theme.icons + QStringLiteral("/48x48/mimetypes/both-kinds.png"), QSize(48, 48), Qt::darkGreen);
    writeBytes(theme.icons + QStringLiteral("/48x48/mimetypes/both-kinds.svg"),
               "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
               "<rect width='10' height='10' fill='#ff0000'/></svg>");
    writeBytes(theme.icons + QStringLiteral("/48x48/mimetypes/not-an-icon.txt"), "text");
    for (const bool preload : {false, true}) {
        SCOPED_TRACE(preload ? "preloaded" : "on demand");
        // Without this the preloaded round could be answered from what the first round had already
        // cached.
        platform::clearIconCache();
        if (preload)
            platform::preloadIconTheme();
        EXPECT_EQ(platform::themedIcon(QStringLiteral("text-plain"), 48).pixelColor(24, 24), QColor(Qt::red));
        EXPECT_EQ(platform::themedIcon(QStringLiteral("upper-case"), 48).pixelColor(24, 24), QColor(Qt::magenta));
        EXPECT_EQ(platform::themedIcon(QStringLiteral("both-kinds"), 48).pixelColor(24, 24),
                  QColor(Qt::darkGreen));
        EXPECT_TRUE(platform::themedIcon(QStringLiteral("not-an-icon"), 48).isNull());
        EXPECT_EQ(platform::iconThemeName(), QStringLiteral("Test"));
    }
}

TEST(FileIcons, DrawnIconsWithoutAnyTheme)
{
    // With no theme files and empty system folders, the icons have to be drawn by the code itself.
    ThemeFixture noTheme(false);
    const QString base = noTheme.dir.scratchPath();
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/data.xyz"), "\x01\x02"));
    QDir().mkpath(base + QStringLiteral("/folder"));
    QImage document, folder, linked, trash, stock;
    onWorker([&] {
        document = platform::fileIcon(base + QStringLiteral("/data.xyz"), 32);
        folder = platform::fileIcon(base + QStringLiteral("/folder"), 32, platform::IconOpenFolder);
        linked = platform::fileIcon(base + QStringLiteral("/data.xyz"), 48, platform::IconLinkOverlay);
        trash = platform::fileIcon(QStringLiteral("::{645FF040-5081-101B-9F08-00AA002F954E}"), 32);
        stock = platform::stockIcon(platform::StockIcon::Folder, 32);
    });
    // Only the format and a centre that is not fully transparent are checked, so the drawings may
    // change their look without breaking the test.
    for (const QImage &img : {document, folder, linked, trash, stock}) {
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.format(), QImage::Format_ARGB32);
        EXPECT_GT(img.pixelColor(img.width() / 2, img.height() / 2).alpha(), 0);
    }
    // The plain document was made at 32 pixels and is scaled to 48 so that the same point can be
    // compared. (2, 46) lies in the lower left corner, as y counts downwards.
    EXPECT_NE(linked.pixelColor(2, 46), document.scaled(48, 48).pixelColor(2, 46)); // the arrow box
    // Drawn icons do not stand in for everything: a path that does not exist and a size of 0 both
    // give a null image.
    EXPECT_TRUE(platform::fileIcon(base + QStringLiteral("/missing"), 32).isNull());
    EXPECT_TRUE(platform::fileIcon(base + QStringLiteral("/data.xyz"), 0).isNull());
}

// A cached thumbnail whose header names 9000 x 9000 pixels (81 megapixels,
// 324 MB decoded, in a file of a few hundred kilobytes) and that is current
// for the file: it is not decoded, the picture itself gives the thumbnail.
TEST(FileIcons, AnOversizedCachedThumbnailIsNotDecoded)
{
    testsupport::TempInstallDir dir;
    const QString photo = dir.scratchPath() + QStringLiteral("/photo.png");
    ASSERT_TRUE(writePng(photo, QSize(400, 200), Qt::red));
    // Cached thumbnails are found by the MD5 of the file's encoded URI, written in hex. A path
    // spelled or escaped differently would give another name, and the entry would never be looked
    // at.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(photo).absoluteFilePath()).toEncoded();
    const QString cached = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails/normal/")
                           + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                           + QStringLiteral(".png");
    QByteArray bomb = testsupport::largeBlackPng(9000, 9000);
    // The time matches the photo's, so the entry is not ruled out as stale and its size is the
    // only reason left to pass it over.
    bomb.insert(8 + 25, testsupport::pngChunk(
                            "tEXt", QByteArray("Thumb::MTime") + '\0'
                                        + QByteArray::number(QFileInfo(photo).lastModified().toSecsSinceEpoch())));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cached).path()));
    ASSERT_TRUE(writeBytes(cached, bomb));

    QImage thumbnail;
    onWorker([&] { thumbnail = platform::fileThumbnail(photo, 100); });
    // The cached picture is black and square, so it would give a black 100 x 100 result. Red at
    // 100 x 50 can only be the 400 x 200 photo scaled by a quarter.
    ASSERT_EQ(thumbnail.size(), QSize(100, 50));
    EXPECT_EQ(thumbnail.pixelColor(50, 25), QColor(Qt::red));
}

TEST(FileIcons, ThumbnailsFromTheCacheOrTheImage)
{
    testsupport::TempInstallDir dir;
    const QString photo = dir.scratchPath() + QStringLiteral("/photo.png");
    ASSERT_TRUE(writePng(photo, QSize(400, 200), Qt::red));
    ASSERT_TRUE(writeBytes(dir.scratchPath() + QStringLiteral("/notes.txt"), "not a picture"));

    QImage decoded, text;
    onWorker([&] {
        // No cache entry has been written yet, so this result has to come from decoding the photo.
        decoded = platform::fileThumbnail(photo, 100);
        text = platform::fileThumbnail(dir.scratchPath() + QStringLiteral("/notes.txt"), 100);
    });
    ASSERT_EQ(decoded.size(), QSize(100, 50));
    EXPECT_EQ(decoded.pixelColor(50, 25), QColor(Qt::red));
    EXPECT_TRUE(text.isNull());

    // A current cache entry wins; a stale one is ignored.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(photo).absoluteFilePath()).toEncoded();
    const QString cached = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails/normal/")
                           + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                           + QStringLiteral(".png");
    // Whole seconds since the epoch as decimal text, the form in which the cache entry states the
    // time of its source.
    const QString mtime = QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch());
    // Blue in the cache against red in the photo shows which one was used. 128 x 64 keeps the
    // photo's 2:1 shape, so scaling to 100 again gives 100 x 50.
    ASSERT_TRUE(writePng(cached, QSize(128, 64), Qt::blue, mtime));
    QImage fromCache;
    onWorker([&] { fromCache = platform::fileThumbnail(photo, 100); });
    ASSERT_EQ(fromCache.size(), QSize(100, 50));
    EXPECT_EQ(fromCache.pixelColor(50, 25), QColor(Qt::blue));

    // Only the recorded time differs from the entry before. The cache is not cleared between the
    // calls, so the answer has to follow the entry on disk and turn red again.
    ASSERT_TRUE(writePng(cached, QSize(128, 64), Qt::blue, QStringLiteral("12345")));
    EXPECT_EQ(platform::fileThumbnail(photo, 100).pixelColor(50, 25), QColor(Qt::red));
}
