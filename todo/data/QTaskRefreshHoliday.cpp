/*
 * Answers a request for one year's holidays from the kept copy if it is fresh, else from the
 * network, else from the kept copy whatever its age. Each candidate body goes through deliver(),
 * and the first one that parses ends the search.
 */
#include "todo/data/QTaskRefreshHoliday.h"

#include "core/Network/HttpClient.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "core/SystemUtils.h"
#include "todo/data/HolidayReply.h"
#include "todo/data/TodoLogging.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr long kTimeoutSeconds = 10;
constexpr int kLoggedBytes = 4096;

} // namespace

QTaskRefreshHoliday::QTaskRefreshHoliday(int nYear)
    : m_year(nYear)
{}

QString QTaskRefreshHoliday::cacheFilePath(int nYear)
{
    return QSettingManager::appSubDir(3) + QStringLiteral("holiday/%1.json").arg(nYear);
}

// A false return leaves m_delivered unset and emits nothing, so run() can go on to the next
// source.
bool QTaskRefreshHoliday::deliver(const QByteArray &body)
{
    QList<QHolidayData *> records;
    if (!holidayreply::parse(body, m_year, &records))
        return false;
    m_delivered = true;
    emit sigResult(m_year, records);
    return true;
}

void QTaskRefreshHoliday::run()
{
    const QString cachePath = cacheFilePath(m_year);
    QByteArray kept;
    bool keptIsFresh = false;
    {
        QFile file(cachePath);
        // A missing file has size 0 and passes the size test, then fails to open, which leaves
        // kept empty.
        if (file.size() <= holidayreply::kMaxReplyBytes && file.open(QIODevice::ReadOnly)) {
            kept = file.readAll();
            const qint64 age = QFileInfo(file).lastModified().secsTo(QDateTime::currentDateTime());
            // A file time in the future gives a negative age and counts as stale. The limit is
            // 604800 seconds, so a copy exactly a week old is fetched again.
            keptIsFresh = m_year < QDate::currentDate().year() || (age >= 0 && age < kCacheFreshSeconds);
        }
    }
    if (keptIsFresh && deliver(kept))
        return;

    HttpClient client;
    client.addHeader("Content-Type:text/plain");
    client.connectTimeout = kTimeoutSeconds;
    client.totalTimeout = kTimeoutSeconds;
    client.maxReplyBytes = holidayreply::kMaxReplyBytes;
    const QString url = QStaticManager::instance()->holidayBaseUrl() + QStringLiteral("%1.json").arg(m_year);
    if (client.getTls(url)) {
        qCDebug(lcTodo).noquote() << "QTaskRefreshHoliday::" << QString::fromUtf8(client.body.left(kLoggedBytes));
        // The copy on disk is replaced after the new body has parsed, so a bad reply cannot
        // displace a usable one.
        if (deliver(client.body)) {
            if (!makeDirectories(cachePath) || !writeFile(cachePath, client.body))
                qCWarning(lcTodo) << "QTaskRefreshHoliday: could not keep" << cachePath;
            return;
        }
    } else {
        qCDebug(lcTodo) << "QTaskRefreshHoliday: request for" << m_year << "failed, status" << client.responseCode
                        << "result" << int(client.lastResult);
    }
    if (!kept.isEmpty())
        deliver(kept);
}
