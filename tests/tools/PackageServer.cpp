/*
 * Plays the update service for the tool tests and lets each test shape the replies, from wrong
 * bytes to slow transfers. The constructor registers the handlers, starts the server and then
 * points the install folder's settings at it; files may be added later, because the description is
 * built anew from the current tables on each request. Handlers run on the server's threads while
 * the test reads and changes the same tables, so both sides take m_mutex, and the flag and
 * counters used without it are atomic.
 */
#include "PackageServer.h"

#include "core/Crypto.h"
#include "core/QSettingManager.h"
#include "tools/data/UpdateDescription.h"

#include <QFile>
#include <QJsonDocument>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Makes a file name fit for XML text: "b&c.bin" becomes "b&amp;c.bin".
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

QString PackageServer::md5Of(const QByteArray &content)
{
    return QString::fromLatin1(md5Hex(content));
}

PackageServer::PackageServer()
{
    httplib::Server &s = m_server.server();
    s.Get("/client/update", [this](const httplib::Request &, httplib::Response &res) {
        // The address is asked for inside the handler, as it is needed only once the server is
        // running.
        const QByteArray body =
            "{\"code\":0,\"data\":{\"xml\":\"" + m_server.baseUrl().toUtf8() + "/desc.xml\",\"must\":0}}";
        res.set_content(body.toStdString(), "application/json");
    });
    s.Get("/desc.xml", [this](const httplib::Request &, httplib::Response &res) {
        ++m_descriptionRequests;
        // descriptionXml() takes m_mutex itself and the mutex is not recursive, so this handler
        // must not hold it here.
        res.set_content(descriptionXml().toStdString(), "text/xml");
    });
    s.Get("/manifest/tool.json", [this](const httplib::Request &, httplib::Response &res) {
        QMutexLocker lock(&m_mutex);
        res.set_content(m_toolManifest.toStdString(), "application/json");
    });
    s.Post("/client/postLog", [this](const httplib::Request &req, httplib::Response &res) {
        {
            QMutexLocker lock(&m_mutex);
            m_eventBodies.append(QByteArray::fromStdString(req.body));
        }
        res.set_content("{\"code\":0,\"data\":null}", "application/json");
    });
    s.Get("/api/common/installDotNet", [this](const httplib::Request &, httplib::Response &res) {
        QMutexLocker lock(&m_mutex);
        res.status = dotnetStatus;
        res.set_content(dotnetReply.toStdString(), "application/json");
    });
    s.Get(R"(/files/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        // Undoes the percent-encoding of descriptionXml(), so that "apps%5Cnetfix" finds the key
        // "apps\netfix".
        const QString name = QUrl::fromPercentEncoding(QByteArray::fromStdString(req.matches[1].str()));
        ServedFile file;
        int serve = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_files.contains(name)) {
                res.status = 404;
                return;
            }
            // The entry is copied so that the lock can go before the callback and the transfer.
            // onServe may then call addFile() or downloadsOf() without a deadlock.
            file = m_files.value(name);
            // Counts from 1, since a new map entry starts at 0. With wrongServes = 2 the first two
            // downloads get other bytes and the third the real ones.
            serve = ++m_downloads[name];
        }
        if (file.onServe)
            file.onServe();
        QByteArray content = file.content;
        if (serve <= file.wrongServes)
            content = "not the described bytes " + QByteArray::number(serve);
        if (!file.slow && !file.withoutLength) {
            res.set_content(content.toStdString(), "application/octet-stream");
            return;
        }
        const std::string bytes = content.toStdString();
        const bool withoutLength = file.withoutLength;
        // The provider runs after this handler has returned, so it owns copies of the bytes and
        // the flag.
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, bytes, withoutLength](size_t offset, httplib::DataSink &sink) {
                                             // Returning false breaks the transfer off, which
                                             // leaves the client with an incomplete reply.
                                             if (m_stopSlow)
                                                 return false;
                                             if (offset >= bytes.size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // 2500 bytes go out as 1024, 1024 and 452. The pause
                                             // comes before each block, and withoutLength switches
                                             // it off even when `slow` is set.
                                             const size_t n = std::min<size_t>(1024, bytes.size() - offset);
                                             if (!withoutLength)
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                             m_bytesSent += qint64(n);
                                             return sink.write(bytes.data() + offset, n);
                                         });
    });
    // Without a running server the settings stay as they are, and isValid() tells the test.
    m_started = m_server.start();
    if (!m_started)
        return;
    m_scope.pointAt(m_server);
    // Downloads go to the test's own data folder.
    const QByteArray settings =
        m_scope.dir.readFile(QStringLiteral("config/settings.ini"))
        + "[Generals]\nDataPath=" + m_scope.dir.filePath(QStringLiteral("userdata")).toUtf8() + "\n";
    m_scope.dir.writeFile(QStringLiteral("config/settings.ini"), settings);
    // Must follow the write, as settings loaded earlier would lack the new DataPath.
    QSettingManager::resetInstanceForTests();
}

