#pragma once

// The web-search rows of the flat result list: for a keyword, one row that
// searches it with Baidu and one with Google. Activating a row opens the
// engine's results page in the browser (the quick-search view does that,
// with the page address of searchPageUrl()).

#include <QUrl>

#include "search/app/SearchResultDemoModel.h"

class WebSearchDemoModel : public SearchResultDemoModel
{
    Q_OBJECT

public:
    enum WebRow { RowBaidu = 0, RowGoogle = 1 };

    explicit WebSearchDemoModel(QObject *parent = nullptr);

    QString keyword() const { return m_keyword; }
    // Nothing for the same text; otherwise the rows are made again.
    void setKeyword(const QString &text);
    void rebuildRows();

    // The results page of a row's engine for the (trimmed, UTF-8
    // percent-encoded) keyword on `host`: Baidu "/s?wd=", Google "/search?q=".
    // Invalid for another row or an empty keyword.
    static QUrl searchPageUrl(int row, const QString &keyword, const QString &host);

private:
    QString m_keyword;
};
