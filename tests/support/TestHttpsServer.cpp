/*
 * Runs a local HTTPS server on a thread of its own and records the requests it gets. The
 * constructor prepares the certificates and two recording hooks, start() binds a free port and
 * listens, and stop() ends the server and joins the thread. The hooks run on the server's threads,
 * so the request list and the map of open requests are used under m_mutex. The misbehaving routes
 * watch m_stopping, so that stop() can return while one is stalling.
 */
#include "TestHttpsServer.h"

#include <QDir>

#include <chrono>
#include <httplib.h>
#include <zlib.h>

namespace testsupport {

TestHttpsServer::TestHttpsServer()
{
    if (!m_dir.isValid() || !TestCertificates::generate(&m_certs) || !m_certs.writeTo(m_dir.path()))
        return;
    const QDir dir(m_dir.path());
    m_server = std::make_unique<httplib::SSLServer>(
        QFile::encodeName(dir.filePath(QStringLiteral("server.pem"))).constData(),
        QFile::encodeName(dir.filePath(QStringLiteral("server.key"))).constData());
    m_server->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        RecordedRequest r;
        r.method = QByteArray::fromStdString(req.method);
        r.path = QByteArray::fromStdString(req.path);
        // The query is cut from the raw target: "/a?x=1" gives "x=1".
        const auto q = req.target.find('?');
        if (q != std::string::npos)
            r.query = QByteArray::fromStdString(req.target.substr(q + 1));
        for (const auto &h : req.headers)
            r.headers.insert(QByteArray::fromStdString(h.first).toLower(), QByteArray::fromStdString(h.second));
        std::lock_guard<std::mutex> lock(m_mutex);
        // The size before the append is the new entry's index: with three requests recorded, 3 is
        // noted and the entry lands there.
        m_open[&req] = m_requests.size();
        m_requests.append(r);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The body is read after the routing began; it is recorded once the
    // handler has run.
    m_server->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(&req);
        // clearRequests() may have run while this request was being handled; its body then has no
        // entry to go to.
        if (it == m_open.end())
            return;
        if (it->second < m_requests.size())
            m_requests[int(it->second)].body = QByteArray::fromStdString(req.body);
        m_open.erase(it);
    });
}

TestHttpsServer::~TestHttpsServer()
{
    stop();
}

httplib::Server &TestHttpsServer::server()
{
    return *m_server;
}

bool TestHttpsServer::start()
{
    if (!m_server || !m_server->is_valid())
        return false;
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits at most 500 times 2 ms, about a second, for the thread to start accepting, so that
    // callers can connect on return.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_server->is_running();
}

void TestHttpsServer::stop()
{
    // Set before the join, which would otherwise wait on stalling and endless handlers that leave
    // their loops on this flag.
    m_stopping = true;
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TestHttpsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString TestHttpsServer::caFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("ca.pem"));
}

QList<RecordedRequest> TestHttpsServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TestHttpsServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    // Cleared along with the list, or a request still open could write its body into a later entry
    // that took its index.
    m_open.clear();
}

namespace {

// `zeros` bytes of zeros in the gzip format.
std::string gzipOfZeros(qint64 zeros)
{
    z_stream z = {};
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    const std::string block(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    // Input goes in blocks of 1 MiB, the last with Z_FINISH: 2.5 MiB takes rounds of 1, 1 and 0.5.
    // Zero bytes still take one round, which writes a complete empty stream.
    for (qint64 left = zeros; left >= 0; left -= qint64(block.size())) {
        const bool last = left <= qint64(block.size());
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.data()));
        z.avail_in = uInt(last ? left : qint64(block.size()));
        // A full buffer means deflate may hold more output, so it is called again until it leaves
        // room.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof(buffer);
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof(buffer) - z.avail_out);
        } while (z.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&z);
    return out;
}

} // namespace

void TestHttpsServer::addMisbehavingRoutes()
{
    const auto idle = [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !m_stopping;
    };
    const std::string block(64 * 1024, 'x');

    m_server->Get("/misbehave/endless", [this, block](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, block](size_t, httplib::DataSink &sink) {
                                             return !m_stopping && sink.write(block.data(), block.size());
                                         });
    });
    m_server->Get("/misbehave/declared-huge", [this, block](const httplib::Request &, httplib::Response &res) {
        // Declares 2 GiB and sends pieces of up to 64 KiB, cut to the length asked for so that the
        // body does not exceed the declared size.
        res.set_content_provider(size_t(1) << 31, "application/octet-stream",
                                 [this, block](size_t, size_t length, httplib::DataSink &sink) {
                                     return !m_stopping && sink.write(block.data(), qMin(length, block.size()));
                                 });
    });
    const std::string bomb = gzipOfZeros(kGzipBombBytes);
    m_server->Get("/misbehave/gzip-bomb", [bomb](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, "application/octet-stream");
    });
    m_server->Get("/misbehave/stall-body", [idle](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/octet-stream", [idle](size_t, httplib::DataSink &sink) {
            if (!sink.write("0123456789", 10))
                return false;
            // After the ten bytes nothing follows until the client goes away or the server stops;
            // returning false then breaks the response off.
            while (sink.is_writable() && idle()) {}
            return false;
        });
    });
    m_server->Get("/misbehave/stall-headers", [idle](const httplib::Request &, httplib::Response &res) {
        // The reply goes out after the handler returns, so the client gets no headers until the
        // server stops.
        while (idle()) {}
        res.status = 500;
    });
}

} // namespace testsupport
