#include "UpdateConfigFetch.h"

#include "core/AtomicFile.h"
#include "core/DeviceInfo.h"
#include "core/Encoding.h"
#include "core/Network/HttpClient.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "tools/ToolsLog.h"
#include "tools/data/UpdateDescription.h"

#include <QDir>
#include <QFileInfo>

#include "tools/data/JsonReply.h"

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

bool fetchUpdateConfig(pugi::xml_document &document, pugi::xml_node &root)
{
    root = pugi::xml_node();
    HttpClient client;
    client.connectTimeout = 30;
    client.totalTimeout = 30;
    const QByteArray deviceLine = "device:" + updateDeviceHeaderValue();
    client.addHeader(deviceLine.constData());
    client.addHeader("Content-Type:text/plain");
    if (!client.getTls(QStaticManager::instance()->updateUrl())) {
        qCWarning(lcTools, "update check request failed (%ld)", client.responseCode);
        return false;
    }
    Json::Value reply;
    // A missing code reads as success, as the update check has it.
    if (!parseJsonObject(client.body, reply) || jsonInt(reply, "code", 0) != 0)
        return false;
    const QString address = jsonString(reply["data"], "xml");
    if (address.isEmpty())
        return false;
    const QByteArray text = httpGetText(address);
    if (text.isEmpty())
        return false;
    document.reset();
    if (!document.load_buffer(text.constData(), size_t(text.size())) || !document.child("config"))
        return false;
    const QString path = updateDescriptionPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!writeFileAtomically(path, text, &error)) {
        qCWarning(lcTools, "cannot write the update description: %s", qUtf8Printable(error));
        return false;
    }
    root = document.child("config");
    return true;
}
