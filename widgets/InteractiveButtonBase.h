/*
 * Declares a button whose event handlers, animation tick and painting work together only through
 * the protected fields. Handlers set flags and timestamps, the tick turns them into progress
 * values from 0 to 100, and paintEvent reads those without changing them. Hover and press progress
 * move by a fixed step per tick, while ripples and the click effect are computed from elapsed
 * milliseconds. Content goes in through the virtual slots, which also choose the ContentMode; many
 * of the inline setters just store a value that shows at the next repaint.
 */
#pragma once

// A push button that paints itself: a background (rounded when a radius is
// set), a hover tint that fades in and out, a press ripple spreading from the
// press point, an optional border, and a foreground of a text, an icon or a
// pixmap, or an icon or pixmap beside a text. One 10 ms timer, running only
// while something moves, drives every animation from wall-clock time.
//
// It also offers delayed-click double-click detection, a right-click signal
// and "later" signals that fire when an animation phase completes. It is the
// row widget of the popup menus.

#include <QDateTime>
#include <QIcon>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <memory>

// The Qt setters hidden here are not virtual, so a call through a QWidget or QAbstractButton
// pointer reaches the base version and leaves this class's fields unchanged.
class InteractiveButtonBase : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool self_enabled READ getSelfEnabled WRITE setSelfEnabled)
    Q_PROPERTY(bool parent_enabled READ getParentEnabled WRITE setParentEnabled)
    Q_PROPERTY(bool fore_enabled READ getForeEnabled WRITE setForeEnabled)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString icon_path READ getIconPath WRITE setIconPath)
    Q_PROPERTY(QString pixmap_path READ getPixmapPath WRITE setPixmapPath)
    Q_PROPERTY(QColor icon_color READ getIconColor WRITE setIconColor)
    Q_PROPERTY(QColor text_color READ getTextColor WRITE setTextColor)
    Q_PROPERTY(QColor background_color READ getBackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor border_color READ getBorderColor WRITE setBorderColor)
    Q_PROPERTY(QColor hover_color READ getHoverColor WRITE setHoverColor)
    Q_PROPERTY(QColor press_color READ getPressColor WRITE setPressColor)
    Q_PROPERTY(int hover_duration READ getHoverDuration WRITE setHoverDuration)
    Q_PROPERTY(int press_duration READ getPressDuration WRITE setPressDuration)
    Q_PROPERTY(int click_duration READ getClickDuration WRITE setClickDuration)
    Q_PROPERTY(double icon_padding_proper READ getIconPaddingProper WRITE setIconPaddingProper)
    Q_PROPERTY(int radius READ getRadius WRITE setRadius)
    Q_PROPERTY(int border_width READ getBorderWidth WRITE setBorderWidth)
    Q_PROPERTY(bool fixed_fore_pos READ getFixedForePos WRITE setFixedForePos)
    Q_PROPERTY(bool text_dynamic_size READ getTextDynamicSize WRITE setTextDynamicSize)
    Q_PROPERTY(bool leave_after_clicked READ getLeaveAfterClicked WRITE setLeaveAfterClicked)
    Q_PROPERTY(bool show_animation READ getShowAnimation WRITE setShowAnimation)
    Q_PROPERTY(bool water_animation READ getWaterAnimation WRITE setWaterAnimation)
    Q_PROPERTY(int font_size READ getFontSize WRITE setFontSize)

