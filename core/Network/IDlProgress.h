#pragma once

// Receives the progress of a download (HttpDownloader) on the downloading
// worker thread. Implementations forward it to the GUI thread with queued
// signals. All values are bytes as libcurl reports them; the totals are 0
// while unknown.
class IDlProgress
{
public:
    virtual ~IDlProgress() = default;
    // 0 continues the transfer; any other value aborts it.
    virtual int onDownloadProgress(double dlTotal, double dlNow, double ulTotal, double ulNow) = 0;
};
