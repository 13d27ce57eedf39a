#pragma once

// The full-screen overlay of the window catcher. It freezes the desktop: it
// shows a still image of the primary screen, dims everything but the
// top-level window under the mouse, draws a crosshair in place of the mouse
// cursor, and reports the window the user clicks (sigCatchOneWindow) or that
// the user pressed Esc (sigCancel). A click where no window is highlighted
// does nothing and the overlay stays.
//
// Made hidden by the catcher dialog, as its child, and shown by it for every
// catch (showCatcher); it hides itself after a catch or a cancel. The still
// image and the window list are taken once per showing.

#include "tools/catcher/CatchWindowList.h"
#include "widgets/QImageHelper.h"

#include <QDialog>
#include <QPixmap>

class QDialogCatcher : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogCatcher(QWidget *parent = nullptr);

    // Takes a fresh still image and window list and shows the overlay over
    // the primary screen.
    void showCatcher();

    // For the dialog and the tests.
    const CatchWindowList &windowList() const { return m_windows; }
    QRect highlight() const { return m_highlight; }
    quint64 target() const { return m_target; }
    QPoint mousePosition() const { return m_mouse; }
    QPixmap frozenImage() const { return m_frozen; }

public slots:
    // Esc, and a close by the window system: hides and cancels.
    void reject() override;

signals:
    void sigCatchOneWindow(quint64 window);
    void sigCancel();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_frozen;
    QPoint m_mouse;
    QPoint m_press;
    QRect m_highlight;
    quint64 m_target = 0;
    QImageHelper m_crosshair;
    CatchWindowList m_windows;
};
