/*
 * Builds a popup's rows, places it on the screen and handles hover, keys and triggers through
 * chains of nested menus. Rows go through createMenuItem into the last column and into m_items;
 * m_currentIndex, an index into that list, is shared by mouse and keyboard. A sub-menu reports to
 * its parent through signalActionTriggered and signalHidden, so a triggered row closes the chain
 * level by level, and m_hiddenByParent marks hiding that must not spread upwards. Add the rows
 * before calling exec, which measures them to choose the position.
 */
#include "FacileMenu.h"

#include "widgets/RoundedPath.h"
#include "widgets/TranslucentWindow.h"
#include "widgets/WidgetOptions.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

FacileMenu::FacileMenu(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FacileMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowFlags(windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // The panel lies 12 px inside the left, right and bottom edges; its
    // shadow fills that margin.
    TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(12, 0, 12, 12), 8),
                              QColor(232, 234, 239));
    setAutoFillBackground(false);
    setMouseTracking(true);

    m_rowLayout = new QHBoxLayout(this);
    m_rowLayout->setContentsMargins(17, 5, 17, 17);
    m_rowLayout->setSpacing(0);
    auto *first = new QVBoxLayout;
    first->setSpacing(2);
    first->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->addLayout(first);
    m_columns << first;

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_screenRect = screen->geometry();
    m_screenHeight = m_screenRect.height();
}

int FacileMenu::columnCount() const
{
    return m_columns.size();
}

void FacileMenu::addColumn()
{
    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rowLayout->addLayout(column);
    m_columns << column;
}

