#pragma once

// The title bar of the to-do card: the title and five icon buttons (more,
// collapse, lock, cloud sync, skin), the sync button between the skin and the
// lock buttons. Operations reported through sigOperation: see Operation; the
// rest is the card windows' title bar (QCardTitleBarBase). The sync button
// spins while a sync runs and cannot be pressed then.

#include "cards/views/QCardTitleBarBase.h"

class QTotoSyncButton;

class QTodoTitleBar : public QCardTitleBarBase
{
    Q_OBJECT

public:
    enum Operation {
        OpMore = 0,
        OpCollapse = 1,
        OpLock = 2,
        OpSync = 3,
        OpSkin = 4,
    };

    QTodoTitleBar(const QString &title, QWidget *parent = nullptr);

    // Starts or stops the sync button's spinning.
    void setSyncing(bool on);

    QPushButtonKx *moreButton() const { return menuButton(); }
    QTotoSyncButton *syncButton() const { return m_syncButton; }

protected:
    void tintOwnButtons(const QColor &icon) override;

private:
    QTotoSyncButton *m_syncButton = nullptr;
};
