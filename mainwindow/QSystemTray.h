#pragma once

// The main program's icon in the notification area (a StatusNotifier item
// on desktops that have one, else an embedded tray icon). Owned by the main
// window, which sets its icon, tool tip and menu handling.

#include <QSystemTrayIcon>

class QSystemTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit QSystemTray(QObject *parent = nullptr) : QSystemTrayIcon(parent) {}
};
