#pragma once

// A label that draws one frame of an SVG or bitmap, clipped to an optional
// rounded rectangle, and reports every mouse press. While no image is loaded
// it paints as a plain QLabel (its text or pixmap).

#include "widgets/QImageHelper.h"

#include <QLabel>

class QSvgLabelLw : public QLabel
{
    Q_OBJECT

public:
    explicit QSvgLabelLw(QWidget *parent = nullptr);
    // Fixes the size when both dimensions are >= 0 and turns mouse tracking on.
    QSvgLabelLw(const QString &path, const QSize &fixedSize = QSize(-1, -1), QWidget *parent = nullptr);

    void setImage(const QString &path);
    void setSvgData(const QByteArray &data);
    void setRadius(int radius);
    int radius() const { return m_radius; }
    void setFrame(int row, int column);
    const QImageHelper &image() const { return m_image; }

signals:
    void signalClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_row = 0;
    int m_column = 0;
    QImageHelper m_image;
    int m_radius = 0;
};
