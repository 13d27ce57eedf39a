/*
 * Paints one tile and turns the mouse, key and focus events it filters on itself and on its inline
 * editor into pointer states, clicks and renames. The constructor completes the tile's own copy of
 * the record with an icon, and the other methods work on that copy. Setters store a state and
 * request a repaint; paintEvent reads the states back to choose background, caption and drop mark.
 * A rename starts in setRenaming, ends through the editor's events in commitRename, and is
 * signalled only after the tile has taken the new name.
 */
#include "QQuickItem.h"

#include "tools/QToolManager.h"
#include "tools/quickaccess/store/QuickAccessRules.h"

#include "core/QStaticManager.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/QImageHelper.h"
#include "widgets/QLineEditKx.h"
#include "widgets/SvgTint.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace quickaccess {

namespace {

constexpr int kIconSide = 36;
// The same blue as kMarkStrong with alpha 0x33, which is 51 of 255 or 20 percent.
const QColor kMarkFaint(0x4A, 0x6C, 0xF7, 0x33);
const QColor kMarkStrong(0x4A, 0x6C, 0xF7);

// Renders a system item's icon at device resolution. Other types give a null pixmap, which
// paintEvent leaves out.
QPixmap specialIcon(int specialType, double ratio)
{
    QString path;
    switch (specialType) {
    case FrequentSpecialComputer: path = QStringLiteral(":/Img/res/icon_computer.svg"); break;
    case FrequentSpecialControlPanel: path = QStringLiteral(":/Img/res/icon_control.svg"); break;
    case FrequentSpecialStickyNotes: path = QStringLiteral(":/Img/res/icon_sticky_notes.svg"); break;
    default: return QPixmap();
    }
    // At a ratio of 1.25 the side is 36 * 1.25 = 45 device pixels. Setting the ratio on the pixmap
    // afterwards makes those 45 pixels count as 36 logical ones, so the icon stays sharp without
    // growing.
    const int side = int(std::lround(kIconSide * ratio));
    QPixmap icon = QImageHelper::renderPixmap(path, QSize(side, side));
    icon.setDevicePixelRatio(ratio);
    return icon;
}

QPen markPen(const QBrush &brush)
{
    return QPen(brush, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// One 10 px arm of the insertion mark, fading from the corner to its free end.
void drawArm(QPainter &painter, const QPointF &freeEnd, const QPointF &corner)
{
    // The gradient runs between the arm's own end points, so the fade covers exactly its length.
    // The pen is left set on the painter; callers choose a new one before drawing the solid line.
    QLinearGradient gradient(freeEnd, corner);
    gradient.setColorAt(0, kMarkFaint);
    gradient.setColorAt(1, kMarkStrong);
    painter.setPen(markPen(gradient));
    painter.drawLine(freeEnd, corner);
}

} // namespace

QQuickItem::QQuickItem(QWidget *parent, const QFrequentData &data)
    : QWidget(parent)
    , m_item(data)
{
    setFixedSize(kTileWidth, kTileHeight);
    // Keys reach only a focused widget; taking focus on a click is what lets F2 work on the tile.
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends moves only while a button is held, and the hover state would not
    // appear.
    setMouseTracking(true);
    installEventFilter(this);

    const double ratio = devicePixelRatioFor();
    // Tools and system items get their icon here, replacing whatever the record brought along.
    // Files and folders keep the icon stored in the record.
    if (m_item.isTool()) {
        const ToolInfo tool = QToolManager::instance()->toolInfo(m_item.clientId);
        m_item.icon = tool.icon.isEmpty() ? QPixmap()
                                          : tintedSvgPixmap(tool.icon, QColor(tool.accentColor),
                                                            QSize(kIconSide, kIconSide), ratio);
    } else if (m_item.isSpecial()) {
        m_item.icon = specialIcon(m_item.specialType, ratio);
    }

    m_editor = new QLineEditKx(this);
    m_editor->hide();
    // The editor's events arrive in the same eventFilter as the tile's and are told apart there by
    // the watched object.
    m_editor->installEventFilter(this);
    QFont font = QStaticManager::instance()->appFont(12);
    font.setPixelSize(11);
    m_editor->setFont(font);
    m_editor->setGlowEnabled(false);
    m_editor->setCornerRadius(6);
    m_editor->setBackgroundColor(Qt::white);
    m_editor->setHoverBackgroundColor(Qt::white);
    m_editor->setBorderColor(QColor(0x6E, 0x8C, 0xFF, 90));
    m_editor->setFocusBorderColor(QColor(0x6E, 0x8C, 0xFF));
    m_editor->setTextColor(QColor(26, 30, 46));
    m_editor->setPlaceholderTextColor(QColor(139, 144, 160));
    m_editor->setAlignment(Qt::AlignCenter);
    m_editor->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Highlight, QColor(0x6E, 0x8C, 0xFF, 55));
    palette.setColor(QPalette::HighlightedText, QColor(26, 30, 46));
    m_editor->setPalette(palette);
    m_editor->setTextInsets(4, 0, 4, 0);

    setToolTip(captionText());
}

// An unchanged value returns early and saves a repaint, which counts when many tiles are updated
// during one mouse move; setDropSide does the same.
void QQuickItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void QQuickItem::setDropSide(int side)
{
    if (m_dropSide == side)
        return;
    m_dropSide = side;
    update();
}

// Stores and repaints without comparing; most callers in eventFilter compare first.
void QQuickItem::setPointerState(int state)
{
    m_pointerState = state;
    update();
}

// Changes only the tile's copy and its tooltip. It emits nothing, so storing the name is up to
// commitRename's signal.
void QQuickItem::setName(const QString &name)
{
    m_item.name = name;
    setToolTip(captionText());
    update();
}

// Passing false just closes the editor; the text is neither taken over nor cleared, which
// commitRename relies on.
void QQuickItem::setRenaming(bool renaming)
{
    if (!renaming) {
        m_renaming = false;
        m_editor->hide();
        update();
        return;
    }
    m_renaming = true;
    m_editor->setFixedSize(width() - 4, 24);
    // For a tile 78 px high this is 77 - 24 - 2 = 51, so the editor covers rows 51 to 74 and lies
    // over the place of the caption.
    m_editor->move(2, (height() - 1) - 24 - 2);
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->setText(captionText());
    m_editor->selectAll();
    update();
}

void QQuickItem::commitRename()
{
    // Hiding the editor takes its focus away; the flag is cleared first, so
    // that the focus loss finds nothing left to commit.
    setRenaming(false);
    // Hiding the editor keeps its text, so it can still be read here. An empty or unchanged text
    // ends the rename silently with the old name.
    const QString text = m_editor->text();
    if (text.isEmpty() || text == m_item.name)
        return;
    setName(text);
    emit sigRenameFile(text);
}

// Handles two watched objects: the editor, whose events matter only during a rename, and the tile
// itself. Each path ends in the base class, so events go on to their normal handlers.
bool QQuickItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (m_renaming) {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    commitRename();
            } else if (event->type() == QEvent::FocusOut) {
                commitRename();
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != this)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt delivers the second press of a double click as a double-click event. Handling it like a
    // press sets m_leftPressed again, so the second release counts as a click too.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_leftPressed = true;
        if (m_pointerState != PointerPressed)
            setPointerState(PointerPressed);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click needs a left press on this tile and a left release inside it. Releasing outside
        // clears the flag but emits nothing. Other buttons change the pointer state without
        // causing a click.
        const bool click = mouse->button() == Qt::LeftButton && m_leftPressed;
        if (mouse->button() == Qt::LeftButton)
            m_leftPressed = false;
        if (rect().contains(mouse->pos())) {
            // A receiver of sigClicked may delete the tile, so the guard is checked before the
            // state is touched.
            QPointer<QQuickItem> self(this);
            if (click)
                emit sigClicked();
            if (self)
                setPointerState(PointerNormal);
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_pointerState != PointerHover)
            setPointerState(PointerHover);
        break;
    case QEvent::Leave:
        if (m_pointerState != PointerNormal)
            setPointerState(PointerNormal);
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2)
            setRenaming(true);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// QWidget's default mouse handlers ignore the event, which would pass it on to the parent;