// Only the first match counts. "&Open" gives Key_A + ('O' - 'A'), which is Key_O, and "&3" gives
// Key_3; an underscore matches too but ends as Key_Exit, like a text without a mnemonic.
int FacileMenu::mnemonicKey(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("&([\\d\\w])"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return Qt::Key_Exit;
    const QChar c = m.captured(1).at(0);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Qt::Key_0 + (c.unicode() - '0');
    if (c.unicode() < 128 && c.isLetter())
        return Qt::Key_A + (c.toUpper().unicode() - 'A');
    return Qt::Key_Exit;
}

QString FacileMenu::displayText(const QString &text)
{
    // The word boundary after the captured character decides: "Open (&O)" becomes "Open (O)",
    // while "&Open" stays as it is because p follows the O.
    static const QRegularExpression re(QStringLiteral("&([\\w\\d])\\b"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    out.replace(re, QStringLiteral("\\1"));
    return out;
}

void FacileMenu::styleItem(FacileMenuItem *item)
{
    QFont f = item->font();
    f.setPixelSize(widgetOptions().searchMenus ? 12 : 13);
    f.setWeight(QFont::Normal);
    item->setFont(f);
    item->setMinimumHeight(36);
    item->setPaddings(itemPadding, itemRightPadding + 24, itemPadding, itemPadding);
    item->adjustMinimumSize();
    item->setBackgroundColor(Qt::transparent);
    item->setHoverColor(widgetOptions().searchMenus ? QColor(245, 247, 251) : QColor(229, 231, 255));
    item->setPressColor(QColor(238, 242, 255));
    item->InteractiveButtonBase::setTextColor(QColor(92, 97, 120));
}

// Builds, styles and appends one row. The key is read from the raw text, because displayText may
// drop the ampersand that marks it. With force false and wrapColumns off, the result is null once
// the row no longer fits, so callers must check it.
FacileMenuItem *FacileMenu::createMenuItem(const QIcon &icon, const QString &text, bool force)
{
    const int key = mnemonicKey(text);
    const QString shown = displayText(text);
    FacileMenuItem *item = nullptr;
    if (!force) {
        item = new FacileMenuItem(icon, shown, this);
    } else if (icon.isNull()) {
        item = new FacileMenuItem(this);
        item->setText(shown);
    } else if (shown.isEmpty()) {
        item = new FacileMenuItem(this);
        item->setIcon(icon);
    } else {
        item = new FacileMenuItem(icon, shown, this);
    }
    item->setRadius(4);
    item->setMnemonicKey(key);
    styleItem(item);

    // The height the column will give the row (its minimum wins over its hint).
    const int h = qMax(item->sizeHint().height(), item->minimumHeight());
    const int c = m_columns.last()->sizeHint().height();
    if (wrapColumns) {
        if (c + h > m_screenHeight)
            addColumn();
    } else if (!force) {
        // Room for this row and one forced closing row below a separator,
        // inside the panel's margins: the whole menu stays on the screen.
        const QMargins margins = m_rowLayout->contentsMargins();
        // In the first column this is 5 + 17 + 3 * 2 + 1 = 29. With 36 px rows and a height of
        // 768, a row is refused once the column is taller than 768 - 72 - 29 = 667 px.
        const int reserve = margins.top() + margins.bottom() + 3 * m_columns.last()->spacing() + 1;
        if (c + 2 * h + reserve > m_screenHeight) {
            delete item;
            return nullptr;
        }
    }

    m_columns.last()->addWidget(item);
    m_items << item;
    m_lastAddedItem = item;

    if (icon.isNull()) {
        item->setPaddings(itemPadding + 10, textItemRightReserve > 0 ? itemRightPadding + textItemRightReserve : 0,
                          itemPadding, itemPadding);
        item->adjustMinimumSize();
    }
    return item;
}

// The callback runs first, then the signal that lets parent menus react, and the delayed close
// last. The row and the menu are used after the callback returns, so the callback must not delete
// them on the spot.
void FacileMenu::wireAction(FacileMenuItem *item, FuncType clicked, FuncType rightClicked)
{
    connect(item, &QPushButton::clicked, this, [this, item, clicked] {
        if (clicked)
            clicked();
        emit signalActionTriggered(item);
        hideAfterTrigger(m_items.indexOf(item));
    });
    if (rightClicked)
        connect(item, &InteractiveButtonBase::rightClicked, this, [rightClicked] { rightClicked(); });
    connect(item, &InteractiveButtonBase::signalMouseEnter, this, [this, item] { itemMouseEntered(item); });
}

FacileMenuItem *FacileMenu::addAction(const QIcon &icon, const QString &text, FuncType clicked,
                                      FuncType rightClicked)
{
    FacileMenuItem *item = createMenuItem(icon, text, false);
    if (item)
        wireAction(item, std::move(clicked), std::move(rightClicked));
    return item;
}

FacileMenuItem *FacileMenu::addTextAction(const QString &text, FuncType clicked)
{
    return addAction(QIcon(), text, std::move(clicked));
}

FacileMenuItem *FacileMenu::addItemAction(const QString &text, FuncType clicked)
{
    FacileMenuItem *item = createMenuItem(QIcon(), text, true);
    wireAction(item, std::move(clicked), nullptr);
    return item;
}

// Returns the new sub-menu, or null when its row did not fit. With a clicked callback, a click
// triggers the row like an action; without one it opens the sub-menu. Hovering opens the sub-menu
// in both cases.
FacileMenu *FacileMenu::addMenu(const QIcon &icon, const QString &text, FuncType clicked, FuncType rightClicked,
                                FuncType doubleClicked)
{
    FacileMenuItem *item = createMenuItem(icon, text, false);
    if (!item)
        return nullptr;
    if (rightClicked) {
        connect(item, &InteractiveButtonBase::rightClicked, this, [this, rightClicked] {
            m_lastCursorPoint = mapFromGlobal(QCursor::pos());
            rightClicked();
        });
    }
    if (doubleClicked) {
        item->setDoubleClickMode(true);
        connect(item, &InteractiveButtonBase::doubleClicked, this, [this, doubleClicked] {
            m_lastCursorPoint = mapFromGlobal(QCursor::pos());
            doubleClicked();
        });
    }
    if (clicked) {
        connect(item, &QPushButton::clicked, this, [this, item, clicked] {
            clicked();
            emit signalActionTriggered(item);
            hideAfterTrigger(m_items.indexOf(item));
        });
    } else {
        connect(item, &QPushButton::clicked, this, [this, item] { expandSubMenu(item); });
    }
    connect(item, &InteractiveButtonBase::signalMouseEnterLater, this, [this, item] {
        const int idx = m_items.indexOf(item);
        if (m_keyboardMode && m_currentIndex >= 0 && m_currentIndex < m_items.size() && m_currentIndex != idx)
            m_items.at(m_currentIndex)->discardHoverPress(true);
        m_currentIndex = idx;
        const QPoint p = mapFromGlobal(QCursor::pos());
        // An enter at an unchanged cursor position does not open the sub-menu. The right and
        // double click handlers store the position first, so a row re-entered after their
        // callback, with the mouse still there, does not expand.
        if (p == m_lastCursorPoint)
            return;
        m_lastCursorPoint = p;
        expandSubMenu(item);
    });
    connect(item, &InteractiveButtonBase::signalMouseEnter, this, [this, item] { itemMouseEntered(item); });

    auto *sub = new FacileMenu(this);
    // The constructor turned this on. A sub-menu is reused for each opening while its row keeps
    // the pointer, so closing must not delete it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setFocusPolicy(Qt::NoFocus);
    sub->m_parentMenu = this;
    // Copied once: later changes to this menu's paddings or wrapColumns do not reach the sub-menu,
    // so set them before adding it.
    sub->itemPadding = itemPadding;
    sub->itemRightPadding = itemRightPadding;
    sub->textItemRightReserve = textItemRightReserve;
    sub->wrapColumns = wrapColumns;
    sub->hide();
    item->setSubMenu(sub);

    connect(sub, &FacileMenu::signalHidden, this, [this, item, sub] {
        if (!(m_keyboardMode && m_currentIndex == m_items.indexOf(item)))
            item->discardHoverPress(true);
        if (m_openSubMenu == sub)
            m_openSubMenu = nullptr;
        // When a sub-menu goes away by itself and the cursor is outside this menu, this menu goes
        // too, and its own signalHidden carries that on upwards. Hiding done by a parent sets
        // m_hiddenByParent first, which stops the chain here.
        if (!sub->m_hiddenByParent && !rect().contains(mapFromGlobal(QCursor::pos())))
            hide();
    });
    connect(sub, &FacileMenu::signalActionTriggered, this, [this, item](FacileMenuItem *action) {
        emit signalActionTriggered(action);
        hideAfterTrigger(m_items.indexOf(item));
    });
    return sub;
}

FacileMenu *FacileMenu::addTextMenu(const QString &text, FuncType clicked)
{
    return addMenu(QIcon(), text, std::move(clicked));
}

FacileMenuItem *FacileMenu::addSeparator()
{
    if (m_columns.last()->count() == 0)
        return nullptr;
    auto *line = new FacileMenuItem(this);
    line->setBackgroundColor(widgetOptions().searchMenus ? QColor(232, 234, 239) : QColor(216, 213, 224));
    line->setFixedHeight(1);
    line->setPaddings(16, 16, 0, 0);
    line->adjustMinimumSize();
    line->setDisabled(true);
    m_columns.last()->addWidget(line);
    // Separators stay out of m_items, so indexes, arrow keys and mnemonics skip them.
    m_separators << line;
    m_lastAddedItem = line;
    return line;
}

void FacileMenu::exec(QPoint pos)
{
    if (pos == QPoint(-1, -1))
        pos = QCursor::pos() + QPoint(5, 5);
    m_columns.last()->setEnabled(true);
    m_columns.last()->activate();
    adjustSize();

    const int w = width() + 1;
    const int h = height() + 1;
    int x = pos.x() + 1;
    int y = pos.y() + 1;
    const int R = m_screenRect.right();
    const int B = m_screenRect.bottom();
    // The menu is first shifted back onto the screen, then moved to the other side of the point if
    // it has room there. With a right edge of 1919, a point at 1800 and a width of 200, w is 201
    // and x goes from 1801 to 1718; as 1718 >= 201, it ends at 1800 - 201 = 1599. The vertical
    // axis works the same way.
    if (x + w > R)
        x = R - w;
    if (y + h > B)
        y = B - h;
    if (x >= w && pos.x() + w > R)
        x = pos.x() - w;
    if (y >= h && pos.y() + h > B)
        y = pos.y() - h;
    move(x, y);

    m_currentIndex = -1;
    m_hiddenByParent = false;
    m_keyboardMode = false;
    show();
    setFocus();
}

void FacileMenu::showEvent(QShowEvent *event)
{
    m_columns.last()->setEnabled(true);
    m_columns.last()->invalidate();
    m_columns.last()->activate();
    QWidget::showEvent(event);
}

void FacileMenu::hideEvent(QHideEvent *event)
{
    repaintWindowsBelow();
    emit signalHidden();
    // A plain hide() does not apply the delete-on-close attribute, but close() does, so a
    // top-level menu that is merely hidden is deleted too. The signal goes out before that.
    close();
    QWidget::hideEvent(event);
}

void FacileMenu::repaintWindowsBelow()
{
    // Under a fractional scale the window system's expose of the area a
    // menu uncovers can miss the pixel row where their rectangles meet, and
    // a line of the menu stays on the window below until it paints again.
    // The program's windows below paint that area at once, one pixel wider
    // on every side; other menus and tips are left alone.
    const QRect covered = geometry().adjusted(-1, -1, 1, 1);
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == this || !other->isVisible())
            continue;
        const Qt::WindowType type = other->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip)
            continue;
        const QRect area = QRect(other->mapFromGlobal(covered.topLeft()), covered.size()) & other->rect();
        if (!area.isEmpty())
            other->update(area);
    }
}

