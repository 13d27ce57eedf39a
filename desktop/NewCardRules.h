#pragma once

// The text rules of the new-partition dialog (QDialogNewCard): the
// extension lists of the type chips and the reading of the lists the user
// types. Qt Core only, so that they are tested without a screen.

#include <QString>
#include <QStringList>

namespace newcard {

// The extensions a type chip stands for (CustomTypeId 1..5), each with its
// dot, in the order they are stored; empty for every other id.
QStringList extensionsForType(int typeId);

// The user's own extension list: parts between ";", trimmed and lower-cased;
// empty parts dropped; a "." put in front where missing; the first of equal
// parts kept.
QStringList parseExtensionList(const QString &text);

// The keywords: parts between "," or "，", trimmed; empty parts dropped;
// case and repeats kept.
QStringList parseKeywordList(const QString &text);

// The stored extensions as the extension field shows them: one leading "."
// removed from each, joined with ";".
QString extensionFieldText(const QStringList &exts);

} // namespace newcard
