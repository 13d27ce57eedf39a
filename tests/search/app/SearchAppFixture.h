#pragma once

// The search program's windows in a throw-away install folder: the search
// program's widget options, fresh settings for every test, and a small
// folder tree ("<scratch>/tree") as the only catalogued volume.

#include "search/app/QSettingManager.h"
#include "search/app/QViewQuickSearch.h"
#include "search/engine/SystemIndexVolumes.h"
#include "tests/support/TempInstallDir.h"
#include "widgets/WidgetOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

class SearchAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.isValid());
        setWidgetOptions(searchProgramWidgetOptions());
        searchapp::QSettingManager::resetInstanceForTests();
        m_tree = QDir::cleanPath(m_install.scratchPath() + QStringLiteral("/tree"));
        ASSERT_TRUE(touch(QStringLiteral("docs/foo-report.txt")));
        ASSERT_TRUE(touch(QStringLiteral("docs/food.pdf")));
        ASSERT_TRUE(touch(QStringLiteral("bar.txt")));
        const QString tree = m_tree;
        searchapp::QViewQuickSearch::setVolumesFactory(
            [tree] { return std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}); });
    }

    void TearDown() override
    {
        searchapp::QViewQuickSearch::setVolumesFactory({});
        searchapp::QSettingManager::resetInstanceForTests();
        setWidgetOptions(WidgetOptions());
    }

    // Creates a file of one byte below the tree.
    bool touch(const QString &relative) const
    {
        const QString path = m_tree + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    testsupport::TempInstallDir m_install;
    QString m_tree;
};
