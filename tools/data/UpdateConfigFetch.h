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

#include <pugixml.hpp>

// The value of the "device:" header line (without the name).
QByteArray updateDeviceHeaderValue();

// Blocks; worker threads only. Fills `document` and hands back its `config`
// element; false on any failure of the request, the reply, the download, the
// parse or the write.
bool fetchUpdateConfig(pugi::xml_document &document, pugi::xml_node &root);
