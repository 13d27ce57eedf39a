#pragma once

// The panel behind most windows, cards and title bars: a rectangle with four
// independent corner radii, filled with a plain colour or a two- or
// three-stop linear gradient, with an optional border drawn inside the
// widget. Radii are never negative and are clamped to the size at the moment
// they are set (a later resize does not restore larger radii).

#include <QColor>
#include <QGradientStops>
#include <QWidget>

// The accent gradient of the main window's panels.
QGradientStops accentGradientStops();

class QRoundWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int topLeftRadius READ topLeftRadius WRITE setTopLeftRadius)
    Q_PROPERTY(int topRightRadius READ topRightRadius WRITE setTopRightRadius)
    Q_PROPERTY(int bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius)
    Q_PROPERTY(int bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)

public:
    explicit QRoundWidget(QWidget *parent = nullptr);
    explicit QRoundWidget(const QColor &background, QWidget *parent = nullptr);
    // The search program's form: radii below 1 are taken as 0.
    QRoundWidget(const QColor &background, int topLeft, int topRight, int bottomRight, int bottomLeft,
                 QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    // Direction 1 is left to right, any other value top to bottom; empty
    // stops switch the gradient off.
    void setBackgroundGradient(const QGradientStops &stops, int direction = 2);
    void setGradientColors(const QColor &start, const QColor &end, const QColor &middle = QColor(),
                           double middlePosition = 0.55);
    bool isGradientActive() const { return m_gradientActive; }
    QGradientStops gradientStops() const { return m_stops; }
    int gradientDirection() const { return m_direction; }

    void setRadius(int topLeft, int topRight, int bottomRight, int bottomLeft);
    int topLeftRadius() const { return m_tl; }
    int topRightRadius() const { return m_tr; }
    int bottomRightRadius() const { return m_br; }
    int bottomLeftRadius() const { return m_bl; }
    void setTopLeftRadius(int r);
    void setTopRightRadius(int r);
    void setBottomRightRadius(int r);
    void setBottomLeftRadius(int r);
    void clampRadii();

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    Qt::PenStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(Qt::PenStyle style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    void setCorner(int &corner, int value);

    QColor m_background = Qt::white;
    bool m_gradientActive = false;
    QGradientStops m_stops;
    int m_direction = 2;
    int m_tl = 0;
    int m_tr = 0;
    int m_br = 0;
    int m_bl = 0;
    QColor m_borderColor = Qt::transparent;
    int m_borderWidth = 0;
    Qt::PenStyle m_borderStyle = Qt::SolidLine;
};
