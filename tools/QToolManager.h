#pragma once

// The tools of the main program as the main window and its pages reach
// them. Lives on the GUI thread.

#include <QObject>
#include <QString>

class QToolManager : public QObject
{
    Q_OBJECT

public:
    static QToolManager *instance();

    // The search program beside the running executable.
    static QString searchProgramPath();
    // Starts the search program detached, in the application folder: with
    // "-k" and `keyword` when the keyword is not empty, else without
    // arguments. Whether the start succeeded.
    bool startSearchProgram(const QString &keyword);

private:
    QToolManager() = default;
};