PackageServer::~PackageServer()
{
    // Set before stop(), so that a slow transfer ends at its next block and does not hold up the
    // shutdown.
    m_stopSlow = true;
    m_server.stop();
    QSettingManager::resetInstanceForTests();
}

void PackageServer::addFile(const QString &name, const ServedFile &file)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(name, file);
}

void PackageServer::setToolManifest(const QByteArray &json, const QString &md5)
{
    QMutexLocker lock(&m_mutex);
    m_toolManifest = json;
    m_toolManifestMd5 = md5.isEmpty() ? md5Of(json) : md5;
}

QByteArray PackageServer::descriptionXml() const
{
    QMutexLocker lock(&m_mutex);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n  <version>3.07.009</version>\n";
    if (!m_toolManifest.isEmpty()) {
        xml += "  <file><name>config\\tool_manifest_x86.json</name><url>" + m_server.baseUrl().toUtf8()
               + "/manifest/tool.json</url><md5>" + m_toolManifestMd5.toUtf8() + "</md5><size>"
               + QByteArray::number(m_toolManifest.size()) + "</size></file>\n";
    }
    // The map is sorted, so the elements come in name order, whatever the order of the addFile()
    // calls.
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        const ServedFile &f = it.value();
        const QString md5 = f.md5.isEmpty() ? md5Of(f.content) : f.md5;
        // Zero is a valid declared size; only a negative value means the real one.
        const qint64 size = f.declaredSize >= 0 ? f.declaredSize : f.content.size();
        xml += "  <file><name>" + escaped(it.key()) + "</name><url>" + m_server.baseUrl().toUtf8() + "/files/"
               + QUrl::toPercentEncoding(it.key()) + "</url>";
        if (!f.withoutMd5)
            xml += "<md5>" + md5.toUtf8() + "</md5>";
        xml += "<size>" + QByteArray::number(size) + "</size>";
        if (f.archive)
            xml += "<unzip><item crc=\"1\">x</item></unzip>";
        xml += "</file>\n";
    }
    return xml + "</config>\n";
}

void PackageServer::writeDescription() const
{
    m_scope.dir.writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"), descriptionXml());
}

QList<QJsonObject> PackageServer::events() const
{
    QList<QByteArray> bodies;
    {
        QMutexLocker lock(&m_mutex);
        // Copied under the lock and decrypted outside it, so new events are not held up.
        bodies = m_eventBodies;
    }
    QList<QJsonObject> list;
    for (const QByteArray &body : bodies)
        list.append(QJsonDocument::fromJson(m_scope.keys.decryptBase64(body)).object());
    return list;
}

int PackageServer::downloadsOf(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    // value() gives 0 for a name nobody has fetched and adds no entry. Requests answered with 404
    // are not counted.
    return m_downloads.value(name);
}
