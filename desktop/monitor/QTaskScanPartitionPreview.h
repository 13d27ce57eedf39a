#pragma once

// One count for the new-partition dialog: how many files and folders a
// custom partition with the rules being edited would show. Direct entries
// only, hidden ones not seen; folders count when their name matches the
// keywords, files (and shortcuts) when matchesCustomsFilter holds. The
// result comes 500 ms after the walk, so that rapid edits in the dialog,
// which abandon earlier counts, do not flash intermediate numbers.
//
// The dialog sets the request, connects sigScanFinished and finished ->
// deleteLater, and starts the thread. To abandon a count it disconnects and
// calls cancel(); the thread then ends without a result and deletes itself.

#include "core/CustomsFilter.h"

#include <QThread>

#include <atomic>

class QTaskScanPartitionPreview : public QThread
{
    Q_OBJECT

public:
    explicit QTaskScanPartitionPreview(QObject *parent = nullptr);

    void setRequest(qulonglong reqId, const CustomsFilter &filter);
    qulonglong reqId() const { return m_reqId; }
    // May be called from any thread.
    void cancel() { m_cancelled.store(1, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire) != 0; }

    static constexpr int ReportDelayMs = 500;

signals:
    // truncated is always false: the count has no upper limit.
    void sigScanFinished(qulonglong reqId, int fileCount, int folderCount, bool truncated);

protected:
    void run() override;

private:
    qulonglong m_reqId = 0;
    CustomsFilter m_filter;
    std::atomic<int> m_cancelled{0};
};
