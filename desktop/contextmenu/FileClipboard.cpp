/*
 * Translates between file paths and clipboard mime data. Writing offers one list in three formats
 * at once. Reading takes the paths from the URLs and the cut mark from the drop effect or, failing
 * that, from the GNOME list. The clipboard functions wrap the two mime functions and give up
 * without a GUI application.
 */
#include "FileClipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <QtEndian>

namespace FileClipboard {

const char kPreferredDropEffect[] = "application/x-qt-windows-mime;value=\"Preferred DropEffect\"";

namespace {

const char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";

// The cast gives null both before an application exists and under a plain QCoreApplication, which
// has no clipboard.
bool haveClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QMimeData *mimeDataFor(const QStringList &paths, bool cut)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QLatin1String(kGnomeCopiedFiles), gnome);
    QByteArray effect(4, '\0');
    qToLittleEndian<quint32>(cut ? 2u : 1u, reinterpret_cast<uchar *>(effect.data()));
    data->setData(QLatin1String(kPreferredDropEffect), effect);
    return data;
}

bool writeFiles(const QStringList &paths, bool cut)
{
    if (!haveClipboard() || paths.isEmpty())
        return false;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mimeDataFor(paths, cut));
    return true;
}

QStringList filesOf(const QMimeData *data, bool *cut)
{
    if (cut)
        *cut = false;
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (!path.isEmpty() && QFileInfo(path).exists())
            paths.append(path);
    }
    if (cut) {
        const QByteArray effect = data->data(QLatin1String(kPreferredDropEffect));
        // A drop effect of four bytes or more decides alone, whatever the GNOME list says; a
        // shorter one is not read.
        if (effect.size() >= 4)
            *cut = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(effect.constData())) == 2u;
        else
            *cut = data->data(QLatin1String(kGnomeCopiedFiles)).startsWith("cut\n");
    }
    return paths;
}

QStringList clipboardFiles(bool *cut)
{
    if (!haveClipboard()) {
        if (cut)
            *cut = false;
        return {};
    }
    return filesOf(QGuiApplication::clipboard()->mimeData(), cut);
}

} // namespace FileClipboard
