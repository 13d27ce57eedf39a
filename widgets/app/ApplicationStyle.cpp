#include "ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace appstyle {

bool applyApplicationStyle(QApplication &app, const QString &resource, int fontPixelSize, bool highDpi)
{
    QString sheet;
    QFile file(resource);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened) {
        sheet = QString::fromUtf8(file.readAll());
        // The file starts with a byte-order mark, which the sheet parser
        // would take as part of the first selector.
        if (sheet.startsWith(QChar(0xFEFF)))
            sheet.remove(0, 1);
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
