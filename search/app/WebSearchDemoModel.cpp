/*
 * Builds the web-search rows for a keyword and the address each row leads to. A changed keyword
 * makes the rows again: an empty one clears them, two existing rows are overwritten in place, and
 * otherwise they are inserted anew. searchPageUrl() reads none of this state and works from its
 * arguments alone.
 */
#include "search/app/WebSearchDemoModel.h"

#include "widgets/QIconEngineLw.h"

namespace {

// Each logo is loaded once per process and shared.
const QIcon &engineIcon(int row)
{
    // Function statics are built on the first call, not at program start, when no application
    // object exists yet.
    static const QIcon baidu(new QIconEngineLw(QStringLiteral(":/Img/res/logo_baidu.svg")));
    static const QIcon google(new QIconEngineLw(QStringLiteral(":/Img/res/logo_google.svg")));
    return row == WebSearchDemoModel::RowBaidu ? baidu : google;
}

} // namespace

WebSearchDemoModel::WebSearchDemoModel(QObject *parent)
    : SearchResultDemoModel(parent)
{}

void WebSearchDemoModel::setKeyword(const QString &text)
{
    if (text == m_keyword)
        return;
    m_keyword = text;
    rebuildRows();
}

void WebSearchDemoModel::rebuildRows()
{
    if (m_keyword.isEmpty()) {
        removeFirstRows(m_rows.size());
        return;
    }
    QVector<Row> rows(2);
    rows[RowBaidu].name = tr("百度搜索 · %1").arg(m_keyword);
    rows[RowBaidu].path = tr("通过浏览器打开百度并搜索关键字");
    rows[RowGoogle].name = tr("谷歌搜索 · %1").arg(m_keyword);
    rows[RowGoogle].path = tr("通过浏览器打开谷歌并搜索关键字");
    for (int row : {int(RowBaidu), int(RowGoogle)}) {
        rows[row].icon = engineIcon(row);
        rows[row].badge = tr("网络");
    }
    // Overwriting avoids a remove and insert, so views keep their selection; the empty role list
    // means that all roles may have changed.
    if (m_rows.size() == 2) {
        m_rows = rows;
        Q_EMIT dataChanged(index(0, 0), index(1, 4), {});
        return;
    }
    removeFirstRows(m_rows.size());
    beginInsertRows(QModelIndex(), 0, 1);
    m_rows = rows;
    endInsertRows();
}

QUrl WebSearchDemoModel::searchPageUrl(int row, const QString &keyword, const QString &host)
{
    const QString text = keyword.trimmed();
    if (text.isEmpty() || host.isEmpty() || (row != RowBaidu && row != RowGoogle))
        return QUrl();
    // Encoded first so that '&', '#' or '+' in the keyword cannot split the query: "a&b" becomes
    // "a%26b".
    const QByteArray value = QUrl::toPercentEncoding(text);
    const QString query = row == RowBaidu ? QStringLiteral("wd=") : QStringLiteral("q=");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(row == RowBaidu ? QStringLiteral("/s") : QStringLiteral("/search"));
    url.setQuery(query + QString::fromLatin1(value), QUrl::StrictMode);
    return url;
}