void FacileMenu::expandSubMenu(FacileMenuItem *item)
{
    if (!item || !item->subMenu())
        return;
    FacileMenu *sub = item->subMenu();
    if (m_openSubMenu) {
        if (m_openSubMenu == sub && sub->isVisible())
            return;
        // Must be set before hide(), because the signalHidden handler runs within that call and
        // would otherwise hide this menu too when the cursor is outside it.
        m_openSubMenu->m_hiddenByParent = true;
        m_openSubMenu->hide();
        m_openSubMenu = nullptr;
    }
    // An empty sub-menu is not opened here. A receiver that fills it can call expandSubMenu again
    // to show it; calling back without adding rows would only end up at this point again.
    if (sub->m_items.isEmpty()) {
        emit sub->signalShowPrepare(this, item);
        return;
    }
    m_openSubMenu = sub;
    QPoint pos(-1, -1);
    if (m_keyboardMode) {
        // The size is adjusted first because the sums below use it. The sub-menu goes to the right
        // of its row, or to the left when that passes the screen width: a row at x 1700, 180 wide,
        // with a 200 px sub-menu gives 2080 on a 1920 px screen, so x becomes 1700 - 200 = 1500.
        sub->adjustSize();
        const QPoint p = item->mapToGlobal(QPoint(0, 0));
        const int sw = m_screenRect.width();
        const int sh = m_screenRect.height();
        const int x = p.x() + item->width() + sub->width() < sw ? p.x() + item->width() : p.x() - sub->width();
        const int y = p.y() + sub->height() < sh ? p.y() : p.y() - sub->height();
        pos = QPoint(x, y);
    }
    sub->exec(pos);
    // exec resets the mode and the index, so both are set only afterwards.
    sub->m_keyboardMode = m_keyboardMode;
    if (m_keyboardMode && sub->m_currentIndex == -1 && !sub->m_items.isEmpty()) {
        sub->m_currentIndex = 0;
        sub->m_items.first()->simulateHover();
    }
}

