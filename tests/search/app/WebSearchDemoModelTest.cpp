/*
 * Checks the rows that WebSearchDemoModel makes from a keyword and the sorting, check marks and
 * texts of SearchResultDemoModel. Signal spies are read together with the data, because a view
 * follows a model by its signals and not by polling it. The steps of a test build on each other,
 * so the signal counts are totals since the spy was made.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "search/app/WebSearchDemoModel.h"

TEST(WebSearchDemoModel, RowsFollowTheKeyword)
{
    WebSearchDemoModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.setKeyword(QStringLiteral("报告"));
    // Setting the same keyword again does nothing: the two calls give one rowsInserted, which
    // covers both rows.
    model.setKeyword(QStringLiteral("报告"));
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("百度搜索 · 报告"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("谷歌搜索 · 报告"));
    EXPECT_EQ(model.index(0, 1).data(Qt::UserRole).toString(), QStringLiteral("网络"));
    EXPECT_EQ(model.index(0, 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("百度搜索 · 报告\n通过浏览器打开百度并搜索关键字"));
    EXPECT_FALSE(qvariant_cast<QIcon>(model.index(1, 1).data(Qt::DecorationRole)).isNull());
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 0);
    EXPECT_TRUE(model.index(0, 4).data().toString().isEmpty());

    model.setKeyword(QStringLiteral("plan"));
    // Going from one keyword to another keeps the two rows and reports the new texts by a single
    // dataChanged, so no row is removed or inserted.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("谷歌搜索 · plan"));

    model.setKeyword(QString());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed.count(), 1);
}

TEST(WebSearchDemoModel, PagesAndTexts)
{
    // The outer spaces are trimmed. The inner one becomes %20, and & becomes %26, since a bare &
    // would start another query parameter.
    EXPECT_EQ(WebSearchDemoModel::searchPageUrl(0, QStringLiteral(" a b&c "), QStringLiteral("www.baidu.com"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.baidu.com/s?wd=a%20b%26c"));
    EXPECT_EQ(WebSearchDemoModel::searchPageUrl(1, QStringLiteral("报告"), QStringLiteral("www.google.com"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://www.google.com/search?q=%E6%8A%A5%E5%91%8A"));
    // There are pages for rows 0 and 1 only, and a keyword of blanks counts as none.
    EXPECT_FALSE(WebSearchDemoModel::searchPageUrl(2, QStringLiteral("x"), QStringLiteral("h")).isValid());
    EXPECT_FALSE(WebSearchDemoModel::searchPageUrl(0, QStringLiteral("  "), QStringLiteral("h")).isValid());

    // Sizes are cut, not rounded: 1572864 bytes are 1.5 MB and give "1 MB".
    const struct
    {
        quint64 bytes;
        const char *text;
    } sizes[] = {{1023, "1023 B"}, {1024, "1 KB"}, {1048575, "1023 KB"}, {1048576, "1 MB"}, {1572864, "1 MB"}};
    for (const auto &k : sizes) {
        SCOPED_TRACE(testing::Message() << "case " << &k - sizes);
        EXPECT_EQ(SearchResultDemoModel::sizeText(k.bytes), QString::fromUtf8(k.text));
    }
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(SearchResultDemoModel::timeText(now),
              QStringLiteral("今天 ") + now.toString(QStringLiteral("HH:mm")));
    // An older day shows no time of day and no leading zeros.
    EXPECT_EQ(SearchResultDemoModel::timeText(QDateTime(QDate(2001, 3, 7), QTime(9, 5))),
              QStringLiteral("2001/3/7"));
    EXPECT_TRUE(SearchResultDemoModel::timeText(QDateTime()).isEmpty());
}

namespace {

// Fills the rows directly and sends no rowsInserted, so rows are to be added before anything
// watches the model.
class RowsModel : public SearchResultDemoModel
{
public:
    void add(const QString &name, quint64 size)
    {
        Row row;
        row.name = name;
        row.size = size;
        m_rows.append(row);
    }
};

} // namespace

TEST(SearchResultDemoModel, SortsStablyAndChecks)
{
    RowsModel model;
    model.add(QStringLiteral("b"), 1);
    model.add(QStringLiteral("B"), 2);
    model.add(QStringLiteral("a"), 3);
    // Names compare without regard to case. Reversing an ascending result would put "B" before
    // "b".
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.rows()[0].size, 1u); // "b" and "B" are equal and keep their order
    EXPECT_EQ(model.rows()[1].size, 2u);
    EXPECT_EQ(model.rows()[2].name, QStringLiteral("a"));
    model.sort(3, Qt::DescendingOrder);
    EXPECT_EQ(model.rows()[0].size, 3u);

    QSignalSpy checks(&model, &SearchResultDemoModel::checkStateChanged);
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    // Only column 0 takes a check state.
    EXPECT_FALSE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    // Asking for more rows than the three present removes what there is.
    model.removeFirstRows(5);
    EXPECT_EQ(model.rowCount(), 0);
    // Setting the mark and removing the marked row make up the two signals.
    EXPECT_EQ(checks.count(), 2);
}
