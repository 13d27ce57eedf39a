/*
 * Adds the cloud sync button to the card title bar and passes the spinning state and the icon
 * colour on to it.
 */
#include "todo/views/QTodoTitleBar.h"

#include "widgets/QTotoSyncButton.h"

QTodoTitleBar::QTodoTitleBar(const QString &title, QWidget *parent)
    : QCardTitleBarBase(title, OpSkin, parent)
{
    // The button sets its own chrome style, 28 x 28 size, cursor and 20 ms spin timer.
    m_syncButton = new QTotoSyncButton(this);
    m_syncButton->setIconColor(QStringLiteral("#FFFFFF"));
    // White at alpha 41 and 66 is about 16% and 26% opaque.
    m_syncButton->setBackgroundColors(Qt::transparent, QColor(255, 255, 255, 41), QColor(255, 255, 255, 66));
    m_syncButton->setToolTip(tr("同步到云端"));
    addButton(m_syncButton, OpSync);
}

void QTodoTitleBar::setSyncing(bool on)
{
    m_syncButton->setSyncing(on);
    m_syncButton->update();
}

void QTodoTitleBar::tintOwnButtons(const QColor &icon)
{
    // QColor::name() gives #RRGGBB, so an alpha in the tint is dropped.
    m_syncButton->setIconColor(icon.name());
    m_syncButton->update();
}