void FacileMenu::closeAll()
{
    FacileMenu *top = this;
    while (top->m_parentMenu)
        top = top->m_parentMenu;
    top->close();
}

void FacileMenu::hideAfterTrigger(int index)
{
    for (FacileMenu *m = this; m; m = m->m_parentMenu)
        m->setFocusPolicy(Qt::NoFocus);
    clearFocus();
    // An index of -1, from a row missing in m_items, closes at once. The timer is bound to this
    // menu, so it does nothing if the menu is deleted within the 100 ms.
    if (index < 0)
        close();
    else
        QTimer::singleShot(100, this, [this] { close(); });
}

void FacileMenu::itemMouseEntered(FacileMenuItem *item)
{
    const int idx = m_items.indexOf(item);
    if (m_keyboardMode && m_currentIndex >= 0 && m_currentIndex < m_items.size() && m_currentIndex != idx)
        m_items.at(m_currentIndex)->discardHoverPress(true);
    m_currentIndex = idx;
    if (m_openSubMenu && m_openSubMenu != item->subMenu()) {
        m_openSubMenu->m_hiddenByParent = true;
        m_openSubMenu->hide();
        m_openSubMenu = nullptr;
    }
}

// Tells whether the point lies in this menu or an ancestor, and closes the menus that were left.
// From a third-level menu with the cursor back on the top one, the question climbs two levels, and
// on the way back the second and third menus both schedule their close. The row that owns the
// asking child is no hit, so its sub-menu stays open under the cursor.
bool FacileMenu::isCursorInArea(const QPoint &global, FacileMenu *child)
{
    if (geometry().contains(global)) {
        if (child && m_currentIndex >= 0 && m_currentIndex < m_items.size()) {
            FacileMenuItem *row = m_items.at(m_currentIndex);
            if (row->subMenu() == child && row->rect().contains(row->mapFromGlobal(global)))
                return false;
        }
        return true;
    }
    if (m_parentMenu && m_parentMenu->isCursorInArea(global, this)) {
        m_hiddenByParent = true;
        QTimer::singleShot(0, this, [this] { close(); });
        return true;
    }
    return false;
}

