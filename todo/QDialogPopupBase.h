#pragma once

// The frameless popup that the to-do card opens next to the mouse pointer
// (the date selector, the to-do preview): a soft shadow and a white rounded
// face, placed so that it stays on the primary screen. It deletes itself when
// it closes, and it closes whenever it is hidden (a click outside a popup
// hides it), so every popup lives for one showing.

#include <QPixmap>
#include <QWidget>

class QDialogPopupBase : public QWidget
{
    Q_OBJECT

public:
    explicit QDialogPopupBase(QWidget *parent = nullptr);

    // Places, shows and focuses the popup; (-1, -1) means at the mouse pointer.
    void showAt(int x, int y);

    // The top-left corner for a popup of `size` at `point` on `screen`: right
    // of and below the point, or to its left or above it where the popup
    // would pass the screen's edge.
    static QPoint popupPosition(const QPoint &point, const QSize &size, const QRect &screen);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPixmap m_shadow;
};
