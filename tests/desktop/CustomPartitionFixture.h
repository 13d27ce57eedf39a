#pragma once

// A desktop host test with an organise folder ("Work" in the scratch
// folder), the to-do card off, and helpers for the folder's files and for
// custom partition files.

#include "tests/desktop/DesktopHostFixture.h"

#include "core/QFileData.h"
#include "desktop/monitor/QDesktopManager.h"

#include <QDir>
#include <QFile>

namespace testsupport {

class CustomPartitionTest : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        QDesktopManager::instance()->resetListingForTests();
        QSettingManager::instance()->setTodoEnabled(false);
        m_folder = m_dir.scratchPath() + QStringLiteral("/Work");
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    void makeFile(const QString &name)
    {
        QFile f(m_folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // A custom partition file of its own (not listed).
    static void writeCustomPartition(const QString &ini, const QString &title, const QCustomsData &rules)
    {
        QDeskSettingManger s(ini);
        s.setFilterType(CardFilterCustom);
        s.setSize(QSize(256, 300));
        s.setTitle(title);
        s.setCustoms(rules);
    }

    QString m_folder;
};

} // namespace testsupport