void FacileMenu::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    isCursorInArea(QCursor::pos(), nullptr);
    if (m_keyboardMode) {
        m_keyboardMode = false;
        if (m_currentIndex >= 0 && m_currentIndex < m_items.size())
            m_items.at(m_currentIndex)->discardHoverPress(false);
    }
}

// Compares the rows' top positions. An index out of range gives false, which ends the scans along
// a line at both ends of the list.
bool FacileMenu::sameLine(int a, int b) const
{
    if (a < 0 || b < 0 || a >= m_items.size() || b >= m_items.size())
        return false;
    return m_items.at(a)->pos().y() == m_items.at(b)->pos().y();
}

void FacileMenu::selectIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_currentIndex = index;
    FacileMenuItem *row = m_items.at(index);
    if (!row->isHovering())
        row->simulateHover();
    m_keyboardMode = true;
}

// Wraps around the list and skips disabled rows. The list must not be empty, as n is a divisor;
// keyPressEvent returns before calling this when there are no rows.
void FacileMenu::moveCurrent(int delta)
{
    const int n = m_items.size();
    int start = m_currentIndex;
    if (start < 0 || start >= n) {
        start = delta < 0 ? n - 1 : 0;
        int i = start;
        do {
            if (m_items.at(i)->isEnabled()) {
                selectIndex(i);
                return;
            }
            i = (i + delta + n) % n;
        } while (i != start);
        return;
    }
    m_items.at(start)->discardHoverPress(true);
    int i = start;
    do {
        // Adding n keeps the sum from going negative: with 5 rows, Up from 0 gives (0 - 1 + 5) % 5
        // = 4.
        i = (i + delta + n) % n;
        if (m_items.at(i)->isEnabled()) {
            if (delta < 0 && i > 0 && sameLine(i, i - 1)) {
                // Rows side by side: land on the first enabled row of the line.
                int first = i;
                // With rows 2, 3 and 4 on one line, coming up to 4 lands on 2, or on 3 if 2 is
                // disabled.
                while (first > 0 && sameLine(first, first - 1))
                    --first;
                while (first < i && !m_items.at(first)->isEnabled())
                    ++first;
                i = first;
            }
            selectIndex(i);
            return;
        }
    } while (i != start);
    // Reached only when no row is enabled; the old row gets its highlight back.
    selectIndex(start);
}

