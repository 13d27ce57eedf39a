#pragma once

// A window that shows the desktop host's picture of the desktop, scaled
// over its whole area. The desktop host keeps one at the bottom of the
// desktop layer while the host itself is lifted above the other windows, so
// that the desktop keeps its wallpaper meanwhile.

#include <QWidget>

class QPixmap;

class QDesktopWallpaperWindow : public QWidget
{
    Q_OBJECT

public:
    // `picture` belongs to the caller and must outlive the window.
    explicit QDesktopWallpaperWindow(const QPixmap *picture, QWidget *parent = nullptr,
                                     Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    // The picture scaled (smoothly) into the whole window; nothing at all
    // while it is null.
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap *m_picture;
};
