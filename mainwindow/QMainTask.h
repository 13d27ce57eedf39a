#pragma once

// One request to the main window, carried by MainWindow::sigMainTask and run
// later from the event loop by MainWindow::slotMainTask. Registered as the
// meta type "QMainTask" so that it travels through queued connections.

#include <QMetaType>

struct QMainTask
{
    enum TaskId {
        UpdateCheck = 1, // an update check the user asked for
        Login = 2,       // the login dialog
        SkinDialog = 3,  // the skin dialog
    };

    qint32 taskId = 0; // the only field the dispatcher reads
    qint32 kind = 0;
    qint32 toolId = -1;
    qint32 extra = -1;
};

Q_DECLARE_METATYPE(QMainTask)
