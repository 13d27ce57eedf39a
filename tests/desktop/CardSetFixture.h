#pragma once

// A PartitionCardSet on a plain window the size of the primary screen, with
// no desktop host: what the set tells its host is counted. The organiser's
// settings and folders are those of DesktopHostTest; the to-do card is off.

#include "desktop/PartitionCardSet.h"

#include "desktop/monitor/QDesktopManager.h"

#include "tests/desktop/DesktopHostFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace testsupport {

class CardSetTest : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        QDesktopManager::instance()->resetListingForTests();
        QSettingManager::instance()->setTodoEnabled(false);
        m_window = std::make_unique<QWidget>();
        m_window->resize(QGuiApplication::primaryScreen()->geometry().size());
        PartitionCardSet::Host host;
        host.window = m_window.get();
        host.connectCard = [this](QDialogSkinBase *card) {
            m_connected.append(card);
            EXPECT_FALSE(m_set->cards().contains(card)) << "connected before it joins";
        };
        host.listChanged = [this] { ++m_listChanges; };
        host.cardChanged = [this] { ++m_cardChanges; };
        m_set = std::make_unique<PartitionCardSet>(std::move(host));
    }

    void TearDown() override
    {
        m_set.reset();
        m_window.reset();
        DesktopHostTest::TearDown();
    }

    // The geometry a partition file stores.
    static QRect storedGeometry(const QString &iniPath)
    {
        const QDeskSettingManger s(iniPath);
        return QRect(s.pos(), s.size());
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PartitionCardSet> m_set;
    QList<QDialogSkinBase *> m_connected;
    int m_listChanges = 0;
    int m_cardChanges = 0;
};

} // namespace testsupport
