#pragma once

// The main program's icon in the notification area (a StatusNotifier item
// on desktops that have one, else an embedded tray icon). Owned by the main
// window, which sets its icon, tool tip and menu handling.
//
// What a balloon would tell reaches the user also where no notification area
// exists (GNOME without extensions): as a desktop notification.

#include <QSystemTrayIcon>

class QSystemTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit QSystemTray(QObject *parent = nullptr);

    // Whether the icon is a StatusNotifier item: a StatusNotifier host ran
    // when it was made. Such a host shows the context menu of
    // setContextMenu() itself and never asks the program to show one.
    bool isStatusNotifierItem() const { return m_statusNotifier; }
    // Whether a notification area of the kind the icon uses is there now.
    bool hasNotificationArea() const;
    // Shows a balloon of `title` and `text` for about `msecs`: from the
    // icon in the notification area, else as a desktop notification.
    void showBalloon(const QString &title, const QString &text, int msecs);

private:
    bool m_statusNotifier = false;
};
