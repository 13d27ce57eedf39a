#pragma once

// The first page of the main window ("工作台"): a greeting with a search box
// for the search program, a login banner, three status cards (desktop
// organiser, today's to-dos, eye protection), four quick-entry cards and a
// panel of office scenes, each a tile that opens one tool.
//
// The page owns no data: every refresh recomputes from the settings, the
// to-do store and the account, and every click becomes a request to the
// main window, the desktop host, the quick-access panel or the tools. The
// first-run guide finds the cards "guideDesktopStatus", "guideSearch",
// "guideQuickAccess" and "guideToolbox", listens to guideRequested and
// calls setGuideActive.

#include "mainwindow/QSceneItem.h"
#include "widgets/QRoundWidget.h"

#include <QDate>
#include <QList>
#include <QTimer>

#include <functional>

class QCardWidgetKx;
class QLabel;
class QPushButtonKx;
class QTodoData;
class QTodoGroup;
class QTodoLine;
class QVBoxLayout;

class QViewWork : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewWork(QWidget *parent = nullptr);

    QList<QSceneItem *> sceneItems() const { return m_sceneItems; }
    QLabel *todoStatusLabel() const { return m_todoStatus; }
    QLabel *todoHintLabel() const { return m_todoHint; }
    QLabel *todoLinkLabel() const { return m_todoLink; }
    QLabel *eyeDetailLabel() const { return m_eyeDetail; }
    QTodoLine *todoLine(int row) const { return m_todoLines[row]; }
    QPushButtonKx *guideButton() const { return m_guideButton; }

Q_SIGNALS:
    void guideRequested();

public Q_SLOTS:
    void slotCardDesktopClicked();
    void sloCardTotoClicked();
    void slotCardEyeGurdClicked();
    void slotCardQuickClicked();
    void slotCardSearchClicked();
    void slotCardToolClicked();
    void slotToolEntryClicked();
    void slotDesktopManagerStateChanged(bool bEnable);
    void slotDesktopTodoStateChanged(bool bEnable);
    void slotEyeGuardValueChanged(int nValue);
    void slotUserStatusChanged(int status);
    void slotUserInfoChanged();
    void slotTodoDataChanged(QList<QTodoData *> lsTodosDelete, QList<QTodoGroup *> lsGroupsDelete);
    void slotSearchRequested(QString sText);
    void slotHotkeyChanged();
    void slotTodoCardDateCheck();
    void setGuideActive(bool active);

private:
    QLayout *buildHeader();
    QWidget *buildBanner();
    QLayout *buildStatusRow();
    QLayout *buildQuickRow();
    QWidget *buildScenes();
    QCardWidgetKx *createStatusCard(const QString &badge, const QString &icon, const QString &title,
                                    QLabel **titleLabel, QVBoxLayout **lines);
    QCardWidgetKx *createQuickCard(const QString &name, const QString &badge, const QString &iconColor,
                                   const QString &icon, const QString &title, const QString &hint,
                                   QLabel **hintLabel);
    void refreshDesktopCard();
    void refreshTodoCard();
    void refreshEyeCard();
    void applyGuestTexts();
    void clickNavButton(int id);

    QLabel *m_welcome = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_subtitle = nullptr;
    QRoundWidget *m_banner = nullptr;
    QPushButtonKx *m_guideButton = nullptr;
    QCardWidgetKx *m_desktopCard = nullptr;
    QLabel *m_desktopTitle = nullptr;
    QLabel *m_desktopStatus = nullptr;
    QLabel *m_desktopDetail = nullptr;
    QCardWidgetKx *m_todoCard = nullptr;
    QLabel *m_todoTitle = nullptr;
    QLabel *m_todoStatus = nullptr;
    QLabel *m_todoHint = nullptr;
    QLabel *m_todoLink = nullptr;
    QTodoLine *m_todoLines[2] = {nullptr, nullptr};
    QCardWidgetKx *m_eyeCard = nullptr;
    QLabel *m_eyeTitle = nullptr;
    QLabel *m_eyeStatus = nullptr;
    QLabel *m_eyeDetail = nullptr;
    QList<QSceneItem *> m_sceneItems;
    QLabel *m_quickHint = nullptr;
    QLabel *m_searchHint = nullptr;
    QTimer m_dateTimer;
    QDate m_lastTodoDate;
};
