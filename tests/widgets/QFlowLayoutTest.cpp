/*
 * Checks a wrapping layout by exact pixel positions. Blocks with a fixed size hint go into a host
 * that is not shown, and setGeometry is called directly with the width to test, so no event loop
 * takes part. The layout also writes row and column into a property of the widgets it places,
 * which the tests read back. Taking a widget out through removeWidget or clear deletes it, so
 * guarded pointers watch for that.
 */
#include "widgets/layout/QFlowLayout.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A widget with a fixed size hint, so that the layout's arithmetic is exact.
class Block : public QWidget
{
public:
    Block(int w, int h, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_size(w, h)
    {}
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// The host owns both the layout and the blocks and frees them, so neither may be deleted by hand.
struct Panel
{
    QWidget host;
    QFlowLayout *layout;
    explicit Panel(const QMargins &margins = QMargins(), int spacing = 10)
        : layout(new QFlowLayout(margins, spacing, spacing))
    {
        host.setLayout(layout);
    }
    Block *add(int w, int h)
    {
        auto *b = new Block(w, h, &host);
        layout->addWidget(b);
        return b;
    }
    // The width alone decides where rows break.
    void layoutIn(int width) { layout->setGeometry(QRect(0, 0, width, 1000)); }
};

// The point holds the row in x and the column in y.
QPoint rowCol(QWidget *w)
{
    return w->property("row_col").toPoint();
}

} // namespace

TEST(QFlowLayout, WrapsIntoRowsAndTellsRowAndColumn)
{
    Panel panel(QMargins(5, 5, 5, 5));
    Block *a = panel.add(100, 30);
    Block *b = panel.add(100, 20);
    Block *c = panel.add(100, 40);
    // Content 5..224: a at 5, b at 115 (ends 214), c would end 324 -> wraps.
    panel.layoutIn(230);
    EXPECT_EQ(a->geometry(), QRect(5, 5, 100, 30));
    EXPECT_EQ(b->geometry(), QRect(115, 5, 100, 20));
    // The second row starts below the tallest block of the first: 5 + 30 + 10 = 45, although b is
    // only 20 high.
    EXPECT_EQ(c->geometry(), QRect(5, 45, 100, 40));
    EXPECT_EQ(rowCol(a), QPoint(0, 0));
    EXPECT_EQ(rowCol(b), QPoint(0, 1));
    EXPECT_EQ(rowCol(c), QPoint(1, 0));
    EXPECT_EQ(panel.layout->heightForWidth(230), 5 + 30 + 10 + 40 + 5);
}

TEST(QFlowLayout, WideWidgetsGetARowEachAndNeverWrapFirst)
{
    Panel panel;
    Block *a = panel.add(300, 10);
    Block *b = panel.add(300, 10);
    // Each block is wider than the 200 available. The first still stays in row 0, as wrapping it
    // would leave an empty row; the second starts at 10 + 10 = 20.
    panel.layoutIn(200);
    EXPECT_EQ(a->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(b->geometry().topLeft(), QPoint(0, 20));
    EXPECT_EQ(rowCol(b), QPoint(1, 0));
}

TEST(QFlowLayout, HiddenWidgetsTakeNoPlaceBeforeOrAfterARemoval)
{
    Panel panel;
    Block *a = panel.add(50, 10);
    Block *hidden = panel.add(50, 10);
    Block *c = panel.add(50, 10);
    Block *victim = panel.add(50, 10);
    hidden->hide();
    panel.layoutIn(400);
    // c follows a directly at 50 + 10 = 60; with the hidden block counted it would be at 120.
    EXPECT_EQ(c->geometry().x(), 60);

    QPointer<Block> gone(victim);
    panel.layout->removeWidget(victim);
    // Unlike QLayout's own removeWidget, this one deletes the widget at once, so victim must not
    // be used again.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(panel.layout->count(), 3);
    panel.layoutIn(400);
    EXPECT_EQ(a->geometry().x(), 0);
    EXPECT_EQ(c->geometry().x(), 60) << "a hidden widget started taking space after a removal";
    panel.layout->removeWidget(nullptr);
    EXPECT_EQ(panel.layout->count(), 3);
}

TEST(QFlowLayout, InsertWidgetPositions)
{
    struct Case
    {
        int index;
        int expectedPosition;
    };
    // An index outside the two existing items appends, so -1, 2 and 99 all end at position 2; 0
    // and 1 insert before an item.
    const Case cases[] = {{-1, 2}, {2, 2}, {99, 2}, {0, 0}, {1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index);
        Panel panel;
        panel.add(10, 10);
        panel.add(10, 10);
        auto *w = new Block(10, 10, &panel.host);
        panel.layout->insertWidget(w, c.index);
        ASSERT_EQ(panel.layout->count(), 3);
        EXPECT_EQ(panel.layout->itemAt(c.expectedPosition)->widget(), w) << "index " << c.index;
    }
}

TEST(QFlowLayout, MarginsFollowEmptinessAndItemAccess)
{
    const QMargins configured(7, 8, 9, 10);
    Panel panel(configured);
    EXPECT_EQ(panel.layout->minimumSize(), QSize(0, 0));
    // An empty layout gives up its margins, and the configured ones return once it has items and
    // is updated.
    panel.layout->updateMargins();
    EXPECT_EQ(panel.layout->contentsMargins(), QMargins());

    QPointer<Block> a = panel.add(40, 20);
    panel.add(30, 25);
    panel.layout->updateMargins();
    EXPECT_EQ(panel.layout->contentsMargins(), configured);
    // Width and height come from different blocks: 40 from the first, 25 from the second, plus
    // margins of 7 + 9 = 16 and 8 + 10 = 18.
    EXPECT_EQ(panel.layout->minimumSize(), QSize(40 + 16, 25 + 18));
    EXPECT_EQ(panel.layout->itemAt(2), nullptr);
    EXPECT_EQ(panel.layout->takeAt(-1), nullptr);

    panel.layout->clear();
    EXPECT_EQ(panel.layout->count(), 0);
    EXPECT_TRUE(a.isNull());
    // clear() drops the margins by itself, with no updateMargins call.
    EXPECT_EQ(panel.layout->contentsMargins(), QMargins());
}
