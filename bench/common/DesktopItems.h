#pragma once

// The synthetic desktop folder of the desktop benchmarks: `count` items of
// mixed kinds and names (Chinese and Latin, eight suffixes), one in fifty a
// folder and, with `links`, one in twenty a link to a missing target.

#include <QDir>
#include <QFile>
#include <QString>

namespace benchdata {

inline void makeDesktopItems(const QString &folder, int count, bool links)
{
    QDir().mkpath(folder);
    const char *suffixes[] = {".txt", ".pdf", ".docx", ".png", ".mp4", ".zip", ".exe", ""};
    const char *names[] = {"报告", "Report", "photo", "照片", "x", "Setup", "notes", "项目计划"};
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2%3")
                                 .arg(QString::fromUtf8(names[i % 8]))
                                 .arg(i)
                                 .arg(QString::fromLatin1(suffixes[(i / 8) % 8]));
        const QString path = dir.filePath(name);
        if (i % 50 == 0)
            QDir().mkpath(path);
        else if (links && i % 20 == 0)
            QFile::link(dir.filePath(QStringLiteral("target")), path);
        else
            QFile(path).open(QIODevice::WriteOnly);
    }
}

} // namespace benchdata
