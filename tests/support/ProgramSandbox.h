#pragma once

// Where a test runs one of our programs as a subprocess: below `root` an
// install folder (install/, with config/), a private runtime folder (run/,
// mode 0700, which holds the single-instance sockets), a temporary folder
// (tmp/) and a home (home/ with .config, .local/share and .cache), and the
// environment that points the program at them, on the offscreen platform.
// The program then never meets an instance, a setting or a file of the user.

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

// Creates the folders and returns the system environment pointed at them.
QProcessEnvironment programSandbox(const QString &root);

// Ends every process that still runs (terminate, then kill after 5 s) and
// deletes them all.
void endProcesses(QList<QProcess *> &processes);

} // namespace testsupport
