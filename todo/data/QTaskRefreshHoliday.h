#pragma once

// Fetches the public-holiday days of one year for a month calendar.
//
// The dataset publishes one JSON file per year at the holiday base URL
// setting (QStaticManager::holidayBaseUrl) followed by "<year>.json"; the
// reply format is in HolidayReply.h. A good reply is also kept as
// <install>/cache/holiday/<year>.json: the task answers from that copy
// without asking the network when it is younger than a week, or at any age
// for a year that has passed, and falls back to an older copy when the
// download fails.
//
// Created without a parent on the GUI thread and started with the inherited
// priority; run() touches nothing but its own locals. sigResult is emitted
// from the task's thread at most once, only with at least one record; the
// receiver owns the records from then on. delivered() says, once the thread
// has finished, whether it was emitted.

#include "todo/data/QHolidayData.h"

#include <QThread>

class QTaskRefreshHoliday : public QThread
{
    Q_OBJECT

public:
    explicit QTaskRefreshHoliday(int nYear);

    int year() const { return m_year; }
    bool delivered() const { return m_delivered; }

    // <install>/cache/holiday/<year>.json
    static QString cacheFilePath(int nYear);
    // How long a kept copy of the current or a coming year is used as it is.
    static constexpr qint64 kCacheFreshSeconds = 7 * 24 * 3600;

signals:
    void sigResult(int nYear, QList<QHolidayData *> lsData);

protected:
    void run() override;

private:
    bool deliver(const QByteArray &body);

    const int m_year;
    bool m_delivered = false;
};
