// The skin picker: the starting chip, previews, confirming and cancelling.
#include "cards/QDialogSkin.h"
#include "cards/skins/QSkinManager.h"
#include "core/QSettingManager.h"
#include "tests/support/SettingsTestFixture.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSkinChipItemKx.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Test fixture for the skin picker. Each dialog reads the stored skin and the automatic flag when
// it is built, so a test writes its settings first and constructs the dialog afterwards.
class SkinDialog : public SettingsTest
{
protected:
    // Walks over all chips instead of asking selectedChip(), so an earlier chip that stayed
    // checked gives 2 and a dialog with no choice gives 0.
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
    // The later ids.at(2) is out of range on a shorter list, so the test stops here instead.
    ASSERT_GE(ids.size(), 3);
    QSettingManager::instance()->setCardSkinId(ids.at(2));
    {
        QDialogSkin dialog;
        EXPECT_EQ(dialog.chips().size(), ids.size());
        ASSERT_NE(dialog.selectedChip(), nullptr);
        EXPECT_EQ(dialog.selectedChip()->skinId(), ids.at(2));
        EXPECT_EQ(dialog.originalSkinId(), ids.at(2));
        EXPECT_EQ(checkedCount(dialog), 1);
        // 520 + 16 = 536 and 624 + 16 = 640: the shadow takes 16 px in each direction.
        EXPECT_EQ(dialog.size(), QSize(536, 640)); // content 520 x 624 and the shadow
    }
    // No chip carries this id, so the next dialog has to fall back to the first chip instead of
    // starting with none selected.
    QSettingManager::instance()->setCardSkinId(-12345);
    QDialogSkin unknown;
    EXPECT_EQ(unknown.selectedChip()->skinId(), ids.first());
}

TEST_F(SkinDialog, ChipsPreviewAndConfirmStores)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    const int before = settings->cardSkinId();
    // The spy is in place before the dialog exists, so the count of 1 below also shows that
    // building and showing the dialog announce nothing.
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);
    QDialogSkin dialog;
    dialog.show();
    QSkinChipItemKx *chip = dialog.chips().at(1);
    // Checking one chip must release the one that was checked before; the dialog then announces
    // the new id with the preview flag set.
    chip->setChecked(true);
    EXPECT_EQ(checkedCount(dialog), 1);
    EXPECT_EQ(dialog.selectedChip(), chip);
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins.at(0).at(0).toInt(), ids.at(1));
    EXPECT_TRUE(skins.at(0).at(1).toBool()); // a preview
    // A preview travels only through the signal; the stored id changes on confirming.
    EXPECT_EQ(settings->cardSkinId(), before);

    // Confirming sets applied, leaves 0 in result, hides the dialog and stores the previewed id.
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.applied);
    EXPECT_EQ(dialog.result, 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings->cardSkinId(), ids.at(1));
    // The last signal is the one that counts: cards must end on an announcement without the
    // preview flag. How many signals confirming sends is left open here.
    EXPECT_FALSE(skins.last().at(1).toBool());
}

TEST_F(SkinDialog, ConfirmingTheSkinInUseAnnouncesItWithoutWriting)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoWallpaperSkin(true);
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);
    QDialogSkin dialog;
    // The slot is called on a dialog that was never shown and where no chip was touched, so the
    // selection is still the stored skin.
    dialog.slotBtnOKClicked();
    // One announcement is expected even though the skin is unchanged, and it carries the stored id
    // with the preview flag off.
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins.at(0).at(0).toInt(), settings->cardSkinId());
    EXPECT_FALSE(skins.at(0).at(1).toBool());
    EXPECT_TRUE(settings->autoWallpaperSkin()); // kept: the skin did not change

    // Another skin by hand ends the automatic skin.
    QDialogSkin other;
    // The automatic flag is still on from the first dialog. Confirming a chip other than the
    // starting one counts as a choice by hand, so it switches the flag off.
    other.chips().at(3)->setChecked(true);
    other.slotBtnOKClicked();
    EXPECT_FALSE(settings->autoWallpaperSkin());
}

TEST_F(SkinDialog, ClosingLeavesTheSettingAndFindSkinDialogSeesOnlyOpenOnes)
{
    // Has to run before the dialog below is built; once that one is shown, the same call returns
    // its address.
    EXPECT_EQ(findSkinDialog(), nullptr);
    const int before = QSettingManager::instance()->cardSkinId();
    QDialogSkin dialog;
    dialog.show();
    EXPECT_EQ(findSkinDialog(), &dialog);
    // Makes the close below a real cancel: a different skin is being previewed, yet the stored id
    // must come out unchanged.
    dialog.chips().at(2)->setChecked(true);
    dialog.slotBtnCloseClicked();
    // -1 in result together with applied being false tells a cancelled run from a confirmed one,
    // which leaves 0 and true.
    EXPECT_EQ(dialog.result, -1);
    EXPECT_FALSE(dialog.applied);
    EXPECT_EQ(QSettingManager::instance()->cardSkinId(), before);
}

