#pragma once

// The painted frame the Kx fields share (QLineEditKx, QTextEditKx,
// QComboBoxKx): the values behind their common properties (focus glow,
// corner radius, border and background colours, leading icon and trailing
// icon button), the validation warning with its placeholder swap and focus
// rules, and the painters of the frame, the glow, the warning ring and the
// leading icon.
//
// A field holds one by value and keeps its own layout, size hints and
// signals. Setters return whether the value changed; the field then repaints
// or lays itself out as it needs. The trailing button is created here as a
// child of the field; the field connects its clicks.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;
class QToolButton;
class QWidget;

class FieldChrome
{
public:
    // The state a frame is painted in. A field showing a warning is neither
    // focused nor hovered.
    struct State
    {
        bool enabled = true;
        bool focused = false;
        bool hovered = false;
    };

    // Left and right inset of text and icons inside the frame, in px.
    static constexpr int kInset = 13;

    explicit FieldChrome(QWidget *field);
    FieldChrome(const FieldChrome &) = delete;
    FieldChrome &operator=(const FieldChrome &) = delete;

    // ---- values ------------------------------------------------------------
    int glowSpread() const { return m_glowSpread; }
    bool setGlowSpread(int spread); // below 0 counts as 0
    bool glowEnabled() const { return m_glowEnabled; }
    bool setGlowEnabled(bool on);
    QColor glowColor() const { return m_glowColor; }
    bool setGlowColor(const QColor &color);
    int cornerRadius() const { return m_cornerRadius; }
    bool setCornerRadius(int radius); // below 0 counts as 0
    QColor borderColor() const { return m_borderColor; }
    bool setBorderColor(const QColor &color);
    QColor focusBorderColor() const { return m_focusBorderColor; }
    bool setFocusBorderColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    bool setBackgroundColor(const QColor &color);
    QColor hoverBackgroundColor() const { return m_hoverBackgroundColor; }
    bool setHoverBackgroundColor(const QColor &color);
    // Under the pointer the border is the border colour made more opaque
    // while that colour is translucent (alpha below 240); otherwise, and
    // always when this is off, it is #CFD6E3.
    void setHoverBorderFollowsBorder(bool on) { m_hoverBorderFollowsBorder = on; }

    // ---- icons -------------------------------------------------------------
    QIcon leadingIcon() const { return m_leadingIcon; }
    QIcon trailingIcon() const { return m_trailingIcon; }
    // A plain icon replaces an SVG source.
    void setLeadingIcon(const QIcon &icon);
    void setTrailingIcon(const QIcon &icon);
    // SVG icons (resource path, file path or SVG text) tinted in `color`, the
    // field palette's placeholder colour when invalid. The icon is rendered
    // at once; a source that does not render leaves no icon.
    void setLeadingSvgIcon(const QString &source, const QColor &color);
    void setTrailingSvgIcon(const QString &source, const QColor &color);
    // Render the SVG sources again (only while one is set): the leading one at
    // leadingIconSize, the trailing one at max(trailingIconSize / 2, 8).
    void renderLeadingIcon();
    void renderTrailingIcon();
    int leadingIconSize() const { return m_leadingIconSize; }
    bool setLeadingIconSize(int size); // below 0 counts as 0; renders again
    int trailingIconSize() const { return m_trailingIconSize; }
    bool setTrailingIconSize(int size); // also the button's icon, max(size / 2, 8) square
    double leadingIconOpacity() const { return m_leadingIconOpacity; }
    bool setLeadingIconOpacity(double opacity); // clamped to 0..1
    bool trailingIconAutoHide() const { return m_trailingIconAutoHide; }
    bool setTrailingIconAutoHide(bool on);

    // ---- trailing button ---------------------------------------------------
    QToolButton *trailingButton() const { return m_trailingButton; }
    // Hidden without a trailing icon; otherwise it shows the icon and is
    // visible when `allowed` and, with auto-hide on, the field is not empty.
    void updateTrailingButton(bool allowed, bool fieldEmpty);
    bool trailingShown() const;
    // The room an icon takes beside the text: its size plus 8, or 0 without one.
    int leadingExtent() const;
    int trailingExtent() const;

    // ---- warning -----------------------------------------------------------
    // While a warning with a message shows on an empty field, the message is
    // drawn in place of the placeholder text, which is taken off the field
    // and given back when the warning ends. Each setter returns whether the
    // state changed; the field then emits warningChanged and
    // warningTextChanged, in that order.
    bool warning() const { return m_warning; }
    QString warningText() const { return m_warningText; }
    bool setWarning(bool on, const QString &text, bool fieldEmpty);
    // A non-empty text turns the warning on, an empty one turns it off.
    bool setWarningText(const QString &text, bool fieldEmpty);
    bool clearWarning();
    void hidePlaceholder();
    void restorePlaceholder();
    // Focus rules: a warning that was showing when the focus left ends when
    // the focus comes back.
    void noteFocusOut();
    bool warningEndsOnFocusIn() const { return m_warning && m_warnedAtFocusOut; }

    // ---- painting ----------------------------------------------------------
    // The frame inside a field of `size`: inset by the glow spread on every
    // side while the glow is on, so that the glow lies inside the widget.
    QRectF frameRect(const QSize &size) const;
    // The field's state; `active` is its focus (or an open drop-down).
    State state(bool active) const;
    QColor fillColor(const State &state) const;
    QColor frameBorderColor(const State &state) const;
    // A frame of `border` with `fill` 1 px inside it (only the fill without a
    // visible border).
    void paintFrame(QPainter *painter, const QRectF &frame, const QColor &fill, const QColor &border) const;
    // A 1 px ring along the inside of the frame.
    void paintBorderRing(QPainter *painter, const QRectF &frame, const QColor &color) const;
    // The glow band around the frame, while focused with the glow on.
    void paintFocusGlow(QPainter *painter, const QRectF &frame, const State &state) const;
    // The warning's red ring, with the glow band and the frame's edge first
    // covered in the background colour.
    void paintWarningRing(QPainter *painter, const QRectF &frame) const;
    void paintWarningText(QPainter *painter, const QRect &rect, int flags) const;
    // The leading icon in `square`, at leadingIconOpacity (less when disabled).
    void paintLeadingIcon(QPainter *painter, const QRect &square, bool enabled) const;

private:
    QColor iconColor(const QColor &color) const;
    void applyPlaceholderRule(bool fieldEmpty);

    QWidget *m_field;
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
    double m_leadingIconOpacity = 0.45;
    bool m_trailingIconAutoHide = true;
    bool m_glowEnabled = true;
    bool m_hoverBorderFollowsBorder = true;
    QColor m_glowColor{238, 242, 255};
    QColor m_borderColor{232, 234, 239};
    QColor m_focusBorderColor{74, 108, 247};
    QColor m_backgroundColor{255, 255, 255};
    QColor m_hoverBackgroundColor{250, 251, 255};
    QColor m_warningBorderColor{231, 76, 60};
    QColor m_warningTextColor{231, 76, 60};
    bool m_warning = false;
    QString m_warningText;
    QString m_savedPlaceholder;
    bool m_placeholderHidden = false;
    bool m_warnedAtFocusOut = false;
};
