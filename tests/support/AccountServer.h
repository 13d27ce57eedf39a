#pragma once

// A scripted API host for the account and to-do tests: the real local HTTPS
// server with routes for every account request and the to-do fetch and
// upload, each answering with a reply the test sets (status and body). The install folder, the server key and the
// host setting point at it; the secret service is kept out, so the token's
// key lives in the temporary XDG folder. The user manager's cached values
// are forgotten before and after each test.

#include "core/Manager/QUserManager.h"
#include "platform/dataprotection.h"
#include "tests/support/ServerScope.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QSignalSpy>
#include <QString>
#include <gtest/gtest.h>
#include <httplib.h>

struct ScriptedReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

class AccountServer
{
public:
    AccountServer()
    {
        platform::setSecretServiceAllowed(false);
        httplib::Server &s = m_server.server();
        const char *getRoutes[] = {"/user/info",
                                   "/user/logout",
                                   R"(/api/common/msgCode/.*)",
                                   R"(/api/common/verifyCode/.*)",
                                   R"(/files/.*)",
                                   "/user/getTodo",
                                   "/notice/list"};
        for (const char *route : getRoutes)
            s.Get(route, [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
        const char *postRoutes[] = {"/user/login",      "/user/loginByMsg",       "/user/regist",
                                    "/user/forget/pwd", "/api/common/img/upload", "/user/update",
                                    "/user/putTodo",    "/user/putUserOpinion"};
        for (const char *route : postRoutes)
            s.Post(route, [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); });
    }

    bool start()
    {
        if (!m_server.start())
            return false;
        m_scope.pointAt(m_server);
        QUserManager::instance()->reloadAccount();
        QUserManager::instance()->profile().reset();
        return true;
    }

    ~AccountServer()
    {
        m_server.stop();
        QUserManager::instance()->reloadAccount();
        QUserManager::instance()->profile().reset();
    }

    // Replies for a path (decoded, without the query): one per request in
    // turn, the last one repeated.
    void reply(const QByteArray &path, const QList<ScriptedReply> &replies)
    {
        QMutexLocker locker(&m_mutex);
        m_replies[path] = replies;
    }
    void reply(const QByteArray &path, const QByteArray &json) { reply(path, {ScriptedReply{200, json}}); }

    // An envelope text.
    static QByteArray envelope(int code, const QByteArray &message, const QByteArray &data = "null")
    {
        return "{\"code\":" + QByteArray::number(code) + ",\"message\":\"" + message + "\",\"data\":" + data + "}";
    }
    // A /user/info reply for the given phone; icon "--" means no picture.
    static QByteArray userInfo(const QByteArray &tel, const QByteArray &nick, const QByteArray &icon = "--")
    {
        return envelope(0, "ok",
                        "{\"tel\":\"" + tel + "\",\"nickName\":\"" + nick
                            + "\",\"note\":\"n\",\"address\":\"浙江,杭州\",\"gender\":1,\"icon\":\"" + icon
                            + "\"}");
    }

    // Serves a picture at /files/<name>.
    void servePicture(const QByteArray &name, const QImage &image)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        reply("/files/" + name, {ScriptedReply{200, png, "image/png"}});
    }
    QString fileUrl(const QByteArray &name) const
    {
        return m_server.baseUrl() + QStringLiteral("/files/") + QString::fromLatin1(name);
    }

    struct Seen
    {
        QByteArray method;
        QByteArray path;   // decoded
        QByteArray target; // as sent, query included
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
        bool hasFile = false;
        QByteArray fileName;
        QByteArray fileContentType;
        QByteArray fileContent;
    };
    QList<Seen> seen() const
    {
        QMutexLocker locker(&m_mutex);
        return m_seen;
    }
    QList<Seen> seen(const QByteArray &path) const
    {
        QList<Seen> out;
        for (const Seen &s : seen())
            if (s.path == path || (path.endsWith('*') && s.path.startsWith(path.chopped(1))))
                out << s;
        return out;
    }
    void clearSeen()
    {
        QMutexLocker locker(&m_mutex);
        m_seen.clear();
    }

    // The decrypted JSON body of a request.
    QByteArray decrypt(const QByteArray &body) const { return m_scope.keys.decryptBase64(body); }

    testsupport::TestHttpsServer &server() { return m_server; }
    ServerScope &scope() { return m_scope; }

private:
    void answer(const httplib::Request &req, httplib::Response &res)
    {
        Seen s;
        s.method = QByteArray::fromStdString(req.method);
        s.path = QByteArray::fromStdString(req.path);
        s.target = QByteArray::fromStdString(req.target);
        for (const auto &h : req.headers)
            s.headers.insert(QByteArray::fromStdString(h.first).toLower(), QByteArray::fromStdString(h.second));
        s.body = QByteArray::fromStdString(req.body);
        if (req.has_file("file")) {
            const httplib::MultipartFormData file = req.get_file_value("file");
            s.hasFile = true;
            s.fileName = QByteArray::fromStdString(file.filename);
            s.fileContentType = QByteArray::fromStdString(file.content_type);
            s.fileContent = QByteArray::fromStdString(file.content);
        }
        ScriptedReply r{404, "{}"};
        {
            QMutexLocker locker(&m_mutex);
            m_seen << s;
            QByteArray key = s.path;
            for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
                if (it.key() == key || (it.key().endsWith('*') && key.startsWith(it.key().chopped(1)))) {
                    QList<ScriptedReply> &list = it.value();
                    r = list.size() > 1 ? list.takeFirst() : list.value(0, r);
                    break;
                }
            }
        }
        res.status = r.status;
        res.set_content(r.body.toStdString(), r.contentType.constData());
    }

    testsupport::TestHttpsServer m_server;
    ServerScope m_scope;
    mutable QMutex m_mutex;
    QMap<QByteArray, QList<ScriptedReply>> m_replies;
    QList<Seen> m_seen;
};

// Waits for a signal spy to hold n emissions (requests take their time).
inline bool waitForCount(QSignalSpy &spy, int n, int timeoutMs = 20000)
{
    while (spy.count() < n) {
        if (!spy.wait(timeoutMs))
            return spy.count() >= n;
    }
    return true;
}
