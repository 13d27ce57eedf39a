#pragma once

// A fresh install folder per test with the settings singleton rebuilt over
// it, for the card tests that read the desktop settings.

#include "core/QSettingManager.h"
#include "tests/support/TempInstallDir.h"

#include <gtest/gtest.h>

class CardsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    QString partitionFile(const QString &name) const { return QSettingManager::desktopCacheDir() + name; }

    testsupport::TempInstallDir m_dir;
};
