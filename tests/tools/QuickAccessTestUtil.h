#pragma once

// What the quick-access tests share: a throw-away install folder, an empty
// set of installed applications (XDG_DATA_DIRS points at an empty folder, so
// no notes or settings program of this machine is seen), a fresh settings
// object, store and panel per test, the recording process backend (nothing
// is started), message boxes answered without a person, and small files to
// drop: folders, programs, launchers and text files.

#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"
#include "tools/quickaccess/QDialogQuickAccess.h"
#include "tools/quickaccess/QQuickItem.h"
#include "tools/quickaccess/store/QFrequentManager.h"

#include "core/QSettingManager.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/layout/QFlowLayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

using quickaccess::QQuickItem;

class QuickAccessFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(install.isValid());
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_hadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        QDir().mkpath(scratch(QStringLiteral("xdg-data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(scratch(QStringLiteral("xdg-data"))));
        QSettingManager::resetInstanceForTests();
        QFrequentManager::instance()->resetForTests();
        QDialogQuickAccess::resetInstanceForTests();
    }
    void TearDown() override
    {
        filedialogs::setAnswer({});
        QDialogQuickAccess::resetInstanceForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFrequentManager::instance()->resetForTests();
        QSettingManager::resetInstanceForTests();
        if (m_hadDataDirs)
            qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }

    QString scratch(const QString &name) const { return QDir(install.scratchPath()).filePath(name); }
    QString makeFolder(const QString &name) const
    {
        const QString path = scratch(name);
        QDir().mkpath(path);
        return path;
    }
    QString makeFile(const QString &name, const QByteArray &content = "text\n", bool executable = false) const
    {
        const QString path = scratch(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    QString makeProgram(const QString &name) const { return makeFile(name, "#!/bin/sh\nexit 0\n", true); }
    QString makeLauncher(const QString &name, const QString &title,
                         const QString &type = QStringLiteral("Application")) const
    {
        // The user's own launcher: trusted (executable), it starts without a question.
        return makeFile(
            name, QStringLiteral("[Desktop Entry]\nType=%1\nName=%2\nExec=/bin/true\n").arg(type, title).toUtf8(),
            true);
    }
    // A notes program as the desktop would list it.
    QString installNotesProgram() const
    {
        const QString path = QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
                                 .filePath(QStringLiteral("applications/xpad.desktop"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("[Desktop Entry]\nType=Application\nName=Xpad\nExec=/bin/true\n");
        return path;
    }

    // frequent.json as Qt reads it.
    QJsonArray storedList() const
    {
        return QJsonDocument::fromJson(install.readFile(QStringLiteral("config/frequent.json"))).array();
    }
    QStringList storedNames() const
    {
        QList<QPair<int, QString>> entries;
        for (const QJsonValue &v : storedList()) {
            const QJsonObject o = v.toObject();
            const QString name = o.value(QStringLiteral("name")).toString();
            entries.append({o.value(QStringLiteral("index")).toInt(),
                            name.isEmpty() ? o.value(QStringLiteral("oriname")).toString() : name});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList names;
        for (const auto &e : entries)
            names.append(e.second);
        return names;
    }

    QDialogQuickAccess *showPanel()
    {
        QDialogQuickAccess *panel = QDialogQuickAccess::instance();
        panel->showPanel();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        settle();
        // The offscreen platform keeps a hidden window as its focus window,
        // so showing it again reports no activation: give it by hand.
        if (!panel->isActiveWindow() && QGuiApplication::platformName() == QLatin1String("offscreen"))
            QApplication::setActiveWindow(panel);
        return panel;
    }
    // Lets layouts, deferred clicks and queued removals run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static QStringList captions(const QList<QQuickItem *> &tiles)
    {
        QStringList list;
        for (const QQuickItem *tile : tiles)
            list.append(tile->captionText());
        return list;
    }

    TempInstallDir install;
    ProcessRecorder processes;
    MessageBoxAnswers boxes{6};

private:
    QByteArray m_savedDataDirs;
    bool m_hadDataDirs = false;
};

} // namespace testsupport
