#pragma once

// The 40 px title bar of the to-do card: the title and five icon buttons
// (more, collapse, lock, cloud sync, skin). Every press is reported through
// sigOperation with the button's operation number, before the collapse and
// lock buttons flip their own shown state; the card decides what happens.
//
// Each button carries the dynamic property "opt" (0 more, 1 collapse, 2 lock,
// 3 sync, 4 skin); collapse and lock also "value" (collapse: 0 expanded,
// 1 collapsed; lock: 0 unlocked, 1 locked) and every icon button "svgIcon",
// the resource of its icon. The sync button spins while a sync runs and
// cannot be pressed then.

#include "widgets/QRoundWidget.h"

class QLabel;
class QPushButtonKx;
class QTotoSyncButton;

class QTodoTitleBar : public QRoundWidget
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

    // The collapse and lock buttons for the card's state.
    void setState(bool expanded, bool fixed);
    // Starts or stops the sync button's spinning.
    void setSyncing(bool on);
    // Title colour, icon tint and button fills of the skin's card palette.
    void applySkin(int skinId);
    int skinId() const { return m_skinId; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButtonKx *moreButton() const { return m_moreButton; }
    QPushButtonKx *collapseButton() const { return m_collapseButton; }
    QPushButtonKx *lockButton() const { return m_lockButton; }
    QTotoSyncButton *syncButton() const { return m_syncButton; }
    QPushButtonKx *skinButton() const { return m_skinButton; }
    // The five buttons, in layout order from the left.
    QList<QPushButtonKx *> buttons() const;
    // Whether p (title-bar coordinates) lies on the bar but off its buttons.
    bool isDragArea(const QPoint &p) const;

signals:
    void sigOperation(int opt);

public slots:
    void slotBtnClicked();

private:
    QLabel *m_titleLabel = nullptr;
    QPushButtonKx *m_moreButton = nullptr;
    QPushButtonKx *m_collapseButton = nullptr;
    QPushButtonKx *m_lockButton = nullptr;
    QTotoSyncButton *m_syncButton = nullptr;
    QPushButtonKx *m_skinButton = nullptr;
    int m_skinId = 0;
};
