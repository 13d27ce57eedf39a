/*
 * Answers the three requests of an update check from values the test sets, and points the
 * application at itself as soon as it runs. Handlers work on the server's threads while the test
 * changes those values, so both sides take the same mutex. A test constructs the object, checks
 * isValid() and then fills in its files and replies, which may change between checks.
 */
#pragma once

// The local API host of the update tests, in a throw-away install folder:
//   /client/update      `checkStatus` / `checkBody` (by default code 0 naming /desc.xml)
//   /desc.xml           `description`
//   /files/<name>       the files added with serve(): the first `wrongServes`
//                       answers carry other bytes; `slow` sends 1 KiB every 50 ms
// and counts the requests per file.

#include "tests/support/ServerScope.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QMutex>
#include <QString>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

// Tests fill this by position, as in {good, 2} or {big, 0, true}, so the order of the fields is
// part of its use.
struct UpdateServedFile
{
    QByteArray content;
    int wrongServes = 0;
    bool slow = false;
};

class UpdateServer
{
public:
    UpdateServer()
    {
        httplib::Server &s = m_server.server();
        s.Get("/client/update", [this](const httplib::Request &, httplib::Response &res) {
            QMutexLocker locker(&m_mutex);
            res.status = checkStatus;
            // A null body means the default reply. An empty but non-null one is sent as it is, so
            // a test can also answer with nothing.
            const QByteArray body = checkBody.isNull() ? defaultCheckBody(0) : checkBody;
            res.set_content(body.toStdString(), "application/json");
        });
        s.Get("/desc.xml", [this](const httplib::Request &, httplib::Response &res) {
            QMutexLocker locker(&m_mutex);
            res.set_content(description.toStdString(), "text/xml");
        });
        s.Get(R"(/files/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            const QByteArray name = QByteArray::fromStdString(req.matches[1]);
            QMutexLocker locker(&m_mutex);
            // An unknown name is answered before the counter is touched, so requestsOf() stays 0
            // for it.
            if (!m_files.contains(name)) {
                res.status = 404;
                return;
            }
            UpdateServedFile &file = m_files[name];
            // Counts from 0 and goes up as the request arrives. With wrongServes = 2, requests 0
            // and 1 get wrong bytes and request 2 the content. A transfer cut off later still
            // counts.
            const int serve = m_requests[name]++;
            const QByteArray content = serve < file.wrongServes ? QByteArray("wrong bytes") : file.content;
            if (!file.slow) {
                res.set_content(content.toStdString(), "application/octet-stream");
                return;
            }
            // The provider runs after this handler has returned and released the mutex. It
            // therefore holds its own copy of the content, and a slow file does not hold up other
            // requests.
            res.set_content_provider(size_t(content.size()), "application/octet-stream",
                                     [this, content](size_t offset, size_t, httplib::DataSink &sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         if (m_stopSlow)
                                             return false;
                                         // The last piece may be shorter: 2500 bytes go out as
                                         // 1024, 1024 and 452.
                                         const size_t n = std::min<size_t>(1024, size_t(content.size()) - offset);
                                         sink.write(content.constData() + offset, n);
                                         return true;
                                     });
        });
        m_started = m_server.start();
        if (m_started)
            m_scope.pointAt(m_server);
    }
    ~UpdateServer()
    {
        // Set before stop(), so a slow transfer gives up at its next piece and does not keep the
        // shutdown waiting for the rest.
        m_stopSlow = true;
        m_server.stop();
    }

    bool isValid() const { return m_started; }
    testsupport::TempInstallDir &dir() { return m_scope.dir; }
    QString url(const QString &path) const { return m_server.baseUrl() + path; }
    QByteArray defaultCheckBody(int must) const
    {
        return "{\"code\":0,\"data\":{\"xml\":\"" + url(QStringLiteral("/desc.xml")).toUtf8()
               + "\",\"must\":" + QByteArray::number(must) + "}}";
    }

    void serve(const QByteArray &name, const UpdateServedFile &file)
    {
        QMutexLocker locker(&m_mutex);
        // The request count of the name is kept. Serving it again does not restart wrongServes,
        // which is compared with the total so far.
        m_files[name] = file;
    }
    int requestsOf(const QByteArray &name) const
    {
        QMutexLocker locker(&m_mutex);
        return m_requests.value(name);
    }
    void setDescription(const QByteArray &xml)
    {
        QMutexLocker locker(&m_mutex);
        description = xml;
    }
    void setCheck(int status, const QByteArray &body)
    {
        QMutexLocker locker(&m_mutex);
        checkStatus = status;
        checkBody = body;
    }
    void stopSlowTransfers() { m_stopSlow = true; }

    static QByteArray md5(const QByteArray &bytes)
    {
        // Lower-case hex; tests that want the other case convert it themselves.
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    }

private:
    // Declared before the server and so destroyed after it: the folder and settings outlast the
    // host. The mutex and the maps below go first, which is why the destructor stops the server
    // itself.
    ServerScope m_scope;
    testsupport::TestHttpsServer m_server;
    bool m_started = false;
    mutable QMutex m_mutex;
    int checkStatus = 200;
    QByteArray checkBody;
    QByteArray description;
    QMap<QByteArray, UpdateServedFile> m_files;
    QMap<QByteArray, int> m_requests;
    // Read between pieces without the mutex, hence atomic.
    std::atomic<bool> m_stopSlow{false};
};
