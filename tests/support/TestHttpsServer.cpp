#include "TestHttpsServer.h"

#include <QDir>

#include <chrono>
#include <httplib.h>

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
        const auto q = req.target.find('?');
        if (q != std::string::npos)
            r.query = QByteArray::fromStdString(req.target.substr(q + 1));
        for (const auto &h : req.headers)
            r.headers.insert(QByteArray::fromStdString(h.first).toLower(), QByteArray::fromStdString(h.second));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open[&req] = m_requests.size();
        m_requests.append(r);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The body is read after the routing began; it is recorded once the
    // handler has run.
    m_server->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(&req);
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
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_server->is_running();
}

void TestHttpsServer::stop()
{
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
    m_open.clear();
}

} // namespace testsupport
