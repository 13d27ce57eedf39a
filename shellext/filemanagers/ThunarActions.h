#pragma once

// Thunar's custom actions live in one file of the user's, uca.xml
// (<actions> of <action> elements), which the user edits in Thunar. The
// suite adds its actions to it and takes exactly those out again, found by
// their unique ids; every other byte of the file stays as it was.

#include "HookFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace shellext {

// The unique ids of the suite's actions start with this.
constexpr const char kThunarIdPrefix[] = "norvo-folder-menu-";

// The <action> elements of the menu's entries, as text, with their ids.
QByteArray thunarActions(const HookCommand &command, QStringList *uniqueIds);

// The file with `actions` added before the end of <actions>, or a new file
// when `existing` is empty. False (and `error`) when the file is not an
// actions file that can be read: it is then left alone.
bool addThunarActions(const QByteArray &existing, const QByteArray &actions, QByteArray *result, QString *error);
// The file without the <action> elements whose unique id is one of `ids`
// (with the line they stood on). False when the file cannot be read.
bool removeThunarActions(const QByteArray &existing, const QStringList &ids, QByteArray *result, QString *error);
// The file addThunarActions makes from nothing, without any action.
QByteArray emptyThunarActionsFile();

} // namespace shellext
