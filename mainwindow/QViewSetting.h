#pragma once

// The page behind the navigation button "偏好设置". Tab "常规": the
// program-wide options (autostart, building the search index at start,
// high-DPI scaling with a restart, quitting on close, the file manager's
// menu), the three system-wide hot keys with the quick-access panel, and the
// folder for temporary data; tab "护眼模式": the eye-protection filter.
//
// Each control writes through QSettingManager; a change to the stored value
// writes nothing. The eye-protection settings travel as one filter value on
// QSettingManager::sigDesktopEyeGuardValueChanged: -1 when off, otherwise
// 6600 - strength (warm) or 6600 + strength (cool), in kelvin. A hot key
// that the hot-key manager refuses is not stored (the main window shows the
// conflict); the desktop-peek edit then shows the key still in force.

#include "widgets/QRoundWidget.h"

#include <functional>

class QTabWidgetKx;

class QViewSetting : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewSetting(QWidget *parent = nullptr);

    QTabWidgetKx *tabWidget() const { return m_tabs; }

    // The filter value for the eye-protection settings.
    static int eyeFilterValue(bool on, int colorMode, int strength);

    // Who registers the file manager's folder-background menu and reports
    // whether it is registered: the functions of
    // desktop/ShellExtensionRegistration.h, which the post-start step uses
    // too. Tests install recording ones; an empty one puts those back.
    struct ShellMenu
    {
        std::function<bool()> isRegistered;
        std::function<void(bool)> setRegistered;
    };
    static void setShellMenu(const ShellMenu &menu);
    static bool isShellExtensionRegistered();
    static void setShellExtensionRegistered(bool on);
    // Shows the quick-access panel ("打开快捷访问面板").
    static void openQuickAccess();

public Q_SLOTS:
    void slotOptionClicked(bool bChecked);
    void slotHotkeyChanged(QKeySequence seq);
    void slotResetGeneralClicked();
    void slotResetShutcutClicked();
    void slotBtnBrowserClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildGeneralTab();
    QWidget *buildEyeTab();
    QWidget *createSwitch(QWidget *parent, const QString &title, const QString &description, bool checked,
                          const char *name);
    QWidget *createHotkeyRow(QWidget *parent, const QString &title, const QString &description,
                             const QKeySequence &sequence, const char *name);
    void setSwitch(const char *name, bool on);
    void applyEyeRowsEnabled(bool on);
    void applyPeekRowState(bool organiserOn);

    QTabWidgetKx *m_tabs = nullptr;
    QString m_peekDescription;
};
