#include "ProgramSandbox.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QProcessEnvironment programSandbox(const QString &rootPath)
{
    const QDir root(rootPath);
    for (const char *sub : {"install/config", "run", "tmp", "home/.config", "home/.local/share", "home/.cache"})
        root.mkpath(QString::fromLatin1(sub));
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
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(2000);
        }
        delete p;
    }
    processes.clear();
}

} // namespace testsupport
