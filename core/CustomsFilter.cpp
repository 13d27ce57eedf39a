/*
 * Turns a partition's stored rules into a CustomsFilter and tests files against it.
 * matchesCustomsFilter runs its rejecting tests one after another and leaves the final word to
 * matchesCustomsKeywords, which also works alone on a bare name. Nothing is kept between calls.
 */
#include "core/CustomsFilter.h"

#include <QDateTime>
#include <QFileInfo>

CustomsFilter makeCustomsFilter(const QCustomsData &rules)
{
    CustomsFilter filter;
    filter.organizeDir = rules.organizeDir;
    filter.extFilterActive = rules.typeId != CustomTypeAll && !rules.exts.isEmpty();
    filter.exts = rules.exts;
    filter.keywords = rules.keywords;
    filter.hideTemp = rules.hideTemp;
    filter.recentOnly = rules.recentOnly;
    filter.recentDays = rules.recentDays;
    return filter;
}

bool matchesCustomsFilter(const QFileInfo &file, const CustomsFilter &filter)
{
    const QString name = file.fileName();
    const QString ext = QLatin1Char('.') + file.suffix().toLower();
    if (filter.hideTemp) {
        if (ext == QLatin1String(".tmp") || ext == QLatin1String(".log") || ext == QLatin1String(".cache")
            || name.startsWith(QLatin1String("~$")))
            return false;
    }
    // The limit is the current moment moved back, not midnight: at 15:00 with recentDays 30, a
    // file changed at 14:00 thirty days ago is rejected.
    if (filter.recentOnly && file.lastModified() < QDateTime::currentDateTime().addDays(-filter.recentDays))
        return false;
    if (filter.extFilterActive && !filter.exts.isEmpty() && !filter.exts.contains(ext, Qt::CaseInsensitive))
        return false;
    return matchesCustomsKeywords(name, filter.keywords);
}

bool matchesCustomsKeywords(const QString &name, const QStringList &keywords)
{
    if (keywords.isEmpty())
        return true;
    for (const QString &keyword : keywords) {
        if (!keyword.isEmpty() && name.contains(keyword, Qt::CaseInsensitive))
            return true;
    }
    // Also reached when the list holds only empty keywords, so such a list rejects each name while
    // an empty list accepts it.
    return false;
}
