// Build tool: packs a setup program's skin archive. Skin files are stored
// as they are; every "<name>.<png|jpg>.svg" picture of the art folder is
// drawn at 100, 125, 150, 175 and 200 percent as "<name>.png",
// "<name>@125.png" and so on; with --loading the frames "loading/00.png" to
// "loading/12.png" of the loading animation are drawn too.
//
//   norvo_skin_packer --out skin.zip --art <folder> [--loading]
//                     [--as <file> <name-in-archive>]... <file>...
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>

namespace {

// One archive member: its path inside the zip and its finished bytes. writeZip lends data to
// libzip without a copy, so the entries must live unchanged until the archive is closed.
struct Entry
{
    QString name;
    QByteArray data;
};

const int kScales[] = {100, 125, 150, 175, 200};

QString scaledName(const QString &name, int percent)
{
    if (percent == 100)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QLatin1Char('@') + QString::number(percent) + name.mid(dot);
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only the exact string "JPG" gets quality 92; for PNG, -1 leaves the choice to Qt.
    image.save(&buffer, format, std::strcmp(format, "JPG") == 0 ? 92 : -1);
    return bytes;
}

bool drawArt(const QString &svgPath, std::list<Entry> &entries)
{
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) {
        std::fprintf(stderr, "skin packer: %s is not a valid SVG\n", qPrintable(svgPath));
        return false;
    }
    QString name = QFileInfo(svgPath).fileName();
    // What is left, such as "bg.jpg" from "bg.jpg.svg", is the name in the archive, and its
    // extension picks the format: .jpg in any case gives JPEG, everything else PNG.
    name.chop(4); // ".svg"
    const bool jpg = name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    const QSize base = svg.defaultSize();
    for (int percent : kScales) {
        // Each side is rounded on its own, halves away from zero: a width of 15 gives 19 at 125
        // percent (18.75) and 23 at 150 percent (22.5).
        const QSize size(int(std::lround(base.width() * percent / 100.0)),
                         int(std::lround(base.height() * percent / 100.0)));
        QImage image(size, jpg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        // JPEG has no alpha channel, so its pictures are drawn on white.
        image.fill(jpg ? Qt::white : Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The target rectangle is the whole rounded image, so the drawing fills it to the edge
        // even where rounding shifted the proportions slightly.
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
        entries.push_back({scaledName(name, percent), encode(image, jpg ? "JPG" : "PNG")});
    }
    return true;
}

// Twelve dots on a ring, the brightest one moving a step each frame.
void drawLoadingFrames(std::list<Entry> &entries)
{
    // Frame 12 has the same ages as frame 0, so the thirteenth picture equals the first and the
    // animation closes its circle.
    for (int frame = 0; frame <= 12; ++frame) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // With the origin at the centre of the 32 by 32 image, the rotation below moves each dot
        // round the ring.
        p.translate(16, 16);
        for (int i = 0; i < 12; ++i) {
            // The number of steps since dot i was the brightest; adding 12 keeps the dividend from
            // going negative. In frame 3, dot 0 has age 3 and alpha 0.67, while dot 5 has age 10
            // and stays at the floor of 0.15, which holds from age 8 on.
            const int age = (frame - i + 12) % 12;
            QColor c(0x4A, 0x6C, 0xF7);
            c.setAlphaF(qMax(0.15, 1.0 - age / 9.0));
            p.save();
            p.rotate(i * 30.0);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(0, -11), 2.4, 2.4);
            p.restore();
        }
        p.end();
        entries.push_back(
            {QStringLiteral("loading/%1.png").arg(frame, 2, 10, QLatin1Char('0')), encode(image, "PNG")});
    }
}

bool writeZip(const QString &path, const std::list<Entry> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Entry &e : entries) {
        // The final 0 leaves the buffer with the Entry: libzip does not free it and reads it only
        // in zip_close.
        zip_source_t *src = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // With the overwrite flag a later entry of the same name replaces the earlier one, so
        // drawn art wins over a file given on the command line.
        const zip_int64_t index =
            src ? zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        // libzip takes over the source only when the add succeeds, so a failed one is freed here.
        // Discarding then drops the archive without writing it.
        if (index < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(zip);
            return false;
        }
        // A fixed time keeps the archive the same from build to build.
        zip_file_set_mtime(zip, zip_uint64_t(index), 315532800, 0);
    }
    // The archive is written to disk here, so this result, not the adds above, tells whether the
    // output exists.
    return zip_close(zip) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QGuiApplication, whose constructor picks the platform plugin; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString out;
    QString art;
    bool loading = false;
    std::list<Entry> entries;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString file;
        QString name;
        if (a == QLatin1String("--out") && i + 1 < args.size()) {
            out = args.at(++i);
            continue;
        } else if (a == QLatin1String("--art") && i + 1 < args.size()) {
            art = args.at(++i);
            continue;
        } else if (a == QLatin1String("--loading")) {
            loading = true;
            continue;
        } else if (a == QLatin1String("--as") && i + 2 < args.size()) {
            // The two increments consume the file and its archive name; the loop's own increment
            // then moves past the name.
            file = args.at(++i);
            name = args.at(++i);
        } else {
            file = a;
            name = QFileInfo(a).fileName();
        }
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "skin packer: cannot read %s\n", qPrintable(file));
            return 1;
        }
        entries.push_back({name, f.readAll()});
    }
    if (out.isEmpty() || art.isEmpty()) {
        std::fprintf(stderr, "usage: norvo_skin_packer --out <zip> --art <folder> [--loading] files...\n");
        return 2;
    }
    // Sorting by name keeps the order of entries independent of the file system. A folder without
    // SVG files gives an empty list and is no error.
    const QFileInfoList svgs = QDir(art).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QFileInfo &svg : svgs) {
        if (!drawArt(svg.absoluteFilePath(), entries))
            return 1;
    }
    if (loading)
        drawLoadingFrames(entries);
    if (!writeZip(out, entries)) {
        std::fprintf(stderr, "skin packer: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
