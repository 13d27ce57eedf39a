#pragma once

#include <QMetaType>

// The mouse record a table view hands to the item of the row under the
// pointer (model setData with Qt::UserRole). 16 bytes; registered as the
// meta-type "mevent" on first use (registerMeventType()).
struct mevent
{
    int button = 0; // Qt::MouseButton
    int type = 0;   // QEvent::Type (press, release, double-click, move)
    int x = 0;      // viewport coordinates
    int y = 0;
};
Q_DECLARE_METATYPE(mevent)

void registerMeventType();
