#pragma once

// The search program's tray icon: the logo drawn through the library's SVG
// icon engine, with the tool tip "诺沃搜索". Its menu and activations are
// handled by the main window (for a StatusNotifier host, the QMenu it
// exports).

#include "widgets/app/NotificationAreaIcon.h"

namespace searchapp {

class QSystemTray : public NotificationAreaIcon
{
    Q_OBJECT

public:
    explicit QSystemTray(QObject *parent = nullptr);
};

} // namespace searchapp