void FacileMenu::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Mnemonics come before the modifier check, so they also match with Shift or Alt held; with
    // duplicates the row added first wins.
    for (FacileMenuItem *row : qAsConst(m_items)) {
        if (row->mnemonicKey() == key) {
            row->simulateClick(true, false);
            return;
        }
    }
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_items.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool valid = m_currentIndex >= 0 && m_currentIndex < m_items.size();
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (valid)
            m_items.at(m_currentIndex)->discardHoverPress(true);
        const int n = m_items.size();
        for (int k = 0; k < n; ++k) {
            const int i = key == Qt::Key_Home ? k : n - 1 - k;
            if (m_items.at(i)->isEnabled()) {
                selectIndex(i);
                return;
            }
        }
        return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (valid && (widgetOptions().searchMenus || m_items.at(m_currentIndex)->isEnabled())) {
            FacileMenuItem *row = m_items.at(m_currentIndex);
            row->simulateClick(!row->state(), false);
        }
        return;
    case Qt::Key_Up: moveCurrent(-1); return;
    case Qt::Key_Down: moveCurrent(1); return;
    case Qt::Key_Left:
        // Left moves along a line first. With no neighbour on its line it closes a sub-menu, while
        // a top-level menu stays open; if the neighbours to the left are all disabled, nothing
        // happens.
        if (valid && m_currentIndex > 0 && sameLine(m_currentIndex, m_currentIndex - 1)) {
            for (int i = m_currentIndex - 1; i >= 0 && sameLine(i, m_currentIndex); --i) {
                if (m_items.at(i)->isEnabled()) {
                    m_items.at(m_currentIndex)->discardHoverPress(true);
                    selectIndex(i);
                    break;
                }
            }
        } else if (m_parentMenu) {
            close();
        }
        return;
    case Qt::Key_Right:
        if (valid && m_currentIndex + 1 < m_items.size() && sameLine(m_currentIndex, m_currentIndex + 1)) {
            for (int i = m_currentIndex + 1; i < m_items.size() && sameLine(i, m_currentIndex); ++i) {
                if (m_items.at(i)->isEnabled()) {
                    m_items.at(m_currentIndex)->discardHoverPress(true);
                    selectIndex(i);
                    break;
                }
            }
        } else if (valid && m_items.at(m_currentIndex)->subMenu()) {
            // Set before opening, because expandSubMenu reads it to place the sub-menu beside the
            // row and to highlight its first row.
            m_keyboardMode = true;
            expandSubMenu(m_items.at(m_currentIndex));
        }
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void FacileMenu::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // These insets repeat the margins given to TranslucentWindow::attach in the constructor and
    // must change together with them and the layout margins.
    const QRectF panel = QRectF(rect()).adjusted(12, 0, -12, -12);

    painter.save();
    painter.setClipRect(QRectF(panel.x() - 16, panel.y(), panel.width() + 32, panel.height() + 24));
    painter.setPen(Qt::NoPen);
    struct Layer
    {
        int s, a, d;
    };
    // Each layer reaches s past the panel on both sides and s + d below it, but not above. Where
    // layers overlap, their faint alphas add up towards the panel. For a 200 x 200 panel the first
    // layer is 220 x 213 with radius 18.
    for (const Layer &l : {Layer{10, 2, 3}, Layer{7, 3, 2}, Layer{4, 4, 1}, Layer{2, 5, 0}}) {
        const QRectF layer(panel.x() - l.s, panel.y(), panel.width() + 2 * l.s, panel.height() + l.s + l.d);
        painter.setBrush(QColor(0, 0, 0, l.a));
        const double radius = std::min(8.0 + l.s, std::min(layer.width(), layer.height()) / 2);
        if (radius <= 0)
            painter.drawRect(layer);
        else
            painter.drawRoundedRect(layer, radius, radius);
    }
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.fillPath(roundedRectPath(panel, 8, 8, 8, 8), QColor(232, 234, 239));
    painter.fillPath(roundedRectPath(panel.adjusted(1, 1, -1, -1), 7, 7, 7, 7), Qt::white);
    painter.end();
    QWidget::paintEvent(event);
}
