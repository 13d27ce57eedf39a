// Renders the result views offscreen as the search program shows them:
// detailed and compact rows with highlighted matches, the header with its
// sort arrow, the category chips with counts and the view switch. With
// NORVO_SCREENSHOT_DIR set, the pictures are saved there for a look.

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ResultTestCatalogue.h"
#include "search/app/QCategoryFiltersKx.h"
#include "search/app/QTableViewKx.h"
#include "search/app/QTextSwitchKx.h"
#include "search/app/SearchResultModel.h"
#include "search/app/TableViewKxHeaderView.h"
#include "search/app/WebSearchDemoModel.h"
#include "widgets/app/ApplicationStyle.h"

using resulttest::ResultCatalogue;
using resulttest::waitFor;

namespace {

// The search program's style and font for the time of a test.
class ProgramLook
{
public:
    // The initialiser list reads the old sheet and font before the body replaces them.
    ProgramLook()
        : m_sheet(qApp->styleSheet())
        , m_font(QApplication::font())
    {
        appstyle::applyApplicationStyle(*qApp, appstyle::searchStyleSheetResource(), 12, false);
    }
    ~ProgramLook()
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setFont(m_font);
    }

private:
    QString m_sheet;
    QFont m_font;
};

// Does nothing while the variable is unset or empty. The folder must exist already, since
// QImage::save does not create it.
void save(const QImage &image, const char *name)
{
    const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Counts pixels whose red, green and blue each differ by less than `tolerance`. With 24 a
// difference of 23 still counts: for (74, 108, 247), the pixel (97, 131, 224) is in and (98, 131,
// 224) is out. The area is in image pixels, which equal widget coordinates only at a device pixel
// ratio of 1.
int countColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 24)
{
    int n = 0;
    // Clips the area to the picture, so pixelColor is never asked for a point outside; an area
    // wholly outside gives 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance
                && std::abs(c.blue() - colour.blue()) < tolerance)
                ++n;
        }
    }
    return n;
}

// Puts six ids into the list: the "reports" folder first, then five files. The "2024" folder
// between them is in the catalogue but not among the results.
void fillResults(ResultCatalogue &c, std::vector<std::uint32_t> &ids)
{
    std::uint32_t record = 0;
    const std::uint32_t reports = c.addFolder(c.root(), "reports", true, &record);
    ids.push_back(record);
    const std::uint32_t year = c.addFolder(reports, "2024", true);
    const struct
    {
        const char *name;
        // The sizes are deliberately out of order, so sorting by size has to move rows; 1023 lies
        // just below one KiB and 1536 is one and a half.
        std::uint64_t size;
    } files[] = {{"Quarterly Report Q3.pdf", 2411724},
                 {"report-final.docx", 48213},
                 {"年度报告 report.xlsx", 1536},
                 {"reporting_tool.exe", 734003200},
                 {"old report backup.zip", 1023}};
    std::uint32_t time = 1714000000;
    for (const auto &f : files) {
        ids.push_back(c.addFile(year, f.name, f.size, time));
        time += 86400 * 3;
    }
    c.finish();
}

} // namespace

