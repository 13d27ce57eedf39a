#pragma once

// The clickable tile of the widget library: a rounded card (plain colour or
// an angled linear gradient) with an optional one-pixel border that turns to
// an accent colour when hovered or checked, and a "lift": while hovered or
// checked the top edge rises by one pixel (animated, 200 ms) over a soft
// shadow. Cards can be checkable and, like radio buttons, mutually exclusive
// among the cards of the same parent widget.

#include <QColor>
#include <QFrame>
#include <QGradientStops>

class QPropertyAnimation;

class QCardWidgetKx : public QFrame
{
    Q_OBJECT

public:
    enum CardStyle { CardQuick = 0, CardStatus = 1, CardScenario = 2, CardPlain = 3 };
    Q_ENUM(CardStyle)
    enum HoverEffect { HoverNone = 0, HoverBorderShadow = 1, HoverLift = 2 };
    Q_ENUM(HoverEffect)

private:
    Q_PROPERTY(CardStyle cardStyle READ cardStyle WRITE setCardStyle NOTIFY cardStyleChanged)
    Q_PROPERTY(HoverEffect hoverEffect READ hoverEffect WRITE setHoverEffect NOTIFY hoverEffectChanged)
    Q_PROPERTY(
        bool hoverLiftEnabled READ hoverLiftEnabled WRITE setHoverLiftEnabled NOTIFY hoverLiftEnabledChanged)
    Q_PROPERTY(double liftOffset READ liftOffset WRITE setLiftOffset)
    Q_PROPERTY(bool borderVisible READ borderVisible WRITE setBorderVisible NOTIFY borderVisibleChanged)
    Q_PROPERTY(bool checkable READ isCheckable WRITE setCheckable NOTIFY checkableChanged)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
    Q_PROPERTY(bool autoExclusive READ autoExclusive WRITE setAutoExclusive)

public:
    explicit QCardWidgetKx(QWidget *parent = nullptr);

    CardStyle cardStyle() const { return m_cardStyle; }
    void setCardStyle(CardStyle style);
    HoverEffect hoverEffect() const { return m_hoverEffect; }
    void setHoverEffect(HoverEffect effect);
    bool hoverLiftEnabled() const { return m_hoverLiftEnabled; }
    void setHoverLiftEnabled(bool enabled);
    double liftOffset() const { return m_liftOffset; }
    void setLiftOffset(double offset);
    bool borderVisible() const { return m_borderVisible; }
    void setBorderVisible(bool visible);
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool checkable);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    bool autoExclusive() const { return m_autoExclusive; }
    void setAutoExclusive(bool exclusive) { m_autoExclusive = exclusive; }
    bool isHovered() const { return m_hovered; }
    bool isLiftMode() const { return m_hoverLiftEnabled || m_hoverEffect == HoverLift; }

    // Angle in degrees: 0 points up, 90 right, 135 to the bottom-right corner.
    void setBackgroundGradient(const QGradientStops &stops, double angle);
    static QGradientStops defaultGradientStops();
    void setBaseBackgroundColor(const QColor &color);
    void setAccentColor(const QColor &color);
    void setCheckedBorderColor(const QColor &color);
    QColor checkedBorderColor() const;
    void setCardBackground(const QColor &color);

    void animateLift();
    // The card's painted rectangle: the top edge follows the lift, the bottom
    // edge stays where it is.
    QRectF cardRect() const;
    // The lift animation's current end value (0 or -1), for owners and tests.
    double liftTarget() const;

    QSize sizeHint() const override;

signals:
    void cardStyleChanged(QCardWidgetKx::CardStyle style);
    void hoverEffectChanged(QCardWidgetKx::HoverEffect effect);
    void hoverLiftEnabledChanged(bool enabled);
    void borderVisibleChanged(bool visible);
    void checkableChanged(bool checkable);
    void toggled(bool checked);
    void hoveredChanged(bool hovered);
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();

    CardStyle m_cardStyle = CardQuick;
    HoverEffect m_hoverEffect = HoverLift;
    bool m_hoverLiftEnabled = true;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_checkable = false;
    bool m_checked = false;
    bool m_autoExclusive = false;
    double m_liftOffset = 0;
    QPropertyAnimation *m_liftAnimation = nullptr;
    bool m_baseBackgroundSet = false;
    QColor m_baseBackground;
    bool m_gradientEnabled = false;
    QGradientStops m_gradientStops;
    double m_gradientAngle = 135.0;
    bool m_borderVisible = true;
    bool m_accentColorSet = false;
    QColor m_accentColor;
    bool m_checkedBorderColorSet = false;
    QColor m_checkedBorderColor;
    bool m_cardBackgroundSet = false;
    QColor m_cardBackground;
};
