#pragma once

// Keeps a translucent top-level window from showing black where the window
// system cannot blend it. Without a compositing manager an X server shows a
// translucent window's unpainted pixels black; the shadows and rounded
// corners that the window's painting leaves see-through turn into a black
// frame. Every window that draws a panel with a translucent surround (menus,
// tips and toasts, frameless dialogs, the drag preview) attaches one of
// these, which then:
//   - asks the window system whether it blends (platform::compositingActive)
//     each time the window is shown or activated;
//   - while it does not, gives the window a shape mask of its panel, the
//     part that is painted opaque (rounded corners included), so the shadow
//     margin and the corners outside the panel are cut away, and fills the
//     window with the panel's base colour before the window paints, so the
//     soft edges of the panel blend over that colour rather than over black;
//   - while it does, clears the mask and leaves the painting alone.
// A widget that is not a top-level (a card inside the desktop host) blends
// over its parent and is left alone. GUI thread only.

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include <functional>

class QWidget;

class TranslucentWindow : public QObject
{
    Q_OBJECT

public:
    // The opaque panel of the window, in window coordinates, for a window
    // rectangle `rect`.
    using PanelShape = std::function<QPainterPath(const QRect &rect)>;

    // Makes `window` translucent (Qt::WA_TranslucentBackground) and keeps its
    // shape from now on. The object is a child of the window; attaching
    // again replaces the panel and the base colour.
    static TranslucentWindow *attach(QWidget *window, PanelShape panel, const QColor &base = Qt::white);
    // A rounded rectangle inset by `margins` from the window's edges.
    static PanelShape roundedPanel(const QMargins &margins, qreal radius);
    static TranslucentWindow *of(const QWidget *window);
    // Whether the window's see-through parts show what lies behind it: the
    // last answer for an attached top-level, true for any other widget.
    static bool isComposited(const QWidget *window);

    bool composited() const { return m_composited; }
    QColor baseColor() const { return m_base; }
    void setBaseColor(const QColor &color);
    // The region the mask keeps while the window system does not blend.
    QRegion panelRegion() const;
    // Asks the window system again and sets or clears the mask.
    void refresh();

signals:
    void sigCompositedChanged(bool composited);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TranslucentWindow(QWidget *window, PanelShape panel, const QColor &base);
    bool shapesWindow() const;
    void applyMask();

    QPointer<QWidget> m_window;
    PanelShape m_panel;
    QColor m_base;
    bool m_composited = true;
};
