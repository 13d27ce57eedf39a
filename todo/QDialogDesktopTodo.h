#pragma once

// The to-do card on the desktop (partition type 8, "desktop_todo.ini"): a
// card window like the partition cards, with its own title bar, showing
// today's date with its lunar day. The host creates it from the partition
// list, relays expand-all and lock-all to it, shows or hides it with
// Desktop/TodoEnabled and forwards the main window's to-do requests
// (slotShowDialog).
//
// Collapsed it keeps its title bar only (minimum height 56); expanded its
// minimum height is 576 and its height the stored one. GUI thread only.

#include "cards/views/QDialogSkinBase.h"

class QCardTitleBar;
class QLabel;

class QDialogDesktopTodo : public QDialogSkinBase
{
    Q_OBJECT

public:
    QDialogDesktopTodo(const QString &iniPath, QWidget *parent);
    ~QDialogDesktopTodo() override;

    // The expanded or collapsed layout and its geometry, at once.
    void updateExpandState();
    void refreshLayout() override { updateExpandState(); }

    QCardTitleBar *titleBar() const { return m_titleBar; }

public slots:
    // A to-do request of the main window (page 0 the list); shows the card.
    void slotShowDialog(int page);
    void slotExpandCard(bool bExpand);
    void slotFixCard(bool bFix);

protected:
    void applySkinColors(int skinId, bool preview) override;
    void setExpandedContentVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;

private:
    void slotTitleOperation(int opt);
    void refreshDate();

    QCardTitleBar *m_titleBar = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_dayLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_emptyLabel = nullptr;
};
