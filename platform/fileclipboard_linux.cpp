/*
 * Puts lists of files on the clipboard and reads them back, in four formats side by side, since
 * programs differ in the one they look at. Writing goes from paths to URLs, then into one
 * QMimeData that the clipboard takes over; reading settles the paths first and the copy or move
 * mode separately afterwards. The clipboard functions add only the thread check to the mime-data
 * helpers, which keep no state.
 */
#include "fileclipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QtEndian>

namespace platform {

namespace {

constexpr quint32 kDropEffectCopy = 1;
constexpr quint32 kDropEffectMove = 2;

bool onGuiThread()
{
    // The cast gives null without an application and for a plain QCoreApplication, which has no
    // clipboard.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The URLs of the GNOME list: the lines after the first (the mode word).
QList<QUrl> gnomeUrls(const QByteArray &bytes)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // Trimming drops a carriage return at the line's end, and a blank last line adds no URL.
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            urls << QUrl::fromEncoded(line);
    }
    return urls;
}

} // namespace

QString gnomeCopiedFilesFormat()
{
    return QStringLiteral("x-special/gnome-copied-files");
}

QString kdeCutSelectionFormat()
{
    return QStringLiteral("application/x-kde-cutselection");
}

QString preferredDropEffectFormat()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"Preferred DropEffect\"");
}

QMimeData *createFileMimeData(const QStringList &paths, FileTransferMode mode, bool withDropEffect)
{
    const bool cut = mode == FileTransferMode::Move;
    QList<QUrl> urls;
    QByteArray gnome = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        // A relative path is resolved against the current folder now, as the receiving program has
        // another one.
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    auto *data = new QMimeData;
    data->setUrls(urls);
    data->setData(gnomeCopiedFilesFormat(), gnome);
    data->setData(kdeCutSelectionFormat(), cut ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    if (withDropEffect) {
        QByteArray effect(4, '\0');
        // The byte order is fixed whatever the machine's: a move is written as 02 00 00 00.
        qToLittleEndian<quint32>(cut ? kDropEffectMove : kDropEffectCopy, effect.data());
        data->setData(preferredDropEffectFormat(), effect);
    }
    return data;
}

ClipboardFiles readFileMimeData(const QMimeData *data)
{
    ClipboardFiles result;
    if (!data)
        return result;

    const QByteArray gnome = data->data(gnomeCopiedFilesFormat());
    QList<QUrl> urls = data->urls();
    // The GNOME list is only a fallback for the URLs; its first line may still decide the mode
    // below.
    if (urls.isEmpty() && !gnome.isEmpty())
        urls = gnomeUrls(gnome);
    QSet<QString> seen;
    for (const QUrl &url : qAsConst(urls)) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile()));
        const QFileInfo info(path);
        // exists() follows a link, so isSymLink() is what keeps a link whose target is gone.
        if (path.isEmpty() || seen.contains(path) || !(info.exists() || info.isSymLink()))
            continue;
        seen.insert(path);
        result.paths << path;
    }

    const QByteArray effect = data->data(preferredDropEffectFormat());
    if (effect.size() >= 4) {
        const quint32 value = qFromLittleEndian<quint32>(effect.constData());
        // The value is a set of bits: 3 (copy and move) gives Move, 5 gives Copy.
        result.mode = (value & kDropEffectMove) ? FileTransferMode::Move : FileTransferMode::Copy;
    } else if (!gnome.isEmpty()) {
        const QByteArray word = gnome.split('\n').first().trimmed();
        result.mode = word == "cut" ? FileTransferMode::Move : FileTransferMode::Copy;
    } else if (data->data(kdeCutSelectionFormat()).trimmed() == "1") {
        result.mode = FileTransferMode::Move;
    }
    return result;
}

bool setClipboardFiles(const QStringList &paths, FileTransferMode mode, bool withDropEffect)
{
    if (!onGuiThread())
        return false;
    // The clipboard takes ownership of the new mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(createFileMimeData(paths, mode, withDropEffect));
    return true;
}

ClipboardFiles clipboardFiles()
{
    if (!onGuiThread())
        return ClipboardFiles();
    return readFileMimeData(QGuiApplication::clipboard()->mimeData());
}

} // namespace platform
