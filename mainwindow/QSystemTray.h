#pragma once

// The main program's icon in the notification area. Owned by the main
// window, which sets its icon, tool tip and menu handling.

#include "widgets/app/NotificationAreaIcon.h"

class QSystemTray : public NotificationAreaIcon
{
    Q_OBJECT

public:
    explicit QSystemTray(QObject *parent = nullptr)
        : NotificationAreaIcon(parent)
    {}
};
