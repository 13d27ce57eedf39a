#pragma once

// Pictures of widgets for the screenshot tests: a widget rendered with its
// children, and, when NORVO_SCREENSHOT_DIR names a folder, a copy written
// there as a PNG file to look at.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace testsupport {

inline void saveScreenshot(const QImage &image, const char *name)
{
    const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// The widget over `background` (transparent by default; a desktop grey
// shows a window's shadow and corners).
inline QImage renderWidget(QWidget *widget, const QColor &background = Qt::transparent)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace testsupport
