#pragma once

// What the uninstall worker needs to know, made by the window when the user
// confirms and owned by the worker.

#include <QByteArray>
#include <QString>

struct UninstallJob
{
    QString installFolder;        // from the per-machine uninstall entry, ending with "/"
    QByteArray reasons;           // UTF-8: each ticked reason followed by ";"
    QByteArray contact;           // UTF-8, may be empty
    QByteArray comment;           // UTF-8, may be empty
    bool mainProgram64Bit = true; // the installed main program is a 64-bit program
    QString surveyUrl;            // where the survey goes (read before the settings are deleted)
};
