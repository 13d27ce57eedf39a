#pragma once

// The installer's two delete lists in the install folder, read by the
// uninstaller and then deleted:
//
//   Uninstall.xml                      Uninstall-Default.xml
//   <Uninstall>                        <Uninstall>
//     <Internal>                         <External>
//       <Dir path="..."/>  (any number)    <Dir path="..."/>
//       <File path="..."/> (any number)    <File path="..."/>
//     </Internal>                        </External>
//   </Uninstall>                         <Process><File path="norvo"/></Process>
//                                      </Uninstall>
//
// Any encoding the XML reader recognises; names match with regard to case;
// a list counts only when its section (Internal, External) exists, and the
// Process entries are read only with External. A missing path is empty.
// Either separator is accepted.
//
// Item text (the path rule): when the path contains the install folder as
// read from the registry (with its final "/", letter case kept), what
// follows its first occurrence, else the whole path; a Dir's path gets
// "/*.*" appended first. Items are relative to the install folder, and
// only items that stay inside it are ever acted on (IsSafeItem).

#include <QString>
#include <QStringList>

struct DeleteList
{
    bool counts = false;
    QStringList items;     // Dir items, then File items, in document order
    QStringList processes; // program file names (External lists only)
};

class DeleteListFile
{
public:
    // Reads `file`; `section` is "Internal", "External" or, for the files
    // below the install prefix, "Prefix" (with the prefix as `installFolder`).
    static DeleteList Load(const QString &file, const char *section, const QString &installFolder);
    static QString ItemText(const QString &path, const QString &installFolder);
    // True for a relative item without ".." that lies inside `installFolder`
    // without passing through a symbolic link (the last part may be one: a
    // link is removed as a link).
    static bool IsSafeItem(const QString &item, const QString &installFolder);
};
