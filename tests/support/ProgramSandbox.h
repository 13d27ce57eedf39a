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
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

// Creates the folders and returns the system environment pointed at them.
QProcessEnvironment programSandbox(const QString &root);

// Ends every process that still runs (terminate, then kill after 5 s) and
// deletes them all.
void endProcesses(QList<QProcess *> &processes);

// A test that runs one of our programs, built beside the test executable, in
// subprocesses in the sandbox of its own temporary folder (m_dir); skipped
// when the program is not built. Processes still running are ended after
// each test. A fixture over it calls SetUp() first and returns when that
// failed or skipped (HasFatalFailure(), IsSkipped()).
class ProgramProcesses : public ::testing::Test
{
protected:
    explicit ProgramProcesses(const QString &program)
        : m_name(program)
    {}

    void SetUp() override;
    void TearDown() override;
    // Starts the program with `arguments` in the sandbox's environment.
    QProcess *start(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_program; // the executable's full path
    QProcessEnvironment m_env;
    QList<QProcess *> m_started;

private:
    QString m_name;
};

} // namespace testsupport