TEST(ResultViewsScreenshot, DetailAndCompactRowsHeaderAndChips)
{
    // Declared first and so destroyed last: the widgets are gone before the old style returns. In
    // the same way the catalogue outlives the model, and the model outlives the views that use it.
    ProgramLook look;
    ResultCatalogue c;
    std::vector<std::uint32_t> ids;
    fillResults(c, ids);
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList(ids));

    // Detail: check column, highlighted name and path matches, sorted by size descending.
    QTableViewKx detail;
    detail.setCheckColumnVisible(true);
    detail.setModel(&model);
    // Room for the 28 pixel header and all six rows of 54, so no result is scrolled out of the
    // picture.
    detail.resize(900, 28 + 8 + 54 * 6);
    detail.setHighlightQuery(QStringLiteral("report"));
    detail.show();
    detail.kxHeader()->sectionClicked(3);
    // The second click on the same section reverses the order, which is why descending is expected
    // below.
    detail.kxHeader()->sectionClicked(3);
    // The check mark and the active row are set by row number, so the order has to be final first.
    ASSERT_TRUE(waitFor([&] { return !model.isSortInProgress(); }));
    model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
    detail.setActiveRow(2);
    QCoreApplication::processEvents();
    QThread::msleep(300); // icons come from the worker thread
    // Gives the event loop up to 20 rounds of at most 10 ms, so that finished icons are delivered
    // and the rows repainted before the grab.
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage detailImage = detail.grab().toImage();
    save(detailImage, "result_detail.png");
    EXPECT_EQ(detail.sortColumn(), 3);
    EXPECT_EQ(detail.sortOrder(), Qt::DescendingOrder);
    // Bold accent matches below the header, the accent arrow inside it.
    EXPECT_GT(countColour(detailImage, QRect(0, 28, 900, 330), QColor(74, 108, 247)), 40);
    // The strip searched is only 28 high, so coloured matches in the rows cannot make up for a
    // missing arrow.
    const int sizeLeft = detail.kxHeader()->sectionViewportPosition(3) + 8;
    EXPECT_GT(
        countColour(detailImage, QRect(sizeLeft, 0, detail.kxHeader()->sectionSize(3), 28), QColor(74, 108, 247)),
        6);

    // Compact: web rows with badges above the local rows.
    WebSearchDemoModel web;
    web.setKeyword(QStringLiteral("report"));
    QWidget compactPage;
    compactPage.setStyleSheet(QStringLiteral("background: white;"));
    auto *layout = new QVBoxLayout(&compactPage);
    // With no margins or spacing the two tables share the page's full height of 104 + 8 + 48 * 6 =
    // 400.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *webTable = new QTableViewKx(&compactPage);
    webTable->setViewMode(QTableViewKx::ViewCompact);
    webTable->setEmbedded(true);
    webTable->setModel(&web);
    webTable->setHighlightQuery(QStringLiteral("report"));
    auto *localTable = new QTableViewKx(&compactPage);
    localTable->setViewMode(QTableViewKx::ViewCompact);
    localTable->setModel(&model);
    localTable->setHighlightQuery(QStringLiteral("report"));
    layout->addWidget(webTable);
    layout->addWidget(localTable);
    compactPage.resize(520, 104 + 8 + 48 * 6);
    compactPage.show();
    // Pins the web table to its content height, so the layout leaves the local table 400 - 104 =
    // 296 pixels, enough for six rows of 48.
    webTable->setFixedHeight(webTable->contentHeight());
    ASSERT_TRUE(waitFor([&] { return !model.isSortInProgress(); }));
    QCoreApplication::processEvents();
    localTable->setActiveRow(1);
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(200);
    QCoreApplication::processEvents();
    const QImage compactImage = compactPage.grab().toImage();
    save(compactImage, "result_compact.png");
    EXPECT_EQ(webTable->contentHeight(), 104);
    // The tolerance has to be small here: white differs from this pale colour by only 17, 13 and
    // 8, so the default of 24 would count the whole white background.
    EXPECT_GT(countColour(compactImage, compactImage.rect(), QColor(238, 242, 255), 3),
              200); // badges and the active row

    // Chips with counts and the view switch.
    QWidget bar;
    bar.setStyleSheet(QStringLiteral("background: white;"));
    auto *row = new QHBoxLayout(&bar);
    auto *chips = new QCategoryFiltersKx(&bar);
    chips->setCategories({QStringLiteral("全部"), QStringLiteral("文件夹"), QStringLiteral("音视频"),
                          QStringLiteral("图片"), QStringLiteral("文档"), QStringLiteral("其他")});
    // In the order of the categories above, from a single zero to six digits, so the chips have
    // quite different texts to fit.
    const int counts[] = {123456, 10500, 99999, 0, 9999, 42};
    for (int i = 0; i < 6; ++i)
        chips->setCategoryCount(i, counts[i]);
    chips->setCurrentIndex(4);
    auto *viewSwitch = new QTextSwitchKx(&bar);
    viewSwitch->setCurrentIndex(1);
    // Only the chips get a stretch factor, so they take the width the switch leaves over and feel
    // the squeeze when the bar narrows.
    row->addWidget(chips, 1);
    row->addWidget(viewSwitch);
    bar.resize(640, 48);
    bar.show();
    QCoreApplication::processEvents();
    const QImage barImage = bar.grab().toImage();
    save(barImage, "result_chips.png");
    EXPECT_GT(countColour(barImage, barImage.rect(), QColor(74, 108, 247)), 20);

    // The same bar squeezed: chips shrink and elide, nothing overlaps.
    bar.resize(470, 48);
    QCoreApplication::processEvents();
    save(bar.grab().toImage(), "result_chips_narrow.png");
    // Overlap is checked on the computed rectangles at the chips' present width, not on the
    // picture; each chip is compared with its left neighbour.
    const QCategoryFiltersKx::ChipLayout squeezed = chips->layoutChips(chips->width());
    for (int i = 1; i < squeezed.rects.size(); ++i)
        EXPECT_LE(squeezed.rects[i - 1].right(), squeezed.rects[i].left());
}
