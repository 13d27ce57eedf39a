#pragma once

// The painted push button of the widget library. Its look comes from three
// enumerations (Style, SizePreset, IconKind) and a set of Qt properties: a
// state-dependent background, an optional one-pixel border, its text, an icon
// or one of five line glyphs, and a loading spinner shown while a request
// runs. Title bars create their window buttons through the static factories.
//
// Invalid colours mean the style's default; negative sizes become 0 (unset).
// While loading the button is disabled, shows loadingText (when set) and
// restores its text and its enabled state afterwards.

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QTimer>

class QPushButtonKx : public QPushButton
{
    Q_OBJECT

public:
    enum Style {
        StylePrimary = 0,
        StyleOutline = 1,
        StyleOutlineSoft = 2,
        StyleDangerOutline = 3,
        StyleLink = 4,
        StyleTitleBar = 5,
        StyleTitleBarClose = 6,
        StyleAuthBrandClose = 7,
        StyleTitleBarMenu = 8,
        StyleIconTile = 9,
    };
    Q_ENUM(Style)

    enum SizePreset {
        SizeNormal = 0,
        SizeSmall = 1,
        SizeTitleBar = 2,
        SizeChromeIcon = 3,
        SizeIconTile = 4,
    };
    Q_ENUM(SizePreset)

    enum IconKind {
        IconNone = 0,
        IconMinimize = 1,
        IconMaximize = 2,
        IconRestore = 3,
        IconClose = 4,
        IconMenu = 5,
        IconCustom = 6,
    };
    Q_ENUM(IconKind)

private:
    Q_PROPERTY(Style buttonStyle READ buttonStyle WRITE setButtonStyle)
    Q_PROPERTY(SizePreset sizePreset READ sizePreset WRITE setSizePreset)
    Q_PROPERTY(IconKind iconKind READ iconKind WRITE setIconKind)
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(int textPixelSize READ textPixelSize WRITE setTextPixelSize)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor backgroundColorNormal READ backgroundColorNormal WRITE setBackgroundColorNormal)
    Q_PROPERTY(QColor backgroundColorHover READ backgroundColorHover WRITE setBackgroundColorHover)
    Q_PROPERTY(QColor backgroundColorPressed READ backgroundColorPressed WRITE setBackgroundColorPressed)
    Q_PROPERTY(int fontWeight READ fontWeight WRITE setFontWeight)
    Q_PROPERTY(bool loading READ isLoading WRITE setLoading NOTIFY loadingChanged)

public:
    explicit QPushButtonKx(QWidget *parent = nullptr);
    QPushButtonKx(const QString &text, Style style, QWidget *parent = nullptr);

    static QPushButtonKx *createTitleBarButton(IconKind kind, QWidget *parent = nullptr);
    static QPushButtonKx *createChromeCloseButton(QWidget *parent = nullptr);
    static QPushButtonKx *createChromeIconButton(const QIcon &icon, QWidget *parent = nullptr);
    static QPushButtonKx *createAuthCloseButton(QWidget *parent = nullptr);
    static QPushButtonKx *createIconTileButton(const QIcon &icon, QWidget *parent = nullptr);

    Style buttonStyle() const { return m_style; }
    void setButtonStyle(Style style);
    SizePreset sizePreset() const { return m_sizePreset; }
    void setSizePreset(SizePreset preset);
    IconKind iconKind() const { return m_iconKind; }
    void setIconKind(IconKind kind);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    int textPixelSize() const;
    void setTextPixelSize(int size);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    QColor backgroundColorNormal() const { return m_bgNormal; }
    void setBackgroundColorNormal(const QColor &color);
    QColor backgroundColorHover() const { return m_bgHover; }
    void setBackgroundColorHover(const QColor &color);
    QColor backgroundColorPressed() const { return m_bgPressed; }
    void setBackgroundColorPressed(const QColor &color);
    void setBackgroundColors(const QColor &normal, const QColor &hover, const QColor &pressed);
    int fontWeight() const;
    void setFontWeight(int weight);
    int iconSize() const { return m_iconSize; }
    void setIconSize(int size);
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    QString loadingText() const { return m_loadingText; }
    void setLoadingText(const QString &text);
    bool isHovered() const { return m_hovered; }
    int horizontalPadding() const { return m_hPadding; }
    int verticalPadding() const { return m_vPadding; }

    // svg is a resource path, a file path or inline SVG text; an invalid
    // colour means the accent; size <= 0 keeps the icon size (16 when unset).
    void setSvgIcon(const QString &svg, const QColor &color = QColor(), int size = 0);

    void applyStyleMetrics();
    void updateFont();
    bool hasIcon() const;
    QSize chromeSize() const;
    QRect paintRect() const;
    // The colours of the current state (exposed for the gallery and tests).
    QColor currentBackgroundColor() const;
    QColor currentBorderColor() const;
    QColor contentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void loadingChanged(bool loading);

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void checkStateSet() override;

private:
    void init();
    bool isTitleBarStyle() const;
    bool hoverActive() const;
    bool isPressedState() const;
    void setHovered(bool hovered);
    void refreshIconLook();
    void drawIcon(QPainter &painter, const QRect &area);
    void drawGlyph(QPainter &painter, const QRectF &iconRect);
    void drawText(QPainter &painter);
    void drawLoading(QPainter &painter);
    void slotSpinnerTick();

    Style m_style = StyleOutline;
    SizePreset m_sizePreset = SizeNormal;
    IconKind m_iconKind = IconNone;
    int m_cornerRadius = 6;
    int m_hPadding = 16;
    int m_vPadding = 8;
    int m_textPixelSize = 0;
    int m_fontWeight = -1;
    int m_iconSize = 0;
    QColor m_textColor;
    QColor m_bgNormal;
    QColor m_bgHover;
    QColor m_bgPressed;
    bool m_hovered = false;
    bool m_loading = false;
    bool m_enabledBeforeLoading = true;
    QString m_loadingText;
    QString m_savedText;
    int m_spinnerAngle = 0;
    QTimer *m_spinnerTimer = nullptr;
    bool m_sizeFixedByMetrics = false;
};
