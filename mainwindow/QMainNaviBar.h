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

#include "widgets/QRoundWidget.h"

class QButtonGroup;
class QPushButtonLw;
class QTabButton;

class QMainNaviBar : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QMainNaviBar(QWidget *parent = nullptr);

    QButtonGroup *buttonGroup() const { return m_group; }
    QTabButton *messageButton() const { return m_messageButton; }
    QPushButtonLw *versionButton() const { return m_versionButton; }

    // The version button's text: "版本 V3.07", or "测试版 V3.07" in a test build.
    static QString versionText(bool testBuild);

Q_SIGNALS:
    void sigTabChanged(int nIndex);

public Q_SLOTS:
    void slotBtnVersionClicked();

private:
    QTabButton *addPageButton(const QString &text, int id, const QString &iconPath);

    QButtonGroup *m_group = nullptr;
    QTabButton *m_messageButton = nullptr;
    QPushButtonLw *m_versionButton = nullptr;
};