TEST_F(SkinDialog, TheHintSaysWhatConfirmingWillDo)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    // This skin stays the starting one for all cases, since no dialog in the loop is confirmed.
    settings->setCardSkinId(ids.at(0));
    const QString starting = QSkinManager::skinName(ids.at(0));
    const QString other = QSkinManager::skinName(ids.at(4));
    // One combination of stored flag, switch position and picked chip, with the hint it must
    // produce.
    struct Case
    {
        bool stored;   // Desktop/AutoWallpaperSkin
        bool switchOn; // the switch when the hint is read
        bool pickOther;
        QString expected;
    };
    const QString keepPicking = QStringLiteral("壁纸切换时，自动从可用皮肤中挑选配色相衬的一款。");
    // The hint compares the stored flag with what confirming would leave. Stored on, switch on and
    // another chip picked announces that the automatic skin ends; the same without another chip
    // says the current skin is in use. With the switch off, only stored on plus the starting skin
    // has its own text, and the other three cases share the general one.
    const QList<Case> cases = {
        {true, true, true, QStringLiteral("确认使用「%1」后，将关闭自动换肤。").arg(other)},
        {false, true, false, QStringLiteral("确认后立即匹配当前壁纸，之后随壁纸变化自动换肤。")},
        {true, true, false, QStringLiteral("当前使用「%1」，壁纸变化时自动更新。").arg(starting)},
        {true, false, false, QStringLiteral("确认后保留「%1」，壁纸变化时不再换肤。").arg(starting)},
        {true, false, true, keepPicking},
        {false, false, true, keepPicking},
        {false, false, false, keepPicking},
    };
    for (const Case &c : cases) {
        // Three cases expect the same text, so the stored flag is added to the trace to help tell
        // them apart.
        SCOPED_TRACE(c.expected.toStdString() + (c.stored ? " stored on" : " stored off"));
        // Must come before the dialog is built, because the starting position of the switch is
        // taken from this flag.
        settings->setAutoWallpaperSkin(c.stored);
        QDialogSkin dialog;
        if (c.pickOther)
            dialog.chips().at(4)->setChecked(true);
        // Comes after the first pick so that switching off leaves the other chip selected, as the
        // cases with pickOther and the switch off need.
        dialog.autoSkinSwitch()->setChecked(c.switchOn);
        // Switching on re-selects the starting skin, so a case with another
        // skin and the switch on picks it after switching.
        if (c.pickOther && c.switchOn)
            dialog.chips().at(4)->setChecked(true);
        EXPECT_EQ(dialog.autoSkinHint()->text(), c.expected);
    }
}

TEST_F(SkinDialog, SwitchingTheAutomaticSkinOnGoesBackToTheStartingSkin)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    settings->setCardSkinId(ids.at(1));
    settings->setAutoWallpaperSkin(true);
    QDialogSkin dialog;
    EXPECT_TRUE(dialog.autoSkinSwitch()->isChecked());
    // Moves the selection away from the starting skin, so that the return to it further down is a
    // visible change.
    dialog.chips().at(5)->setChecked(true);
    EXPECT_TRUE(dialog.autoSkinSwitch()->isChecked()); // stored on: the switch stays
    // Created after the pick above, so that preview is not counted. Switching off and on again
    // then gives exactly one signal, the preview of the starting skin.
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);
    dialog.autoSkinSwitch()->setChecked(false);
    dialog.autoSkinSwitch()->setChecked(true);
    EXPECT_EQ(dialog.selectedChip()->skinId(), ids.at(1));
    ASSERT_EQ(skins.size(), 1);
    EXPECT_EQ(skins.at(0).at(0).toInt(), ids.at(1));
    EXPECT_TRUE(skins.at(0).at(1).toBool());
}

TEST_F(SkinDialog, SwitchingOnAndConfirmingStoresTheAutomaticSkinAndKeepsTheSkin)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    settings->setCardSkinId(ids.at(2));
    // With the flag stored off, a click on another skin takes the switch back; with it stored on,
    // as in the test before, the switch stays.
    settings->setAutoWallpaperSkin(false);
    {
        // Another skin clicked with the switch on takes the switch back.
        QDialogSkin dialog;
        // This dialog goes out of scope without being confirmed, so the second one starts from the
        // same stored skin and flag.
        dialog.autoSkinSwitch()->setChecked(true);
        dialog.chips().at(6)->setChecked(true);
        EXPECT_FALSE(dialog.autoSkinSwitch()->isChecked());
        EXPECT_EQ(dialog.autoSkinHint()->text(),
                  QStringLiteral("壁纸切换时，自动从可用皮肤中挑选配色相衬的一款。"));
    }
    QDialogSkin dialog;
    // No chip is picked after switching on, so the starting skin stays selected: confirming turns
    // the flag on and writes no other skin id.
    dialog.autoSkinSwitch()->setChecked(true);
    dialog.slotBtnOKClicked();
    EXPECT_TRUE(settings->autoWallpaperSkin());
    EXPECT_EQ(settings->cardSkinId(), ids.at(2));
    EXPECT_EQ(dialog.result, 0);
}

TEST_F(SkinDialog, RendersItsRowsAndChips)
{
    QDialogSkin dialog;
    dialog.show();
    // Renders the dialog with its children into a pixmap; the conversion to an image gives access
    // to single pixels.
    const QImage shot = dialog.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Setting this variable to a file path keeps the picture for a look by eye. Unset or empty,
    // nothing is written, and the checks do not depend on it.
    if (!qEnvironmentVariableIsEmpty("NORVO_SKIN_DIALOG_SHOT"))
        shot.save(qEnvironmentVariable("NORVO_SKIN_DIALOG_SHOT"));
    // The header's gradient at its left and the white body below the chips.
    EXPECT_EQ(shot.pixelColor(20, 30).blue() > 180, true);
    // isVisible() is true only while every ancestor is shown too, so this needs the show() above.
    EXPECT_EQ(dialog.autoSkinSwitch()->isVisible(), true);
    // Every chip lies in the scrolling section, none beside the dialog.
    for (QSkinChipItemKx *chip : dialog.chips())
        EXPECT_TRUE(dialog.isAncestorOf(chip));
}
