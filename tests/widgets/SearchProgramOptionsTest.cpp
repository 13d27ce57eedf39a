#include "widgets/QImageHelper.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/SvgTint.h"
#include "widgets/WidgetOptions.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <gtest/gtest.h>

namespace {

class SearchProgramOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { setWidgetOptions(searchProgramWidgetOptions()); }
    void TearDown() override { setWidgetOptions(WidgetOptions()); }
};

TEST_F(SearchProgramOptionsTest, TheSearchProgramsVariantsFollowItsOptions)
{
    QPushButtonKx button(QStringLiteral("搜索"), QPushButtonKx::StylePrimary);
    EXPECT_EQ(button.textPixelSize(), 12);

    QImageHelper helper;
    ASSERT_TRUE(helper.load(QStringLiteral(":/Img/res/logo.svg"), 4, 2));
    EXPECT_EQ(helper.rows(), 1);
    EXPECT_EQ(helper.frameWidth(), 48);

    QLineEditKx edit;
    EXPECT_EQ(edit.height(), 38);
    edit.setFieldHeight(48);
    EXPECT_EQ(edit.height(), 48);
    edit.resize(200, 30);
    EXPECT_EQ(edit.height(), 48);
    EXPECT_EQ(edit.font().pixelSize(), 12);
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::DefaultContextMenu);

    EXPECT_GT(svgSourceCache().maxCost(), 1 << 20); // no eviction

    FacileMenu menu;
    FacileMenuItem *row = menu.addTextAction(QStringLiteral("打开"));
    EXPECT_EQ(row->font().pixelSize(), 12);
    EXPECT_EQ(row->getHoverColor(), QColor(245, 247, 251));
}

TEST_F(SearchProgramOptionsTest, MainProgramDefaultsComeBack)
{
    setWidgetOptions(WidgetOptions());
    EXPECT_EQ(svgSourceCache().maxCost(), 1024);
    QPushButtonKx button(QStringLiteral("搜索"), QPushButtonKx::StylePrimary);
    EXPECT_EQ(button.textPixelSize(), 13);
}

} // namespace
