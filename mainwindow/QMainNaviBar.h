#pragma once

// The fixed 200-pixel-wide left column of the main window: the four page
// buttons ("工作台", "桌面整理", "急救工具箱", "消息中心"), a thin separator,
// the preferences button ("偏好设置") and the version button, on the accent
// gradient with only the bottom-left corner rounded.
//
// The five page buttons form one exclusive button group with the ids 0-4;
// id 0 is checked at start. A click on a page button emits sigTabChanged
// with its id; code that leads to another page clicks that page's button
// (buttonGroup()->button(id)->click()), so the bar reports it as for a user
// click. The version button asks the main window for an update check.

#include "core/MessageNode.h"
#include "widgets/QRoundWidget.h"

class QButtonGroup;
class QPushButtonLw;
class QTabButton;
class QUserWidgetKx;

class QMainNaviBar : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QMainNaviBar(QWidget *parent = nullptr);

    QButtonGroup *buttonGroup() const { return m_group; }
    QTabButton *messageButton() const { return m_messageButton; }
    QPushButtonLw *versionButton() const { return m_versionButton; }
    QUserWidgetKx *accountCard() const { return m_accountCard; }
    bool isSyncing() const { return m_syncing; }
    // Marks the version button with a dot: an update is available.
    void markUpdateAvailable();
    // The account menu's entries (text, number, enabled), as it would open now.
    struct MenuEntry
    {
        QString text;
        int action;
        bool enabled;
    };
    QList<MenuEntry> accountMenuEntries() const;

    // The version button's text: "版本 V3.07", or "测试版 V3.07" in a test build.
    static QString versionText(bool testBuild);

Q_SIGNALS:
    void sigTabChanged(int nIndex);
    void sigMenuActionClicked(int nAction);

public Q_SLOTS:
    void slotBtnVersionClicked();
    void slotUserStatusChanged(int status);
    void slotUserInfoChanged();
    void slotUserInfoRefreshFinished(int ret);
    void slotMessageChanged(MessageNode pNode);
    void slotBtnLoginClicked();
    void slotBtnCardClicked();
    void slotMenuActionClicked(int nAction);

private:
    void showToast(const QString &text);
    void showGuestCard();

    QTabButton *addPageButton(const QString &text, int id, const QString &iconPath);

    QButtonGroup *m_group = nullptr;
    QTabButton *m_messageButton = nullptr;
    QPushButtonLw *m_versionButton = nullptr;
    QUserWidgetKx *m_accountCard = nullptr;
    bool m_syncing = false;
};