// accepting it in these four handlers stops that.
void QQuickItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void QQuickItem::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void QQuickItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void QQuickItem::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void QQuickItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // On a 92 x 78 tile this leaves x from 1 to 91 and y from 1 to 77; the boxes below are derived
    // from it.
    const QRect r = rect().adjusted(1, 1, 0, 0);

    // A disabled tile gets no background, even when selected, and the reduced opacity applies to
    // all that is drawn afterwards.
    if (!isEnabled()) {
        painter.setOpacity(0.6);
    } else if (m_selected) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(r), 8, 8);
        painter.fillPath(fill, QColor(QStringLiteral("#E5EDFF")));
        painter.setPen(QPen(QColor(QStringLiteral("#597FD6")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1 px outline on pixel centres, and the radius shrinks with
        // it from 8 to 7.5.
        painter.drawRoundedRect(QRectF(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1), 7.5, 7.5);
    } else {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(r), 8, 8);
        painter.fillPath(
            fill, QColor(m_pointerState == PointerNormal ? QStringLiteral("#F8F9FC") : QStringLiteral("#F0F4FF")));
    }

    painter.setFont(QStaticManager::instance()->appFont(12));
    // With r from 1 to 91 the left edge is 1 + (90 - 35) / 2 = 28 in whole numbers and the top is
    // 11. The icon ends at row 46, so the caption starts at 54.
    const QRect iconBox(r.left() + (r.right() - r.left() - 35) / 2, r.top() + 10, kIconSide, kIconSide);
    if (!m_item.icon.isNull())
        painter.drawPixmap(iconBox, m_item.icon);

    // The caption is left out during a rename, because the editor stands in its place. Longer
    // texts are cut with an ellipsis at 90 - 4 = 86 px.
    if (!m_renaming) {
        const QRect captionBox(r.left(), iconBox.bottom() + 8, r.width(), 16);
        painter.setPen(QColor(QStringLiteral("#5C6178")));
        const QString caption =
            painter.fontMetrics().elidedText(captionText(), Qt::ElideRight, r.right() - r.left() - 4);
        painter.drawText(captionBox, Qt::AlignCenter, caption);
    }
    paintDropMark(painter, r);
}

