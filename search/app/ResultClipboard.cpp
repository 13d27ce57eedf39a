/*
 * Turns result paths into clipboard content, either as file references that can be pasted or as
 * plain text. The builders work without touching the clipboard; the two copy functions call them
 * only once a clipboard is at hand, and setMimeData then takes ownership of the new object.
 */
#include "search/app/ResultClipboard.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace searchapp {

// Qt on Windows maps a MIME type of this form to the native clipboard format named in its value.
const char kPreferredDropEffectFormat[] = "application/x-qt-windows-mime;value=\"Preferred DropEffect\"";

QMimeData *makeFilesMimeData(const QStringList &paths, bool cut)
{
    QList<QUrl> urls;
    QByteArray copiedFiles = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls.append(url);
        // The encoded form keeps a line break within a file name from splitting the list.
        copiedFiles += '\n' + url.toEncoded();
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copiedFiles);
    if (cut) {
        static const char moveEffect[4] = {2, 0, 0, 0}; // DROPEFFECT_MOVE, little-endian
        data->setData(QString::fromLatin1(kPreferredDropEffectFormat), QByteArray(moveEffect, 4));
        data->setData(QStringLiteral("application/x-kde-cutselection"), QByteArrayLiteral("1"));
    }
    return data;
}

QString pathListText(const QStringList &paths)
{
    QStringList native;
    native.reserve(paths.size());
    for (const QString &path : paths)
        native.append(QDir::toNativeSeparators(path));
    return native.join(QLatin1Char('\n'));
}

void copyFilesToClipboard(const QStringList &paths, bool cut)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(makeFilesMimeData(paths, cut));
}

void copyPathsToClipboard(const QStringList &paths)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(pathListText(paths));
}

} // namespace searchapp
