#pragma once

// The title bar of a partition card: the title and four icon buttons
// (collapse/expand, skin, lock, partition menu), transparent over the card's
// skin. A click is reported as an operation number through sigOperation
// (0 menu, 1 collapse/expand, 2 lock/unlock, 3 skin); the card decides what
// it does. The collapse and lock buttons flip their own shown state after
// reporting.
//
// Each button carries the dynamic properties "opt" (its operation) and, for
// collapse and lock, "value" (collapse: 0 expanded, 1 collapsed; lock: 0
// unlocked, 1 locked), and "svgIcon", the resource of the icon it shows. The
// icon shows the state the card is in; the tooltip names what a click does.

#include "widgets/QRoundWidget.h"

class QLabel;
class QPushButtonKx;

class QCardTitleBar : public QRoundWidget
{
    Q_OBJECT

public:
    QCardTitleBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Tooltips and "value" of the collapse and lock buttons for the state.
    void setState(bool expanded, bool locked);
    // Title colour, icon tint and button fills of the skin's palette.
    void applySkin(int skinId);
    // Whether p (title-bar coordinates) is on the bar but off its buttons.
    bool isDragArea(const QPoint &p) const;

    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButtonKx *collapseButton() const { return m_collapseButton; }
    QPushButtonKx *lockButton() const { return m_lockButton; }
    QPushButtonKx *menuButton() const { return m_menuButton; }
    QPushButtonKx *skinButton() const { return m_skinButton; }
    int skinId() const { return m_skinId; }

signals:
    void sigOperation(int opt);

public slots:
    void slotBtnClicked();

private:
    QLabel *m_titleLabel = nullptr;
    QPushButtonKx *m_collapseButton = nullptr;
    QPushButtonKx *m_lockButton = nullptr;
    QPushButtonKx *m_menuButton = nullptr;
    QPushButtonKx *m_skinButton = nullptr;
    int m_skinId = 0;
};
