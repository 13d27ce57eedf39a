#pragma once

// One of the eight strips that sit in the 8 px transparent margin of a
// frameless window: four edges and four corners. Each strip paints its part
// of the soft shadow and, while resizable, resizes the window when dragged.
//
// The window owns its strips (they are its children); QFramelessWindowHelper
// creates, places and configures them. A strip never resizes while its
// resizable flag is off. Resizing goes three ways:
//  - with a geometry hook installed, every proposed geometry passes through
//    the hook (cards snap to a grid) and a 32 ms poll of the primary button
//    ends a drag whose release never arrived;
//  - else, where the window system offers an interactive resize, the strip
//    hands the drag to it and polls the button to learn when it ended;
//  - else the strip resizes the window itself from the mouse moves.
// In every case sigSizeChanged is emitted once at the end of a drag that
// changed the window's size, and never for a drag that changed nothing.
//
// Under the search program's options (WidgetOptions::searchFramelessWindows,
// read when the strip is built) the corner radius is fixed at 8, the shadow
// is always painted, no geometry hook is used and drags always resize the
// window directly.

#include <QGradient>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

class QShadowBorder : public QWidget
{
    Q_OBJECT

public:
    // Edge flags; a corner is the sum of its two edges.
    enum EdgeFlag { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    enum Corner {
        TopLeft = Left | Top,
        TopRight = Right | Top,
        BottomLeft = Left | Bottom,
        BottomRight = Right | Bottom
    };

    static constexpr int kShadowWidth = 8;

    // Proposed window geometry in global coordinates and the dragged edges
    // in, the geometry to apply out.
    using GeometryHook = std::function<QRect(const QRect &, Qt::Edges)>;

    QShadowBorder(QWidget *window, int edges, int cornerRadius);
    ~QShadowBorder() override;

    int edges() const { return m_edges; }
    bool isCorner() const { return m_isCorner; }
    int cornerRadius() const { return m_cornerRadius; }
    int outerRadius() const { return m_outerRadius; }
    void setCornerRadius(int radius);

    // Whether a press at `pos` (strip coordinates) starts a resize: inside
    // the R x R square, and for a corner only in its outer part.
    bool hitTest(const QPoint &pos) const;

    bool isResizable() const { return m_resizable; }
    void setResizable(bool resizable);
    bool isShadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool enabled);
    bool hasGeometryHook() const { return !m_search && static_cast<bool>(geometryHook); }

    // Optional; set by the owner. While set, the strip is in hook mode.
    GeometryHook geometryHook;

    bool isPressed() const { return m_pressed; }
    bool isCursorActive() const { return m_cursorActive; }
    // The poll that follows a drag whose release may never arrive runs.
    bool isPollActive() const { return m_pollActive; }
    Qt::CursorShape resizeCursorShape() const { return m_cursorShape; }
    Qt::Edges qtEdges() const;

    // Resizes the window towards the global mouse position `global`.
    void resizeTo(const QPoint &global);
    // Ends a drag in progress (nothing when none is).
    void endResizeDrag();

public slots:
    // Places the strip in the window's margin; called on every resize.
    void adjustGeometry();

signals:
    void sigSizeChanged(QSize size);
    void sigResizeDragEnded();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildCornerShape();
    void startPoll();
    void slotPollTick();
    bool startSystemResize();

    QWidget *m_window = nullptr;
    bool m_search = false;
    int m_edges = 0;
    int m_outerRadius = 0;
    int m_cornerRadius = 0;
    bool m_isCorner = false;
    std::unique_ptr<QGradient> m_gradient;
    QPainterPath m_path;
    bool m_pressed = false;
    bool m_cursorActive = false;
    QPoint m_lastGlobalPos;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
    bool m_resizable = true;
    bool m_geometryChanged = false;
    bool m_pollActive = false;
    bool m_systemResize = false;
    QPoint m_pressGlobalPos;
    QRect m_pressGeometry;
    QTimer *m_pollTimer = nullptr;
    bool m_shadowEnabled = true;
};
