#pragma once

// One update check and, when it finds an update, its download; a thread of
// its own, made by QUpdateManager::startCheck for every check, deleting
// itself when its thread ends.
//
// The check asks the API host (requestUpdateCheck), fetches the update
// description named by the reply, saves it unchanged as
// <install>/cache/update_temp/updateconfig.xml, brings the updater program
// to the MD5 the description names, and selects the files of the release
// that differ from the installed ones (limited to the application
// manifest). Those are downloaded into <install>/cache/update_temp/, each
// checked against its MD5, three attempts per file.
//
// Names from the description are outside input: an absolute name, one with
// a ".." component or one that leads outside the install folder is skipped.
// `file` elements with an `unzip` list describe archives whose items the
// updater does not unpack; such an archive is never offered (a differing
// item is logged), since installing it could never make the items match.
//
// Only one task downloads into cache/update_temp/ at a time: a second waits
// for the first to end (or for its own stop).

#include "account/IUpdateBridge.h"
#include "account/UpdateTypes.h"
#include "core/Network/IDlProgress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>
#include <pugixml.hpp>

class HttpDownloader;

class QTaskUpdate : public QThread, public IUpdateBridge, public IDlProgress
{
    Q_OBJECT

public:
    // One file to download.
    struct UpdateFileEntry
    {
        QString url;
        QString md5;        // the description's hex text
        QString name;       // the description's relative path
        QString targetPath; // <install>/cache/update_temp/<name>
        qint64 size = 0;
    };

    // Results of downloadFiles.
    static constexpr int DownloadOk = 0;
    static constexpr int DownloadFailed = -101;
    static constexpr int DownloadStopped = -102;

    QTaskUpdate();
    ~QTaskUpdate() override;

    // Splits one release note: TITLE [SUBTITLE] on the first line (title and
    // subtitle empty without "["), the other non-empty lines not starting
    // with "说明" as changes. False when the text holds no line.
    static bool parseReleaseNote(const QString &text, QString *title, QString *subtitle, QStringList *changes);

    // The steps of run(), public for tests. The description must be loaded
    // (loadDescription) before refreshUpdater and parseUpdateConfig.
    bool loadDescription(const QByteArray &text);
    bool refreshUpdater();
    int parseUpdateConfig();
    int downloadFiles();

    const QVector<UpdateFileEntry> &entries() const { return m_entries; }
    qint64 totalBytes() const { return m_totalBytes; }
    const QList<UpdateRecord> &history() const { return m_history; }
    // Stops the download: the running transfer at its next block, the file
    // loop before the next file or attempt. Any thread.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    void reportProgress(const QUpdateProgressInfo &info) override;
    int onDownloadProgress(double dlTotal, double dlNow, double ulTotal, double ulNow) override;

Q_SIGNALS:
    void sigShowProgress(QUpdateProgressInfo info);
    void sigDownloadFinished(int ret);

public Q_SLOTS:
    void slotExit();

protected:
    void run() override;

private:
    void report();
    bool entryNeeded(const pugi::xml_node &file, const QString &name) const;

    std::atomic<bool> m_stop{false};
    pugi::xml_document m_document;
    pugi::xml_node m_config;
    QVector<UpdateFileEntry> m_entries;
    qint64 m_totalBytes = 0;
    UpdateRecord m_newRecord;
    QList<UpdateRecord> m_history;

    qint64 m_bytesDone = 0;
    qint64 m_fileSample = 0;
    quint32 m_lastReport = 0;
    quint32 m_lastSample = 0;
    QList<float> m_speedSamples;
    QString m_fileName;
    int m_fileIndex = 0;
    std::unique_ptr<HttpDownloader> m_downloader;
};
