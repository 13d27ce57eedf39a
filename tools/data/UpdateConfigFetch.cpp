/*
 * Asks the server where its update description lies, downloads that description and stores it on
 * the disk. fetchUpdateConfig runs the steps in order: the check yields an address, the address
 * must pass the host test, the body must parse with a `config` root, and then the text is written
 * unchanged. A failing step ends the chain, so a description that does not parse never replaces
 * the stored one.
 */
#include "UpdateConfigFetch.h"

#include "core/AtomicFile.h"
#include "core/DeviceInfo.h"
#include "core/Encoding.h"
#include "core/Network/HttpClient.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "tools/data/JsonReply.h"

// The writer indents with three spaces and breaks lines; the Base64 step comes last so that this
// styled text fits into one header value.
QByteArray updateDeviceHeaderValue()
{
    Json::Value device(Json::objectValue);
    device["version"] = QStaticManager::instance()->version().toStdString();
    device["pcguid"] = deviceId().toStdString();
    device["pcos"] = osDescription().toStdString();
    if (QSettingManager::instance()->isTestBuild())
        device["env"] = "dev";
    device["type"] = 1;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    return base64Encode(QByteArray::fromStdString(Json::writeString(writer, device)));
}

int requestUpdateCheck(QString *descriptionAddress, int *must)
{
    HttpClient client;
    client.connectTimeout = 30;
    client.totalTimeout = 30;
    const QByteArray deviceLine = "device:" + updateDeviceHeaderValue();
    client.addHeader(deviceLine.constData());
    client.addHeader("Content-Type:text/plain");
    if (!client.getTls(QStaticManager::instance()->updateUrl())) {
        qCWarning(lcTools, "update check request failed (%ld)", client.responseCode);
        return UpdateCheckRequestFailed;
    }
    Json::Value reply;
    if (!parseJsonObject(client.body, reply))
        return UpdateCheckNotJson;
    // A missing code reads as success.
    if (jsonInt(reply, "code", 0) != 0)
        return UpdateCheckServerRefused;
    // On a non-const value, operator[] adds a null member when "data" is missing. The reference
    // therefore stays valid, isObject() is false, and the caller gets an empty address and a
    // `must` of 0.
    const Json::Value &data = reply["data"];
    if (descriptionAddress)
        *descriptionAddress = data.isObject() ? jsonString(data, "xml") : QString();
    if (must)
        *must = data.isObject() ? jsonInt(data, "must", 0) : 0;
    return UpdateCheckAnswered;
}

bool isDescriptionAddressAllowed(const QString &address)
{
    const QUrl url(address);
    const QUrl api(QStaticManager::instance()->updateUrl());
    // port(443) fills in the https default, so an address without a port equals one that names
    // 443, while 8443 passes only if the API address uses it too.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
           && url.host().compare(api.host(), Qt::CaseInsensitive) == 0 && url.port(443) == api.port(443);
}

bool downloadUpdateDescription(const QString &address, pugi::xml_document &document, pugi::xml_node &root,
                               QByteArray *text)
{
    // The node handle points into the document's memory, so it is cleared before the reset. A
    // failed call then hands back no stale element.
    root = pugi::xml_node();
    document.reset();
    if (address.isEmpty())
        return false;
    if (!isDescriptionAddressAllowed(address)) {
        qCWarning(lcTools, "update description refused: not on the API host over https: %s",
                  qUtf8Printable(address));
        return false;
    }
    const QByteArray body = httpGetText(address);
    if (body.isEmpty())
        return false;
    // load_buffer parses a copy of the bytes, so the document does not depend on `body` after this
    // function returns.
    if (!document.load_buffer(body.constData(), size_t(body.size())) || !document.child("config")) {
        document.reset();
        return false;
    }
    root = document.child("config");
    if (text)
        *text = body;
    return true;
}

bool saveUpdateDescription(const QByteArray &text)
{
    const QString path = updateDescriptionPath();
    // This preset text is what gets logged when mkpath fails, because writeFileAtomically is not
    // reached then.
    QString error = QStringLiteral("cannot create the folder");
    if (QDir().mkpath(QFileInfo(path).absolutePath()) && writeFileAtomically(path, text, &error))
        return true;
    qCWarning(lcTools, "cannot write the update description %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    return false;
}

bool fetchUpdateConfig(pugi::xml_document &document, pugi::xml_node &root)
{
    root = pugi::xml_node();
    QString address;
    // A reply without an address still counts as answered; downloadUpdateDescription then returns
    // false for the empty text.
    if (requestUpdateCheck(&address, nullptr) != UpdateCheckAnswered)
        return false;
    QByteArray text;
    pugi::xml_node config;
    if (!downloadUpdateDescription(address, document, config, &text) || !saveUpdateDescription(text))
        return false;
    // Handed out only after the write worked. After a failed write `document` is still filled, but
    // `root` stays empty.
    root = config;
    return true;
}
