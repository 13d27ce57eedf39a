// Custom partitions on a card set of their own: the files a new partition
// gets, its place kept inside the work area, and an edit that reaches only
// the card of its own file.
#include "desktop/CustomPartitionEditor.h"

#include "tests/desktop/CardSetFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/views/QCardTitleBar.h"
#include "core/CardTypes.h"
#include "core/QFileData.h"
#include "core/SystemUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

// Creates one partition through CustomPartitionEditor with an unusable size and place, then checks
// its files, its card and an edit addressed by file path, with the fixture supplying the card set
// and window.
class CustomPartitionEditorTest : public testsupport::CardSetTest
{};

TEST_F(CustomPartitionEditorTest, ANewCustomPartitionIsWrittenInsideTheWorkAreaAndEditedThroughItsFile)
{
    const QString folder = m_dir.scratchPath() + QStringLiteral("/Work");
    ASSERT_TRUE(QDir().mkpath(folder));
    CustomPartitionEditor editor(*m_set, m_window.get());
    QCustomsData rules;
    rules.organizeDir = normalizeDirPath(folder);

    QDialogDesktopCard *card =
        editor.createFiles(rules, QStringLiteral("工作"), QSize(10, 10), QPoint(-500, -500));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cardType(), CardFilterCustom);
    EXPECT_EQ(m_set->cards(), QList<QDialogSkinBase *>{card});
    const QString ini = card->deskSettings().path();
    const QFileInfo info(ini);
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("desktop_custom_")));
    EXPECT_TRUE(QSettingManager::instance()->cardList().contains(ini));
    // Cutting four characters removes ".ini", so the item-order file sits beside the partition
    // file under the same base name.
    EXPECT_EQ(QDeskSettingManger(ini).jsonPath(), ini.left(ini.size() - 4) + QStringLiteral(".json"));
    const QRect work = workAreaRelativeToScreen();
    ASSERT_TRUE(work.isValid());
    // With a work area starting at (0, 0), the requested 10 x 10 at (-500, -500) is stored as 256
    // x 300 at (20, 20).
    EXPECT_EQ(storedGeometry(ini), QRect(work.topLeft() + QPoint(20, 20), QSize(256, 300)))
        << "raised to the smallest card, inside the work area";

    // The second argument is the card to leave out: with null the new card itself counts, and with
    // that card no other is left.
    EXPECT_TRUE(editor.hasOtherCardForDir(rules.organizeDir, nullptr));
    EXPECT_FALSE(editor.hasOtherCardForDir(rules.organizeDir, card));

    // No card has this path, so the edit is refused and the existing title stays.
    EXPECT_FALSE(editor.applyEdit(ini + QStringLiteral(".other"), rules, QStringLiteral("别的")));
    EXPECT_EQ(QDeskSettingManger(ini).title(), QStringLiteral("工作"));
    ASSERT_TRUE(editor.applyEdit(ini, rules, QStringLiteral("项目")));
    EXPECT_EQ(QDeskSettingManger(ini).title(), QStringLiteral("项目"));
    EXPECT_EQ(card->titleBar()->titleLabel()->text(), QStringLiteral("项目"));
}

} // namespace
