#include "ApplicationStyle.h"

#include "platform/fileicons.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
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

const char kPreferredFamily[] = "Microsoft YaHei";

} // namespace

QString suiteFontFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase().families();
        const QStringList candidates{QString::fromLatin1(kPreferredFamily), QStringLiteral("Noto Sans CJK SC"),
                                     QStringLiteral("Source Han Sans SC"),  QStringLiteral("WenQuanYi Micro Hei"),
                                     QStringLiteral("Noto Sans CJK TC"),    QStringLiteral("Droid Sans Fallback")};
        for (const QString &candidate : candidates) {
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return QString::fromLatin1(kPreferredFamily);
    }();
    return family;
}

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
    // The icons the program takes from the theme match the desktop's.
    platform::applyDesktopIconTheme();
    bool opened = false;
    const QString sheet = styleSheetText(resource, &opened);
    if (opened) {
        const QString family = suiteFontFamily();
        // Code that names the preferred family itself lands on the same one.
        if (family != QLatin1String(kPreferredFamily))
            QFont::insertSubstitution(QString::fromLatin1(kPreferredFamily), family);
        QFont font(family);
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
