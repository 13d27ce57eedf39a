#pragma once

// A desktop host over a recorded desktop layer: a throw-away install folder
// and desktop folder, the organiser switched on, no wallpaper anywhere
// unless a test provides one (the root background, a chosen picture, the
// desktop environment's), and cards that record what the host asks of them.

#include "cards/views/QDialogSkinBase.h"
#include "desktop/QDialogDesktopManager.h"
#include "desktop/WallpaperSource.h"
#include "desktop/WallpaperSource_p.h"

#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "core/QSettingManager.h"
#include "platform/rootbackground_p.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include "tests/desktop/FakeWallpaperSource.h"
#include "tests/support/FakeDesktopLayer.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A card of a kind that records what the host asks of it. Its partition
// file is a fresh one in the partition folder of the test's install folder.
class TestCard : public QDialogSkinBase
{
public:
    TestCard(int type, bool items, const QRect &geometry)
        : QDialogSkinBase(partitionFile(type), nullptr)
        , m_items(items)
    {
        // The host's own clamps are what the tests watch.
        helper()->clampToWorkArea = false;
        setGeometry(geometry);
    }

    static QString partitionFile(int type)
    {
        static int serial = 0;
        const QString path =
            QSettingManager::desktopCacheDir() + QStringLiteral("desktop_test_%1.ini").arg(++serial);
        QDeskSettingManger s(path);
        s.setFilterType(type);
        return path;
    }
    void setType(int type) { deskSettings().setFilterType(type); }

    bool hasItems() const override { return m_items; }
    bool dropFilesAtCursor(const QStringList &paths) override
    {
        dropped += paths;
        return acceptsDrops;
    }
    void resetDragState() override
    {
        ++dragResets;
        QDialogSkinBase::resetDragState();
    }
    void setCardGeometry(const QRect &rect, bool save) override
    {
        QDialogSkinBase::setCardGeometry(rect, save);
        lastSave = save;
        ++geometrySets;
    }
    void refreshLayout() override { ++layoutRefreshes; }
    void releaseResources() override { released = true; }

    bool m_items;
    bool acceptsDrops = true;
    QStringList dropped;
    int dragResets = 0;
    int geometrySets = 0;
    bool lastSave = false;
    int layoutRefreshes = 0;
    bool released = false;

protected:
    void applySkinColors(int, bool) override {}
};

class DesktopHostTest : public ::testing::Test
{
protected:
    // The desktop window (icons and wallpaper in one) of the recorded layer.
    static constexpr platform::DesktopWindow kDesktop = 10;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
        m_desktopFolder = m_dir.scratchPath() + QStringLiteral("/Desktop");
        QDir().mkpath(m_desktopFolder);
        ASSERT_TRUE(m_dir.writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                                    "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktopFolder) + "\"\n"));
        QSettingManager::instance()->setDesktopManagerEnabled(true);
        setWallpaperFallbacksForTests({}, QString());
        setWallpaperChoice({});
        platform::setRootBackgroundSource([this] { return m_rootBackground; });
        m_layer.addDesktop(kDesktop, kDesktop);
        m_layer.windows[kDesktop].holdsWallpaper = true;
        m_layer.shell = kDesktop;
    }

    void TearDown() override
    {
        m_host.reset();
        platform::setRootBackgroundSource({});
        setWallpaperChoice({});
        restoreWallpaperFallbacksForTests();
        QSettingManager::resetInstanceForTests();
    }

    QDialogDesktopManager &makeHost()
    {
        m_host = std::make_unique<QDialogDesktopManager>();
        m_layer.add(m_host->winId()).rect = m_host->geometry();
        return *m_host;
    }

    // An attached host; fails the test when it did not attach.
    QDialogDesktopManager &attachedHost()
    {
        QDialogDesktopManager &host = makeHost();
        host.attachToDesktop();
        EXPECT_TRUE(host.isAttached());
        return host;
    }

    // An attached host without the partition cards the attach made, for the
    // tests that watch cards of their own.
    QDialogDesktopManager &attachedHostWithoutPartitions()
    {
        QDialogDesktopManager &host = attachedHost();
        for (QDialogSkinBase *card : host.cards()) {
            host.removeCard(card);
            delete card;
        }
        return host;
    }

    // A picture file of one colour, as the user's chosen wallpaper (after
    // the host was made: the host passes the settings' choice on).
    QString choosePicture(const QColor &colour)
    {
        const QString path = m_dir.scratchPath() + QStringLiteral("/chosen.png");
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        setWallpaperChoice({path, QStringLiteral("fill"), QString()});
        return path;
    }

    static QColor centreOf(const QPixmap &pixmap)
    {
        return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    }

    bool logged(const QString &entry) const { return m_layer.log.contains(entry); }

    TempInstallDir m_dir;
    FakeDesktopLayer m_layer;
    FakeWallpaperSource m_desktopSettings;
    QImage m_rootBackground;
    QString m_desktopFolder;
    std::unique_ptr<QDialogDesktopManager> m_host;
};

} // namespace testsupport
