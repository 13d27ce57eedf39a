#pragma once

// A fresh install folder per test, with the settings singleton rebuilt over it.

#include "core/QSettingManager.h"
#include "tests/support/TempInstallDir.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <sys/stat.h>

#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    // Starts the program anew over the same install folder.
    QSettingManager *restart()
    {
        QSettingManager::resetInstanceForTests();
        return QSettingManager::instance();
    }

    QString settingsFile() const { return m_dir.filePath(QStringLiteral("config/settings.ini")); }
    QString cacheDir() const { return m_dir.filePath(QStringLiteral("cache/desktopmgr/")); }

    // What another reader of the file sees.
    QVariant stored(const QString &key) const
    {
        QSettings s(settingsFile(), QSettings::IniFormat);
        return s.value(key);
    }

    // The file is replaced as a whole on every write, so a new inode means
    // that it was written since the last look.
    static qulonglong inode(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qulonglong(st.st_ino) : 0;
    }

    testsupport::TempInstallDir m_dir;
};
