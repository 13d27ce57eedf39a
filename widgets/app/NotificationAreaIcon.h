#pragma once

// A program's icon in the notification area, on every kind of panel: a
// StatusNotifier item where a StatusNotifier host runs as the icon is made
// (KDE, GNOME with the app-indicator extension), else an icon embedded in an
// XEmbed tray, as Qt makes them. It tells which kind it is, whether such a
// notification area is there now, and shows balloons: as desktop
// notifications wherever a notification server runs, else from the icon.

#include <QSystemTrayIcon>
#include <QTimer>

class NotificationAreaIcon : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit NotificationAreaIcon(QObject *parent = nullptr);

    // Whether the icon is a StatusNotifier item. Such a host shows the menu
    // of setContextMenu() itself and never asks the program for one.
    bool isStatusNotifierItem() const { return m_statusNotifier; }
    // Whether a notification area of the kind the icon uses is there now.
    bool hasNotificationArea() const;
    // Shows a balloon of `title` and `text`: as a desktop notification of
    // the program's desktop entry, for as long as the notification server
    // keeps one, where a server runs; else from the visible icon in the
    // notification area for about `msecs`, closed once that time is up and
    // the pointer is not over it.
    void showBalloon(const QString &title, const QString &text, int msecs);

private:
    void closeExpiredBalloon();

    bool m_statusNotifier = false;
    QTimer m_balloonGuard;
};
