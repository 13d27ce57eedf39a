#pragma once

// The software-update window: the release an update brings (title,
// installed version, download size), its notes and the notes of earlier
// releases on two pages, a hint, and "稍后提醒" / "立即更新". In the history
// mode (setPageMode(0)) only the earlier releases are shown.
//
// The caller fills the members, calls refreshHeader, buildCurrentRecord,
// buildHistoryRecords, setPackageSizeText and setPageMode, and runs exec():
// 0 for "立即更新", -1 for "稍后提醒" or the close button, 1 when closed
// otherwise. The dialog starts nothing itself.

#include "account/UpdateTypes.h"
#include "widgets/frameless/QDialogEx.h"

#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;
class UpdateBadge;
class UpdateSegmentTabBar;

class QDialogUpdate : public QDialogEx
{
    Q_OBJECT

public:
    enum UpdateTab { TabCurrent = 0, TabHistory = 1 };
    Q_ENUM(UpdateTab)

    explicit QDialogUpdate(QWidget *parent = nullptr);

    QString newVersionText;
    QString currentVersionText;
    QString packageSizeText;
    UpdateRecord currentRecord;
    QList<UpdateRecord> historyRecords;
    int currentTab = TabCurrent;

    void refreshHeader();
    void setPackageSizeText(const QString &text);
    void buildCurrentRecord();
    void buildHistoryRecords();
    void setTab(int index);
    // 2 forced update (no "稍后提醒", no close button), 0 history only.
    void setPageMode(int mode);
    // After setPageMode: an install that cannot update itself from here (a
    // system package, a folder the user may not write) shows `reason` as
    // the hint, "立即更新" goes and the window can always be closed. An
    // empty reason changes nothing.
    void setUpdateRefused(const QString &reason);

    // For tests and the screenshot.
    UpdateBadge *badge() const { return m_badge; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *packageLabel() const { return m_packageLabel; }
    QLabel *sizeLabel() const { return m_size; }
    QWidget *currentPage() const { return m_currentPage; }
    QWidget *historyPage() const { return m_historyPage; }
    UpdateSegmentTabBar *tabBar() const { return m_tabBar; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *laterButton() const { return m_later; }
    QPushButton *updateButton() const { return m_update; }
    QWidget *bottomPanel() const { return m_bottom; }

private:
    void fillPage(QWidget *page, int spacing, const QList<UpdateRecord> &records);
    QWidget *buildHeader(QWidget *parent);

    UpdateBadge *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_packageLabel = nullptr;
    QLabel *m_size = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_currentPage = nullptr;
    QWidget *m_historyPage = nullptr;
    UpdateSegmentTabBar *m_tabBar = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_update = nullptr;
    QWidget *m_bottom = nullptr;
};