public:
    // The setters derive the mode from what has been set; there is no mode with both an icon and a
    // pixmap.
    enum ContentMode { None = 0, Text = 1, Icon = 2, Pixmap = 3, IconText = 4, PixmapText = 5 };

    // One press effect in three stages: it spreads, waits at full size while the button is held,
    // and fades once released. A time of 0 means that the moment has not come yet.
    struct Ripple
    {
        QPointF point;
        // Grows from 0 to 100 while spreading; once finished is set it counts down again as the
        // opacity.
        int progress = 0;
        qint64 pressTime = 0;
        // While this is 0 the ripple spreads at the slower held speed and cannot start to fade.
        qint64 releaseTime = 0;
        // Start of the fade, set by the tick that finds the ripple both full and released.
        qint64 finishTime = 0;
        bool finished = false;
    };

    explicit InteractiveButtonBase(QWidget *parent = nullptr);

    // Content. These hide the QAbstractButton setters of the same names.
    QString text() const { return m_text; }
    QIcon icon() const { return m_icon; }
    // Returns the tinted pixmap that is painted, not the one passed to setPixmap.
    QPixmap pixmap() const { return m_pixmap; }
    ContentMode contentMode() const { return m_mode; }

    // The order is left, right, top, bottom, which differs from the QMargins returned by
    // paddings().
    void setPaddings(int left, int right, int top, int bottom);
    void setPaddings(int all);
    QMargins paddings() const { return QMargins(m_paddingLeft, m_paddingTop, m_paddingRight, m_paddingBottom); }
    void setAlign(Qt::Alignment align);
    Qt::Alignment align() const { return m_align; }
    int iconSize() const { return m_iconSize; }
    // Affects painting and the minimum width computed by resizeToText and adjustMinimumSize, but
    // triggers neither.
    void setIconTextSpacing(int spacing) { m_iconTextSpacing = spacing; }

    void setState(bool state);
    bool getState() const { return m_state; }
    bool state() const { return m_state; }
    void setDisabled(bool disable);
    void setDoubleClickMode(bool on);
    void adjustMinimumSize();
    // Sets only the minimum size, so a layout may still make the button larger.
    void resizeToText();
    void simulateHover();
    void discardHoverPress(bool force);
    QIcon::Mode iconMode() const;

    bool isHovering() const { return m_hovering; }
    bool isPressing() const { return m_pressing; }
    int hoverProgress() const { return m_hoverProgress; }
    int pressProgress() const { return m_pressProgress; }
    int clickProgress() const { return m_clickProgress; }
    const QList<Ripple> &ripples() const { return m_ripples; }
    // True from the first hover or click until the tick finds everything back at rest.
    bool isAnimating() const { return m_anchorTimer->isActive(); }

    // Property accessors.
    bool getSelfEnabled() const { return m_selfEnabled; }
    // When off, paintEvent returns after the optional base painting, so nothing of this class is
    // drawn.
    void setSelfEnabled(bool e) { m_selfEnabled = e; }
    bool getParentEnabled() const { return m_parentEnabled; }
    void setParentEnabled(bool e);
    bool getForeEnabled() const { return m_foreEnabled; }
    // Hides the overlay, icon and text, while background, border and tints are still drawn.
    void setForeEnabled(bool e) { m_foreEnabled = e; }
    // The path is not stored, because setIconPath turns it into a QIcon at once.
    QString getIconPath() const { return QString(); }
    QString getPixmapPath() const { return QString(); }
    QColor getIconColor() const { return m_iconColor; }
    void setIconColor(const QColor &color);
    QColor getTextColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor getBackgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor getBorderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; }
    QColor getHoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor &color) { m_hoverColor = color; }
    QColor getPressColor() const { return m_pressColor; }
    void setPressColor(const QColor &color) { m_pressColor = color; }
    int getHoverDuration() const { return m_hoverDuration; }
    void setHoverDuration(int d) { m_hoverDuration = d; }
    int getPressDuration() const { return m_pressDuration; }
    void setPressDuration(int d) { m_pressDuration = d; }
    int getClickDuration() const { return m_clickDuration; }
    // The length of each of the two click phases: with 300 the content shrinks for 300 ms after
    // the release and grows back over the next 300 ms.
    void setClickDuration(int d) { m_clickDuration = d; }
    double getIconPaddingProper() const { return m_iconPaddingProper; }
    void setIconPaddingProper(double proper);
    // Reports the larger of the two radii, so after setRadius(3, 8) it returns 8.
    int getRadius() const { return std::max(m_radiusX, m_radiusY); }
    void setRadius(int radius);
    void setRadius(int x, int y);
    int getBorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int w) { m_borderWidth = w; }
    bool getFixedForePos() const { return m_fixedForePos; }
    void setFixedForePos(bool f) { m_fixedForePos = f; }
    bool getTextDynamicSize() const { return m_textDynamicSize; }
    void setTextDynamicSize(bool d) { m_textDynamicSize = d; }
    bool getLeaveAfterClicked() const { return m_leaveAfterClicked; }
    void setLeaveAfterClicked(bool l) { m_leaveAfterClicked = l; }
    bool getShowAnimation() const { return m_showAnimation; }
    void setShowAnimation(bool on);
    bool getWaterAnimation() const { return m_waterAnimation; }
    void setWaterAnimation(bool on) { m_waterAnimation = on; }
    int getFontSize() const { return m_fontSize; }
    void setFontSize(int size);

    // Integer square root rounded down, with the sign of n.
    static int isqrt(int n);

