/*
 * Tests a row of category chips: the text of their labels with counts, a height that follows the
 * font, the layout at different widths, and picking by mouse and keys. layoutChips() answers for
 * any given width, so the geometry is checked without painting, and the same rectangles tell the
 * mouse tests where to click. Picking a chip emits categoryClicked, while currentIndexChanged is
 * expected only when the index really changes.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "search/app/QCategoryFiltersKx.h"

namespace {

const QStringList kNames{QStringLiteral("全部"), QStringLiteral("文件夹"), QStringLiteral("音视频"),
                         QStringLiteral("图片"), QStringLiteral("文档"),   QStringLiteral("其他")};

// Lays the chips out at the bar's present width, so the point is valid only until the bar is
// resized or its labels change. The categories have to be set first.
QPoint chipCentre(const QCategoryFiltersKx &bar, int index)
{
    return bar.layoutChips(bar.width()).rects[index].center().toPoint();
}

} // namespace

TEST(QCategoryFiltersKx, ChipLabels)
{
    // A count of -1 shows no number. From 10000 on the count is cut, not rounded, to units of ten
    // thousand: 99999 gives 9.9 and not 10. One decimal is kept below 100000 and dropped when it
    // is zero, so 10500 (1.05) shows as 1 and 123456 as 12.
    const struct
    {
        int count;
        const char *label;
    } cases[] = {{-1, "全部"},           {0, "全部(0)"},         {9999, "全部(9999)"},
                 {10000, "全部(1万)"},   {12345, "全部(1.2万)"}, {10500, "全部(1万)"},
                 {99999, "全部(9.9万)"}, {100000, "全部(10万)"}, {123456, "全部(12万)"}};
    for (const auto &k : cases)
        EXPECT_EQ(QCategoryFiltersKx::chipLabel(QStringLiteral("全部"), k.count), QString::fromUtf8(k.label))
            << k.count;
}

TEST(QCategoryFiltersKx, HeightFollowsTheFont)
{
    QCategoryFiltersKx bar;
    EXPECT_EQ(bar.height(), QFontMetrics(bar.chipFont()).height() + 16);
    EXPECT_EQ(bar.sizeHint().width(), 0);
    QFont other(QStringLiteral("Noto Serif CJK SC"));
    other.setPointSize(20);
    // The bar follows a font change by itself; no layout or show is needed before the height is
    // read.
    bar.setFont(other);
    EXPECT_EQ(bar.height(), bar.chipBarHeight());
    EXPECT_EQ(bar.minimumSizeHint().height(), bar.chipBarHeight());
}

TEST(QCategoryFiltersKx, ChipsShrinkWhenNarrow)
{
    QCategoryFiltersKx bar;
    bar.setCategories(kNames);
    bar.setCategoryCount(0, 123456);
    // A width of 0 means no limit and yields the natural widths, the measure for the narrow cases
    // below.
    const QCategoryFiltersKx::ChipLayout natural = bar.layoutChips(0);
    EXPECT_EQ(natural.labels.first(), QStringLiteral("全部(12万)"));
    const int naturalWidth = natural.contentWidth;

    // Every chip gets the same share (at least 1 px) when even an ellipsis does not fit.
    const QCategoryFiltersKx::ChipLayout tiny = bar.layoutChips(30);
    for (const QRectF &r : tiny.rects)
        EXPECT_EQ(r.width(), 1.0);
    // Otherwise longer labels keep more, and the chips fill the width.
    const int width = naturalWidth * 2 / 3;
    const QCategoryFiltersKx::ChipLayout narrow = bar.layoutChips(width);
    EXPECT_GT(narrow.rects[0].width(), narrow.rects[3].width());
    // The last chip ends 2 px before the edge of the bar, give or take one pixel of rounding.
    EXPECT_NEAR(narrow.rects.last().right() - 2, width - 4, 1.0);
    for (int i = 1; i < narrow.rects.size(); ++i)
        EXPECT_EQ(narrow.rects[i].left(), narrow.rects[i - 1].right() + 4);
    EXPECT_TRUE(narrow.labels[0].endsWith(QStringLiteral("\u2026")));
    // Wide enough: natural widths, labels whole.
    EXPECT_EQ(bar.layoutChips(naturalWidth + 100).labels, natural.labels);
}

TEST(QCategoryFiltersKx, PicksOnlyEnabledChips)
{
    QCategoryFiltersKx bar;
    bar.resize(600, bar.height());
    bar.setCategories(kNames);
    bar.show();
    // The spies start after the names are set, so the counts below contain only what the test
    // itself causes.
    QSignalSpy current(&bar, &QCategoryFiltersKx::currentIndexChanged);
    QSignalSpy clicked(&bar, &QCategoryFiltersKx::categoryClicked);
    QSignalSpy changed(&bar, &QCategoryFiltersKx::categoriesChanged);

    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, chipCentre(bar, 3));
    EXPECT_EQ(bar.currentIndex(), 3);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    bar.setCategoriesEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    // Setting the same state again is silent, so the count of changes stays at 1.
    bar.setCategoriesEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bar.currentIndex(), 3); // kept while disabled
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, chipCentre(bar, 1));
    QTest::mouseMove(&bar, chipCentre(bar, 1));
    EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(clicked.count(), 1);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.currentIndex(), 3);

    for (int index : {-1, 9, 2})
        bar.setCurrentIndex(index); // out of range or disabled
    EXPECT_EQ(bar.currentIndex(), 3);
    EXPECT_EQ(current.count(), 1);

    // The same names again change nothing; a new list keeps a valid current chip.
    bar.setCategoriesEnabled(true);
    bar.setCategories(kNames);
    bar.setCategories(kNames);
    EXPECT_EQ(bar.currentIndex(), 3);
    // Only chips 0 and 1 remain, so the current index 3 no longer exists and falls back to 0.
    bar.setCategories(kNames.mid(0, 2));
    EXPECT_EQ(bar.currentIndex(), 0);
    bar.resetCurrentIndex();
    EXPECT_EQ(bar.currentIndex(), 0);
}

TEST(QCategoryFiltersKx, ArrowKeysWrapOverEnabledChips)
{
    QCategoryFiltersKx bar;
    bar.setCategories(kNames);
    // Starting on the last chip makes the first step to the right wrap to 0, and the step up wrap
    // back to 5.
    bar.setCurrentIndex(5);
    QSignalSpy current(&bar, &QCategoryFiltersKx::currentIndexChanged);
    QSignalSpy clicked(&bar, &QCategoryFiltersKx::categoryClicked);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_EQ(current.count(), 1);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().first().toInt(), 0);
    QTest::keyClick(&bar, Qt::Key_Up);
    EXPECT_EQ(bar.currentIndex(), 5);
    // Return confirms the current chip: it is reported as clicked without moving.
    QTest::keyClick(&bar, Qt::Key_Return);
    EXPECT_EQ(clicked.last().first().toInt(), 5);

    // Only the current chip enabled: a step confirms it and changes nothing.
    bar.setCategories({QStringLiteral("全部")});
    // Replacing the list moves the index from 5 to 0 as well, so the spies are emptied before the
    // key press.
    current.clear();
    clicked.clear();
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_TRUE(current.isEmpty());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 0);
}
