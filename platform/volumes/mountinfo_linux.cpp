/*
 * Turns the text of a mountinfo listing into structured lines and, separately, asks sysfs whether
 * the disk under a device node is removable. The parser splits a line on blanks first and undoes
 * octal escapes afterwards, field by field, so an escaped space cannot break a field apart.
 * Nothing is cached between calls.
 */
#include "mountinfo_p.h"

#include <QFile>
#include <QFileInfo>

namespace platform {
namespace detail {

namespace {

QByteArray unescapeField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash: "\040" is octal 40, so 32, a space. Anything
        // that is not octal is copied as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

} // namespace

QList<MountInfoLine> parseMountInfoLines(const QByteArray &text)
{
    QList<MountInfoLine> lines;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> fields = line.simplified().split(' ');
        const int dash = fields.indexOf("-");
        // The optional fields vary in number, so the dash may stand at index 6 or later; type and
        // source must follow it.
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountInfoLine m;
        m.majorMinor = fields.at(2);
        m.mountPoint = unescapeField(fields.at(4));
        m.options = fields.at(5).split(',');
        m.fileSystemType = fields.at(dash + 1);
        m.source = unescapeField(fields.at(dash + 2));
        lines.append(m);
    }
    return lines;
}

bool isRemovableBlockDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    // For "/dev/sdb1" the first try finds no flag under sdb1 and moves up to sdb, whose flag the
    // second try reads.
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(name));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        // A partition: its disk is the folder above it in sysfs.
        const QString link = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
        name = QFileInfo(QFileInfo(link).path()).fileName();
    }
    return false;
}

} // namespace detail
} // namespace platform
