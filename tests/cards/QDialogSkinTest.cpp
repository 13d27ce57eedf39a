// The skin picker: the starting chip, previews, confirming and cancelling.
#include "cards/QDialogSkin.h"
#include "core/QSettingManager.h"
#include "tests/core/SettingsTestFixture.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSkinChipItemKx.h"
#include "cards/skins/QSkinManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class SkinDialog : public SettingsTest
{
protected:
    int checkedCount(const QDialogSkin &dialog) const
    {
        int n = 0;
        for (QSkinChipItemKx *chip : dialog.chips())
            n += chip->isChecked() ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(SkinDialog, StartsOnTheStoredSkinOrTheFirst)
{
    const QList<int> ids = QSkinManager::skinIds();
    ASSERT_GE(ids.size(), 3);
    QSettingManager::instance()->setCardSkinId(ids.at(2));
    {
        QDialogSkin dialog;
        EXPECT_EQ(dialog.chips().size(), ids.size());
        ASSERT_NE(dialog.selectedChip(), nullptr);
        EXPECT_EQ(dialog.selectedChip()->skinId(), ids.at(2));
        EXPECT_EQ(dialog.originalSkinId(), ids.at(2));
        EXPECT_EQ(checkedCount(dialog), 1);
        EXPECT_EQ(dialog.size(), QSize(536, 640)); // content 520 x 624 and the shadow
    }
    QSettingManager::instance()->setCardSkinId(-12345);
    QDialogSkin unknown;
    EXPECT_EQ(unknown.selectedChip()->skinId(), ids.first());
}

TEST_F(SkinDialog, ChipsPreviewAndConfirmStores)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    const int before = settings->cardSkinId();
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);
    QDialogSkin dialog;
    dialog.show();
    QSkinChipItemKx *chip = dialog.chips().at(1);
    chip->setChecked(true);
    EXPECT_EQ(checkedCount(dialog), 1);
    EXPECT_EQ(dialog.selectedChip(), chip);
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins.at(0).at(0).toInt(), ids.at(1));
    EXPECT_TRUE(skins.at(0).at(1).toBool()); // a preview
    EXPECT_EQ(settings->cardSkinId(), before);

    dialog.okButton()->click();
    EXPECT_TRUE(dialog.applied);
    EXPECT_EQ(dialog.result, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings->cardSkinId(), ids.at(1));
    EXPECT_FALSE(skins.last().at(1).toBool());
}

TEST_F(SkinDialog, ConfirmingTheSkinInUseAnnouncesItWithoutWriting)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoWallpaperSkin(true);
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);
    QDialogSkin dialog;
    dialog.slotBtnOKClicked();
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins.at(0).at(0).toInt(), settings->cardSkinId());
    EXPECT_FALSE(skins.at(0).at(1).toBool());
    EXPECT_TRUE(settings->autoWallpaperSkin()); // kept: the skin did not change

    // Another skin by hand ends the automatic skin.
    QDialogSkin other;
    other.chips().at(3)->setChecked(true);
    other.slotBtnOKClicked();
    EXPECT_FALSE(settings->autoWallpaperSkin());
}

TEST_F(SkinDialog, ClosingLeavesTheSettingAndFindSkinDialogSeesOnlyOpenOnes)
{
    EXPECT_EQ(findSkinDialog(), nullptr);
    const int before = QSettingManager::instance()->cardSkinId();
    QDialogSkin dialog;
    dialog.show();
    EXPECT_EQ(findSkinDialog(), &dialog);
    dialog.chips().at(2)->setChecked(true);
    dialog.slotBtnCloseClicked();
    EXPECT_EQ(dialog.result, -1);
    EXPECT_FALSE(dialog.applied);
    EXPECT_EQ(QSettingManager::instance()->cardSkinId(), before);
}