signals:
    void showAniFinished();
    void hideAniFinished();
    // Fires when the click effect has run back to 0 and the content has its full size again.
    void pressAppearAniFinished();
    // Fires at the turning point of the click effect, when the content is smallest.
    void pressDisappearAniFinished();
    void jitterAniFinished();
    // Emitted on the second press, not on its release, and only in double-click mode.
    void doubleClicked();
    void rightClicked();
    void signalFocusIn();
    void signalFocusOut();
    void signalMouseEnter();
    // Fires once the hover tint is complete, 20 ticks after entering from rest; leaving earlier
    // suppresses it.
    void signalMouseEnterLater();
    void signalMouseLeave();
    void signalMouseLeaveLater();
    void signalMousePress(QMouseEvent *event);
    // The event is a copy that is destroyed right after the emission, so a receiver must not keep
    // the pointer.
    void signalMousePressLater(QMouseEvent *event);
    void signalMouseRelease(QMouseEvent *event);
    // Fires when the press tint has gone or a ripple has faded out, whichever comes first; the
    // copied event has the same short life.
    void signalMouseReleaseLater(QMouseEvent *event);

public slots:
    virtual void setText(const QString &text);
    virtual void setIconPath(const QString &path);
    virtual void setIcon(const QIcon &icon);
    virtual void setPixmapPath(const QString &path);
    virtual void setPixmap(const QPixmap &pixmap);
    virtual void setOverlayPixmap(const QPixmap &pixmap, Qt::Alignment align = Qt::AlignCenter,
                                  QSize size = QSize(-1, -1));
    virtual void simulateClick(bool targetState, bool skipIfCursorInside);
    virtual bool containsPoint(QPointF point) const;
    virtual bool containsPoint(QPoint point) const;
    // An override changes the shape of the background, border, tints and fading ripple together;
    // spreading ripples are clipped to it only when a radius is set.
    virtual QPainterPath backgroundPath() const;
    virtual QPainterPath ripplePath(const Ripple &ripple) const;
    virtual void paintIcon(QPainter *painter, QRect rect);
    // An override has to call this version, or no progress value advances and the timer is not
    // stopped.
    virtual void anchorTimeOut();
    virtual void slotClicked();
    void slotCloseState();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The timestamps in this class all come from here, so they can be subtracted from one another.
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }
    QPixmap tinted(const QPixmap &pixmap, const QColor &color) const;
    QColor halfIfDisabled(const QColor &color) const;
    void handleEnter();
    void handleLeave();

    ContentMode m_mode = None;
    QIcon m_icon;
    QString m_text;
    QPixmap m_pixmap;
    QPixmap m_sourcePixmap; // untinted, so that re-tinting does not lose detail
    struct Overlay
    {
        bool enabled = false;
        QPixmap pixmap;
        Qt::Alignment align;
        QSize size = QSize(-1, -1);
    } m_overlay;

    // The declaration order is left, top, right, bottom, unlike the arguments of setPaddings.
    int m_paddingLeft = 4, m_paddingTop = 4, m_paddingRight = 4, m_paddingBottom = 4;
    Qt::Alignment m_align = Qt::AlignCenter;
    // Side of the square beside a text; the content setters replace it with the line spacing when
    // they enter a combined mode.
    int m_iconSize = 16;
    int m_iconTextSpacing = 4;
    int m_radiusX = 0, m_radiusY = 0;
    int m_borderWidth = 1;
    // 0 means that the painter's font size is used unchanged.
    int m_fontSize = 0;
    double m_iconPaddingProper = 0.2;
    // Set by adjustMinimumSize and not reset in this class.
    bool m_fixedSize = false;

    QColor m_iconColor = QColor(4, 4, 4, 255);
    QColor m_textColor = QColor(4, 4, 4, 255);
    // With alpha 0 paintEvent skips the background, so the button is see-through until a colour is
    // set.
    QColor m_backgroundColor = QColor(242, 242, 242, 0);
    QColor m_hoverColor = QColor(128, 128, 128, 32);
    QColor m_pressColor = QColor(128, 128, 128, 64);
    QColor m_borderColor = QColor(0, 0, 0, 0);
    // The focus colours have no setter; a derived class can assign them, and alpha 0 turns the
    // effect off.
    QColor m_focusBackground = QColor(0, 0, 0, 0);
    QColor m_focusBorder = QColor(0, 0, 0, 0);

    bool m_selfEnabled = true;
    bool m_parentEnabled = false;
    bool m_foreEnabled = true;
    bool m_showForeground = true;
    bool m_showAnimation = false;
    bool m_waterAnimation = true;
    bool m_textDynamicSize = false;
    bool m_leaveAfterClicked = false;
    bool m_fixedForePos = false;
    // Selects the icon's Selected mode and is what simulateClick compares with its target.
    bool m_state = false;
    bool m_doubleClickMode = false;

    bool m_hovering = false, m_pressing = false, m_focusing = false;
    // (-1, -1) marks an unknown position, which handleEnter replaces with the cursor's.
    QPointF m_mousePoint = QPointF(-1, -1);
    // Resting point at the centre; the timer runs on until m_mousePoint equals it.
    QPointF m_anchorPoint = QPointF(-1, -1);
    QPointF m_pressPoint = QPointF(-1, -1);
    QPointF m_releasePoint = QPointF(-1, -1);
    qint64 m_enterTime = 0, m_leaveTime = 0, m_pressTime = 0, m_releaseTime = 0;
    // Set between the second press of a double click and its release, so that the release can be
    // ignored.
    bool m_doubleClickConsumed = false;
    // Each holds just the latest event; the tick moves it out before emitting, so it is reported
    // once.
    std::unique_ptr<QMouseEvent> m_pendingPress;
    std::unique_ptr<QMouseEvent> m_pendingRelease;

    int m_hoverProgress = 0, m_pressProgress = 0;
    // Progress per tick: 5 every 10 ms takes about 200 ms from 0 to 100.
    int m_hoverStep = 5, m_pressStep = 5;
    int m_pressStart = 40;
    bool m_clickRising = false, m_clickFalling = false;
    int m_clickProgress = 0;
    int m_hoverDuration = 300, m_pressDuration = 300, m_clickDuration = 300;

    QList<Ripple> m_ripples;
    // Full ripple radius, computed in resizeEvent from the longer side.
    int m_rippleRadius = 0;
    // Milliseconds for a full spread while held, a full spread after the release, and the fade.
    int m_rippleSpreadHeld = 800, m_rippleSpreadReleased = 400, m_rippleFade = 300;

    QTimer *m_anchorTimer = nullptr;
    // Null until setDoubleClickMode is first called, so uses outside that function check it.
    QTimer *m_clickLaterTimer = nullptr;
};
