#pragma once

// The proxy style that paints the whole look of a QPushButtonLw for five
// states: a background (a 4 x 2 state image, a type preset 1-4, or per-state
// fill and border colours), an optional icon from a multi-row state image,
// the text in a per-state colour, and an optional new-message badge. The
// button creates and owns it; owners may tune the public settings and then
// update() the button.

#include "widgets/QImageHelper.h"
#include "widgets/QProxyStyleBaseButton.h"

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QSize>

class QStyleImageButton : public QProxyStyleBaseButton
{
    Q_OBJECT

public:
    QStyleImageButton();
    QStyleImageButton(const QString &backgroundPath, int backgroundColumn);

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawButtonState(QPainter *painter, int state, const QStyleOptionButton *option,
                         const QWidget *widget) const override;

    // Row of the state image drawn for a state: the fixed row when it is a
    // row of the image; else the state when the image has that row; else 1
    // for state 4; else 0.
    static int imageRowFor(int fixedRow, int rows, int state);

    void setButtonType(int type);
    int buttonType() const { return m_buttonType; }
    void setStateImage(const QString &path, const QSize &frameSize, int rows, int fixedRow, int spacing);
    void setStateImageData(const QByteArray &svg, const QSize &frameSize, int rows, int spacing);
    QImageHelper &stateImage() { return m_stateImage; }
    void setBackgroundImage(const QString &path, int column);
    void clearBackgroundImage() { m_backgroundImage.clear(); }
    bool hasBackgroundImage() const { return m_backgroundImage.isLoaded(); }

    void setTextColor(int state, const QColor &color);
    QColor textColor(int state) const;
    void setBackgroundColor(int state, const QColor &color);
    QColor backgroundColor(int state) const;
    void setBorderColor(int state, const QColor &color);
    QColor borderColor(int state) const;

    int imagePosition = 0; // 0 left of the text, 1 above, 2 right, 3 below
    int spacing = 5;
    int imageColumn = 0;
    int fixedRow = -1;
    double opacity = 1.0;
    QSize frameSize = QSize(-1, -1);
    QMargins insets; // distances used to place image and text
    int cornerRadius = 4;
    bool badgeShown = false;
    int badgeCount = -1; // -1 draws a dot, otherwise the number
    int backgroundColumn = 0;

    // Width and height of the text at the last paint (-1 before the first).
    QSize measuredTextSize() const { return m_textSize; }

private:
    void fillWithRing(QPainter *painter, QRect &rect, const QColor &fill, const QColor &ring,
                      bool shrinkToFill) const;

    mutable QSize m_textSize = QSize(-1, -1);
    QImageHelper m_stateImage;
    int m_buttonType = 0;
    QImageHelper m_backgroundImage;
    QColor m_textColors[5];
    QColor m_backgroundColors[5];
    QColor m_borderColors[5];
    QPixmap m_badge;
};
