#pragma once

// Asking the server for the update description, as the update check does,
// for the package task when no description is on the disk yet.
//
// The request: GET QStaticManager::updateUrl() ("/client/update?pc_vs=<v>")
// with the header lines "device:<Base64 of a styled JSON object>" and
// "Content-Type:text/plain", 30 s to connect and 30 s in all. The object has
// "version", "pcguid" (deviceId), "pcos" (osDescription), "env": "dev" only
// for a test build, and "type": 1. The reply {"code": 0, "data": {"xml":
// <address of the description>}} names where the description is; its text
// is fetched from there, must parse with a `config` root, and is written
// unchanged to updateDescriptionPath().

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

// The value of the "device:" header line (without the name).
QByteArray updateDeviceHeaderValue();

// Results of requestUpdateCheck.
enum UpdateCheckStep {
    UpdateCheckAnswered = 0,
    UpdateCheckRequestFailed = -1, // transport error, time-out or status other than 200
    UpdateCheckNotJson = -2,       // the reply is no JSON object
    UpdateCheckServerRefused = -3, // the reply's code is not 0
};

// Sends the check request and reads the reply's data.xml (the address of the
// description) and data.must. Blocks.
int requestUpdateCheck(QString *descriptionAddress, int *must);

// The description is taken only from the API host and only over https: an
// address with another scheme, host or port is refused.
bool isDescriptionAddressAllowed(const QString &address);

// Downloads the description text at an allowed address and parses it into
// `document`; false (root null) when the address is refused, the text is
// empty or does not parse with a `config` root. Blocks.
bool downloadUpdateDescription(const QString &address, pugi::xml_document &document, pugi::xml_node &root,
                               QByteArray *text);

// Writes the text unchanged to updateDescriptionPath(), creating its
// folders; false (with a warning) when that fails.
bool saveUpdateDescription(const QByteArray &text);

// Blocks; worker threads only. Fills `document` and hands back its `config`
// element; false on any failure of the request, the reply, the download, the
// parse or the write.
bool fetchUpdateConfig(pugi::xml_document &document, pugi::xml_node &root);
