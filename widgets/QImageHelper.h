#pragma once

// One image (SVG or bitmap) cut into a grid of equal frames, rows x columns,
// that draws one frame into a rectangle. Labels, buttons and spinners embed
// one by value; holders read the grid and frame size through the getters.
//
// A helper is either empty (after construction or clear()) or loaded; a
// failed load leaves it not loaded with the new grid stored, and then it
// draws nothing. Paths ending in ".svg" (case-sensitive) are rendered as
// SVG, everything else as a bitmap, whose scaled copy is kept while the
// on-screen frame size stays the same.

#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QSvgRenderer>

class QPainter;

class QImageHelper : public QObject
{
    Q_OBJECT

public:
    QImageHelper();

    bool load(const QString &path, int rows, int columns);
    bool loadSvgData(const QByteArray &data, int rows, int columns);
    void clear();
    void draw(QPainter *painter, int row, int column, const QRect &target,
              const QPainterPath &clip = QPainterPath());

    // Frame (0, 0) of an image file rendered into a transparent pixmap of
    // exactly that size (no ratio scaling); null when the file does not load.
    static QPixmap renderPixmap(const QString &path, const QSize &size);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isLoaded() const { return m_loaded; }
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    QString path() const { return m_path; }
    bool isSvg() const { return m_loaded && m_image.isNull(); }
    // The bitmap scaled for the last draw (null for SVGs or before a draw).
    QPixmap scaledImage() const { return m_scaledImage; }

private:
    void setFrameSize(const QSize &imageSize);

    int m_rows = 0;
    int m_columns = 0;
    bool m_loaded = false;
    int m_frameWidth = -1;
    int m_frameHeight = -1;
    QString m_path;
    QSvgRenderer m_renderer;
    QPixmap m_image;
    QPixmap m_scaledImage;
};
