/*
 * Builds a private folder tree and environment for a program under test and runs the program there
 * as subprocesses. SetUp() resolves the executable and prepares m_env, which start() hands to each
 * process; the processes collect in m_started until TearDown() ends and deletes them. SetUp() must
 * have succeeded before start() is called.
 */
#include "ProgramSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QProcessEnvironment programSandbox(const QString &rootPath)
{
    const QDir root(rootPath);
    for (const char *sub : {"install/config", "run", "tmp", "home/.config", "home/.local/share", "home/.cache"})
        root.mkpath(QString::fromLatin1(sub));
    // The XDG rules require a runtime folder with access for its owner alone (0700); mkpath leaves
    // the mode to the umask.
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVO_INSTALL_DIR"), root.filePath(QStringLiteral("install")));
    env.insert(QStringLiteral("NORVO_REGISTRY_ROOT"), root.filePath(QStringLiteral("home/.config/registry")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("home/.cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

void endProcesses(QList<QProcess *> &processes)
{
    for (QProcess *p : qAsConst(processes)) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            // A process that ignores terminate gets 5 s before the kill. The second wait, up to 2
            // s, collects a killed process and returns at once for one already finished.
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
        }
        delete p;
    }
    processes.clear();
}

void ProgramProcesses::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + m_name;
    if (!QFileInfo(m_program).isExecutable())
        GTEST_SKIP() << "the " << m_name.toStdString() << " program is not built";
    m_env = programSandbox(m_dir.path());
}

void ProgramProcesses::TearDown()
{
    endProcesses(m_started);
}

QProcess *ProgramProcesses::start(const QStringList &arguments)
{
    auto *p = new QProcess;
    p->setProcessEnvironment(m_env);
    p->setProgram(m_program);
    p->setArguments(arguments);
    p->start();
    // The list owns the process, so callers must not delete it. The program may not be up yet on
    // return; a caller that needs it running has to wait.
    m_started.append(p);
    return p;
}

} // namespace testsupport
