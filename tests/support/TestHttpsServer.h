#pragma once

// A real HTTPS server on 127.0.0.1 for the network tests: a fresh certificate
// authority and server certificate (TestCertificates), a free port, and the
// cpp-httplib server running on its own thread. Tests register handlers on
// server() before start(), point the client's CA bundle at caFile() and the
// host setting at baseUrl(), and keep TLS verification on.
//
// Every request that reaches a handler is also recorded (requests()).

#include "TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class SSLServer;
class Server;
} // namespace httplib

namespace testsupport {

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;                      // without the query
    QByteArray query;                     // the raw query text after "?"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class TestHttpsServer
{
public:
    TestHttpsServer();
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer &) = delete;
    TestHttpsServer &operator=(const TestHttpsServer &) = delete;

    // The server to register handlers on (before start()).
    httplib::Server &server();

    // Binds a free port on 127.0.0.1 and starts serving; false on failure.
    bool start();
    void stop();

    int port() const { return m_port; }
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;
    // The CA certificate file that verifies this server.
    QString caFile() const;
    const TestCertificates &certificates() const { return m_certs; }

    QList<RecordedRequest> requests() const;
    void clearRequests();

    // Registers routes that misbehave as a broken or hostile server would,
    // for the size and time limits of the clients (before start()):
    //   /misbehave/endless         a chunked body that never ends
    //   /misbehave/declared-huge   "Content-Length: 2147483648", then blocks
    //                              of data for as long as the client reads
    //   /misbehave/gzip-bomb       64 MiB of zeros, sent gzip-compressed
    //                              (about 64 KiB on the wire)
    //   /misbehave/stall-body      the headers and ten bytes, then silence
    //   /misbehave/stall-headers   no reply at all
    // Every one of them lets go when the server stops.
    void addMisbehavingRoutes();
    static constexpr qint64 kGzipBombBytes = 64 * 1024 * 1024;

private:
    QTemporaryDir m_dir;
    TestCertificates m_certs;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    QList<RecordedRequest> m_requests;
    std::map<const void *, std::size_t> m_open; // requests whose body is not recorded yet
    std::atomic<bool> m_stopping{false};
};

} // namespace testsupport
