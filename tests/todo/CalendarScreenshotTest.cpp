// Renders the calendar as a person sees it: the card look on a dark card
// background with holidays from the local server and priority marks, the
// date selector, and the to-do preview. With NORVO_SCREENSHOT_DIR set the
// pictures are also written there as PNG files.

#include "tests/support/Screenshots.h"
#include "tests/todo/CalendarTestUtil.h"
#include "tests/todo/HolidayServerScope.h"
#include "todo/QLunarCalendar.h"
#include "todo/QPopupDateSelector.h"
#include "todo/QPopupTodoPreview.h"
#include "todo/data/ITodoSource.h"
#include "todo/data/QTodoData.h"
#include "widgets/QRoundWidget.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using testsupport::renderWidget;
using testsupport::saveScreenshot;

// An in-memory source that gives the same list for any date. It owns the records and deletes them
// in its destructor, so widgets showing them must not use them after the source is gone.
class OneDaySource : public ITodoSource
{
public:
    ~OneDaySource() override { qDeleteAll(todos); }
    QList<QTodoData *> todosOfDate(const QString &, bool) override { return todos; }
    // Returns a pointer to the stored record, not a copy, and null for an unknown id.
    QTodoData *findTodo(const QString &id) override
    {
        for (QTodoData *t : todos)
            if (t->id == id)
                return t;
        return nullptr;
    }
    // Reports success although nothing is stored.
    bool saveChanges() override { return true; }
    QList<QTodoData *> todos;
};

class CalendarScreenshot : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no calendar is built when the
    // local server did not start.
    void SetUp() override { ASSERT_TRUE(scope.start()); }
    HolidayServerScope scope;
};

} // namespace

TEST_F(CalendarScreenshot, CardMonthWithHolidaysAndMarks)
{
    QRoundWidget card(QColor(31, 48, 91, 240));
    card.setRadius(10, 10, 10, 10);
    card.setGradientColors(QColor(38, 58, 108), QColor(20, 30, 62));
    card.resize(460, 420);
    auto *layout = new QVBoxLayout(&card);
    layout->setContentsMargins(10, 8, 10, 10);
    auto *calendar = new QLunarCalendar(false, &card);
    layout->addWidget(calendar);
    // Connected before the date changes, so the log sees the requests that change starts. Requests
    // begun in the constructor are too early for it.
    RequestLog log(calendar);
    calendar->setSelectedDate(QDate(2025, 1, 21));
    QMap<QString, int> marks;
    marks.insert(todoDateText(QDate(2025, 1, 8)), 1);
    // The value is a set of bits, one per priority, so this day carries three marks.
    marks.insert(todoDateText(QDate(2025, 1, 15)), 1 | 2 | 4);
    marks.insert(todoDateText(QDate(2025, 1, 21)), 2);
    marks.insert(todoDateText(QDate(2025, 1, 24)), 4 | 1);
    calendar->setMarks(marks);
    QSet<int> years = log.set();
    const int y = QDate::currentDate().year();
    // Covers requests the log could have missed around the current year. Naming a year that was
    // never requested does no harm, since it is simply not in flight.
    years += QSet<int>{y - 1, y, y + 1};
    ASSERT_TRUE(settleHolidayRequests(*calendar, years));
    // Runs the event loop a little longer so that pending updates reach the cells before the
    // picture is taken.
    QTest::qWait(50);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const QImage image = renderWidget(&card);
    saveScreenshot(image, "calendar-card-2025-01.png");

    int badged = 0;
    for (QCalendarItem *item : calendar->items())
        badged += item->holiday() != nullptr;
    // 1 + 1 + 8 + 1 = 11. A working day with a record counts as well, because the loop only asks
    // whether a record is set.
    EXPECT_EQ(badged, 11); // 1 Jan, 26 Jan and 28 Jan..4 Feb, 8 Feb in the grid

    calendar->setSelectedDate(QDate(2024, 10, 8));
    ASSERT_TRUE(settleHolidayRequests(*calendar, {2024}));
    QTest::qWait(50);
    saveScreenshot(renderWidget(&card), "calendar-card-2024-10.png");
    // This date and 2099-12-31 below are the first and last days the lunar table covers.
    calendar->setSelectedDate(QDate(1901, 2, 19));
    saveScreenshot(renderWidget(&card), "calendar-card-1901-02.png");
    calendar->setSelectedDate(QDate(2099, 12, 31));
    saveScreenshot(renderWidget(&card), "calendar-card-2099-12.png");
    calendar->goToday();
    saveScreenshot(renderWidget(&card), "calendar-card-today.png");
    // The later jumps can have started more requests, so the log is read again before the card and
    // the server go away.
    years += log.set();
    EXPECT_TRUE(settleHolidayRequests(*calendar, years));
}

TEST_F(CalendarScreenshot, Popups)
{
    auto *selector = new QPopupDateSelector(QStringLiteral("id"));
    selector->calendar()->setSelectedDate(QDate(2025, 1, 21));
    RequestLog log(selector->calendar());
    selector->showAt(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(selector));
    QSet<int> years = log.set();
    const int y = QDate::currentDate().year();
    years += QSet<int>{y - 1, y, y + 1};
    ASSERT_TRUE(settleHolidayRequests(*selector->calendar(), years));
    QTest::qWait(50);
    QImage image(selector->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 205, 215));
    {
        QPainter p(&image);
        // DrawChildren alone leaves out the window background, so the grey fill shows where the
        // popup is translucent. The inner block ends the painter before the image is read.
        selector->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    saveScreenshot(image, "date-selector.png");
    // The white face is painted inside the shadow.
    EXPECT_EQ(QColor(image.pixel(30, 200)), QColor(Qt::white));
    selector->close();

    OneDaySource source;
    const char *texts[] = {"交季度报告", "给妈妈打电话\n问周末安排\n记得带伞", "整理书架", "续费宽带"};
    for (int i = 0; i < 4; ++i) {
        auto *t = new QTodoData;
        t->id = QStringLiteral("id%1").arg(i);
        t->content = QString::fromUtf8(texts[i]);
        // Gives priorities 0, 1, 2, 0, so one value occurs twice; only the third entry is done.
        t->priority = i % 3;
        t->done = i == 2;
        source.todos.append(t);
    }
    auto *preview = new QPopupTodoPreview(QStringLiteral("2025/01/21 周二"), nullptr, &source);
    preview->setTodos(source.todos);
    // 4 * 28 + 52 = 164. The second text has three lines yet takes one row, so line breaks must
    // not add height.
    EXPECT_EQ(preview->height(), 4 * 28 + 52);
    preview->showAt(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    QImage previewImage(preview->size(), QImage::Format_ARGB32_Premultiplied);
    previewImage.fill(QColor(200, 205, 215));
    {
        QPainter p(&previewImage);
        preview->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    saveScreenshot(previewImage, "todo-preview.png");
    preview->close();
}
