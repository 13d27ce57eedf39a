/*
 * Gives derived popups their frame, their place on the screen and their lifetime. showAt() settles
 * the size first, because popupPosition() works from it, and then moves, shows and focuses the
 * widget. Hiding is turned into closing, and with WA_DeleteOnClose that deletes the widget, so no
 * plain pointer to it may be kept past a hide.
 */
#include "todo/QDialogPopupBase.h"

#include "core/SystemUtils.h"
#include "widgets/TranslucentWindow.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

namespace {

constexpr int kShadowMargin = 20;
constexpr int kFaceInset = 6;

} // namespace

QDialogPopupBase::QDialogPopupBase(QWidget *parent)
    : QWidget(parent)
    , m_shadow(QStringLiteral(":/Img/res/icon_bk_menu.png"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    TranslucentWindow::attach(
        this, TranslucentWindow::roundedPanel(QMargins(kFaceInset, kFaceInset, kFaceInset, kFaceInset), 4));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

// Each axis first slides the popup back inside the screen, then flips it beyond the point if the
// slid position is at least one popup length. With x 1900, width 360 and a right edge of 1919,
// left goes from 1901 to 1558 and then to 1900 - 361 = 1539.
QPoint QDialogPopupBase::popupPosition(const QPoint &point, const QSize &size, const QRect &screen)
{
    const int w = size.width() + 1;
    const int h = size.height() + 1;
    int left = point.x() + 1;
    if (left + w > screen.right())
        left = screen.right() - w;
    if (left >= w && point.x() + w > screen.right())
        left = point.x() - w;
    int top = point.y() + 1;
    if (top + h > screen.bottom())
        top = screen.bottom() - h;
    if (top >= h && point.y() + h > screen.bottom())
        top = point.y() - h;
    return QPoint(left, top);
}

void QDialogPopupBase::showAt(int x, int y)
{
    QPoint point(x, y);
    if (x == -1 && y == -1)
        point = QCursor::pos() + QPoint(5, 5);
    adjustSize();
    move(popupPosition(point, size(), screenGeometry(false)));
    show();
    setFocus();
}

void QDialogPopupBase::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base handler runs, since a widget takes one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_shadow.isNull()) {
            const QMargins margins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
            qDrawBorderPixmap(&painter, rect(), margins, m_shadow, m_shadow.rect(), margins);
        }
        QPainterPath face;
        face.addRoundedRect(QRectF(rect().adjusted(kFaceInset, kFaceInset, -kFaceInset, -kFaceInset)), 4, 4);
        painter.fillPath(face, QColor(0xFF, 0xFF, 0xFF));
    }
    QWidget::paintEvent(event);
}

void QDialogPopupBase::hideEvent(QHideEvent *event)
{
    close();
    QWidget::hideEvent(event);
}
