#pragma once

// The server's update description as the tools read it, and the file helpers
// that the manifest and package code share.
//
// The description is <install>/cache/update_temp/updateconfig.xml, written by
// the update check (fetchUpdateConfig). Its root element `config` has `file`
// children, each with the child elements `name`, `url`, `md5` and `size`
// whose first text (or CDATA) child is the value; a missing element reads as
// empty text; `size` is decimal, hexadecimal after "0x", and 0 when missing
// or not a number. A `file` with an `unzip` child describes an archive for
// the updater and is passed over here.
//
// Every function is a plain function without shared state, safe on any
// thread; fetchUpdateFile blocks on the network.

#include "tools/data/ManifestRecords.h"

#include <QString>

#include <pugixml.hpp>

// <install>/cache/update_temp/updateconfig.xml
QString updateDescriptionPath();

// Resets `document`, parses the description file into it and hands back its
// `config` element. False when the file is missing, does not parse or has no
// `config` root. Creates <install>/cache/ when missing.
bool loadUpdateDescription(pugi::xml_document &document, pugi::xml_node &root);

// The file entries of `root` (archives passed over, nameless entries
// dropped), keyed by their exact name; a later element of the same name
// replaces the earlier one. True when the map is not empty.
bool readUpdateFileEntries(const pugi::xml_node &root, UpdateFileMap &entries);

// The entry of that name: the exact key first, else the first entry whose
// name is equal by pathsEqual. Null when there is none.
const UpdateFileEntry *findUpdateFileEntry(const UpdateFileMap &entries, const QString &name);

// Equal ignoring case, with or without turning backslashes into slashes.
bool pathsEqual(const QString &a, const QString &b);

// True only when the file exists, `md5` is not empty and the file's MD5
// equals it ignoring case.
bool fileMatchesMd5(const QString &path, const QString &md5);

// Brings the file of a `file` element to `targetPath`: nothing to do when the
// target already has the element's (non-empty) MD5; otherwise a download,
// which must then have that MD5 (a mismatching download is deleted). False
// for an empty url or a failed download.
bool fetchUpdateFile(const pugi::xml_node &fileElement, const QString &targetPath);

// The text of a child element of `element` (empty when missing).
QString childText(const pugi::xml_node &element, const char *name);
