#pragma once

// The page behind the navigation button "桌面整理": the master switch of the
// desktop organiser with the switches of automatic sorting, the to-do card,
// empty partitions and double-click hiding, a panel explaining automatic
// sorting with the current state (tab "常规"), and the look and behaviour of
// the partition cards (tab "桌面分区").
//
// Every control writes its one settings key through QSettingManager and,
// where the settings have a signal for the key, the signal goes out once;
// a change to the value already stored writes and signals nothing. The
// desktop host and the cards follow those signals. Rows are told apart by
// their object names (obj_desktop, obj_newfiles, ...); the switch inside a
// row carries the row's name. Two rows are inverted: "隐藏分区阴影" on means
// Desktop/CardShadowVisible false, "隐藏桌面文件后缀名" on means
// Desktop/ShowFileExt false.

#include "widgets/QRoundWidget.h"

#include <QList>

class QLabel;
class QTabWidgetKx;

class QViewDesktop : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewDesktop(QWidget *parent = nullptr);

    QTabWidgetKx *tabWidget() const { return m_tabs; }
    QString statusText() const;
    // The status line for the organiser and automatic-sorting states.
    static QString statusTextFor(bool organiserOn, bool autoCollect);

public Q_SLOTS:
    void slotOptionClicked(bool bChecked);
    void slotDesktopTodoStateChanged(bool bEnable);

private:
    QWidget *buildGeneralTab();
    QWidget *buildPartitionTab();
    QWidget *createSpinRow(const QString &title, const QString &description, int minimum, int maximum, int value,
                           const QString &name);
    QWidget *addSwitchRow(QWidget *parent, int width, int height, const QString &title, const QString &description,
                          bool checked, const QString &name);
    void applyDependentState();

    QTabWidgetKx *m_tabs = nullptr;
    QList<QWidget *> m_dependentRows;
    QLabel *m_statusLabel = nullptr;
};
