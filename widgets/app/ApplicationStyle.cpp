#include "ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QStringList>

namespace appstyle {

namespace {

// The files a sheet is made of, in the order they apply.
QStringList layersOf(const QString &resource)
{
    if (resource == mainStyleSheetResource())
        return {searchStyleSheetResource(), resource};
    return {resource};
}

} // namespace

QString styleSheetText(const QString &resource, bool *opened)
{
    QStringList parts;
    for (const QString &layer : layersOf(resource)) {
        QFile file(layer);
        if (!file.open(QIODevice::ReadOnly)) {
            if (opened)
                *opened = false;
            return QString();
        }
        QString text = QString::fromUtf8(file.readAll());
        // The files start with a byte-order mark, which the sheet parser
        // would take as part of the first selector.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        parts << text;
    }
    if (opened)
        *opened = true;
    return parts.join(QStringLiteral("\r\n"));
}

bool applyApplicationStyle(QApplication &app, const QString &resource, int fontPixelSize, bool highDpi)
{
    bool opened = false;
    const QString sheet = styleSheetText(resource, &opened);
    if (opened) {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(fontPixelSize);
        if (highDpi) {
            font.setStyleStrategy(QFont::PreferAntialias);
            font.setHintingPreference(QFont::PreferFullHinting);
        }
        QApplication::setFont(font);
    }
    app.setStyleSheet(sheet);
    return opened;
}

} // namespace appstyle