// Draws a solid line along the chosen side and, from its two corners, short arms along the
// neighbouring edges. For DropLeft the line runs at x = 1.5 and the arms reach from there to 11.5.
void QQuickItem::paintDropMark(QPainter &painter, const QRect &r) const
{
    if (m_dropSide < DropLeft || m_dropSide > DropBottom)
        return;
    // Lines through the pixel centres, so that each covers one pixel row or column.
    const double left = r.left() + 0.5;
    const double right = r.right() + 0.5;
    const double top = r.top() + 0.5;
    const double bottom = r.bottom() + 0.5;
    const double arm = 10;
    switch (m_dropSide) {
    case DropLeft:
        drawArm(painter, {left + arm, top}, {left, top});
        drawArm(painter, {left + arm, bottom}, {left, bottom});
        // drawArm leaves its gradient pen on the painter, so the solid one has to be set again
        // before the long line; the other sides do likewise.
        painter.setPen(markPen(kMarkStrong));
        painter.drawLine(QPointF(left, top), QPointF(left, bottom));
        break;
    case DropRight:
        drawArm(painter, {right - arm, top}, {right, top});
        drawArm(painter, {right - arm, bottom}, {right, bottom});
        painter.setPen(markPen(kMarkStrong));
        painter.drawLine(QPointF(right, top), QPointF(right, bottom));
        break;
    case DropTop:
        drawArm(painter, {left, top + arm}, {left, top});
        drawArm(painter, {right, top + arm}, {right, top});
        painter.setPen(markPen(kMarkStrong));
        painter.drawLine(QPointF(left, top), QPointF(right, top));
        break;
    case DropBottom:
        drawArm(painter, {left, bottom - arm}, {left, bottom});
        drawArm(painter, {right, bottom - arm}, {right, bottom});
        painter.setPen(markPen(kMarkStrong));
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        break;
    default: break;
    }
}

} // namespace quickaccess
