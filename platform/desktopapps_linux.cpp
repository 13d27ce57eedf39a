#include "desktopapps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace platform {

QString templatesFolder()
{
    const QString home = QDir::homePath();
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = home + QStringLiteral("/.config");
    QString folder = home + QStringLiteral("/Templates");
    QFile dirs(configHome + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&dirs);
        in.setCodec("UTF-8");
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.startsWith(QLatin1String("XDG_TEMPLATES_DIR=")))
                continue;
            QString value = line.mid(int(qstrlen("XDG_TEMPLATES_DIR=")));
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("$HOME"), home);
            folder = value;
        }
    }
    const QFileInfo fi(folder);
    if (!fi.isDir() || QDir(fi.absoluteFilePath()) == QDir(home))
        return QString();
    return fi.absoluteFilePath();
}

} // namespace platform
