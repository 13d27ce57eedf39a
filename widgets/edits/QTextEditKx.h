#pragma once

#include <QColor>
#include <QIcon>
#include <QTextEdit>

class QToolButton;
class QTextEditKxChromeOverlay;

// The multi-line field of the Kx look: a QTextEdit with a rounded painted
// frame (drawn by a transparent overlay child), optional leading icon and
// trailing icon button, and the validation warning of the line edits (red
// border, the message shown in place of the document while it is set).
//
// With chromeEnabled off it is a bare transparent text area (to-do items).
// The minimum height is counted in text lines: with chrome
// max(lines * lineHeight + 26, 38), without chrome 0. The frame is inset by
// the glow spread so that the focus glow is drawn inside the widget.
class QTextEditKx : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int glowSpread READ glowSpread WRITE setGlowSpread)
    Q_PROPERTY(bool glowEnabled READ glowEnabled WRITE setGlowEnabled)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor)
    Q_PROPERTY(int cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor focusBorderColor READ focusBorderColor WRITE setFocusBorderColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor hoverBackgroundColor READ hoverBackgroundColor WRITE setHoverBackgroundColor)
    Q_PROPERTY(QIcon leadingIcon READ leadingIcon WRITE setLeadingIcon)
    Q_PROPERTY(QIcon trailingIcon READ trailingIcon WRITE setTrailingIcon)
    Q_PROPERTY(int leadingIconSize READ leadingIconSize WRITE setLeadingIconSize)
    Q_PROPERTY(int trailingIconSize READ trailingIconSize WRITE setTrailingIconSize)
    Q_PROPERTY(double leadingIconOpacity READ leadingIconOpacity WRITE setLeadingIconOpacity)
    Q_PROPERTY(bool trailingIconAutoHide READ trailingIconAutoHide WRITE setTrailingIconAutoHide)
    Q_PROPERTY(int minimumLineCount READ minimumLineCount WRITE setMinimumLineCount)
    Q_PROPERTY(bool chromeEnabled READ chromeEnabled WRITE setChromeEnabled)
    Q_PROPERTY(bool warning READ warning WRITE setWarningFlag NOTIFY warningChanged)
    Q_PROPERTY(QString warningText READ warningText WRITE setWarningText NOTIFY warningTextChanged)
public:
    explicit QTextEditKx(QWidget *parent = nullptr);

    int glowSpread() const { return m_glowSpread; }
    void setGlowSpread(int spread);
    bool glowEnabled() const { return m_glowEnabled; }
    void setGlowEnabled(bool on);
    QColor glowColor() const { return m_glowColor; }
    void setGlowColor(const QColor &color);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor focusBorderColor() const { return m_focusBorderColor; }
    void setFocusBorderColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor hoverBackgroundColor() const { return m_hoverBackgroundColor; }
    void setHoverBackgroundColor(const QColor &color);
    QIcon leadingIcon() const { return m_leadingIcon; }
    void setLeadingIcon(const QIcon &icon);
    QIcon trailingIcon() const { return m_trailingIcon; }
    void setTrailingIcon(const QIcon &icon);
    int leadingIconSize() const { return m_leadingIconSize; }
    void setLeadingIconSize(int size);
    int trailingIconSize() const { return m_trailingIconSize; }
    void setTrailingIconSize(int size);
    double leadingIconOpacity() const { return m_leadingIconOpacity; }
    void setLeadingIconOpacity(double opacity);
    bool trailingIconAutoHide() const { return m_trailingIconAutoHide; }
    void setTrailingIconAutoHide(bool on);
    int minimumLineCount() const { return m_minimumLineCount; }
    void setMinimumLineCount(int lines);
    bool chromeEnabled() const { return m_chromeEnabled; }
    void setChromeEnabled(bool on);
    bool warning() const { return m_warning; }
    QString warningText() const { return m_warningText; }
    void setWarningText(const QString &text);
    void setWarning(bool on, const QString &text = QString());
    void clearWarning();

    // SVG icons (resource path, file path or SVG text), tinted; an invalid
    // colour means the palette's placeholder colour.
    void setLeadingSvgIcon(const QString &source, const QColor &color = QColor());
    void setTrailingSvgIcon(const QString &source, const QColor &color = QColor());

    QToolButton *trailingButton() const { return m_trailingButton; }
    QWidget *chromeOverlay() const;
    // The height the chrome asks for at the current font and line count.
    int preferredHeight() const;
    // The frame rectangle: the edit's rectangle inset by the glow spread
    // while the glow is enabled.
    QRectF frameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void trailingIconClicked();
    void warningChanged(bool warning);
    void warningTextChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onDocumentContentsChanged();

private:
    friend class QTextEditKxChromeOverlay;

    void setWarningFlag(bool on) { setWarning(on, QString()); }
    void refresh();
    void updateTrailingButton();
    void updateMinimumHeight();
    void updateViewportMargins();
    void layoutTrailingButton();
    void layoutChromeOverlay();
    void renderLeadingIcon();
    void renderTrailingIcon();
    void hidePlaceholder();
    void restorePlaceholder();
    void applyWarningSheet();
    void paintChromeBackground();
    void paintOverlay(QPainter *painter) const;
    bool isHovered() const;
    QColor iconColor(const QColor &color) const;

    QToolButton *m_trailingButton;
    QIcon m_leadingIcon;
    QIcon m_trailingIcon;
    QString m_leadingSource;
    QString m_trailingSource;
    QColor m_leadingColor;
    QColor m_trailingColor;
    int m_glowSpread = 3;
    int m_cornerRadius = 8;
    int m_leadingIconSize = 18;
    int m_trailingIconSize = 24;
    int m_minimumLineCount = 3;
    double m_leadingIconOpacity = 0.45;
    bool m_trailingButtonEnabled = true;
    bool m_trailingIconAutoHide = true;
    bool m_glowEnabled = true;
    bool m_chromeEnabled = true;
    QColor m_glowColor{0xEE, 0xF2, 0xFF};
    QColor m_borderColor{0xE8, 0xEA, 0xEF};
    QColor m_focusBorderColor{0x4A, 0x6C, 0xF7};
    QColor m_backgroundColor{0xFF, 0xFF, 0xFF};
    QColor m_hoverBackgroundColor{0xFA, 0xFB, 0xFF};
    bool m_warning = false;
    QString m_warningText;
    QString m_savedPlaceholder;
    bool m_placeholderHidden = false;
    bool m_warnedAtFocusOut = false;
    QColor m_warningBorderColor{0xE7, 0x4C, 0x3C};
    QColor m_warningTextColor{0xE7, 0x4C, 0x3C};
    QTextEditKxChromeOverlay *m_overlay = nullptr;
};
