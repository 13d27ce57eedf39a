#pragma once

// The installer's half of InstallRecord.h: writes, for an installation in
// `installFolder`, the registry values, the two delete lists and the menu,
// uninstall and desktop entries that the uninstaller later removes.
//
// Uninstall.xml lists every installed file of the program folder (relative
// paths; the uninstaller's own file is removed by itself, the lists by the
// uninstaller) and, in its Prefix section, the files the install put below
// the prefix beside the program folder (links in bin/, menu entries, icons,
// documentation; relative to the prefix); Uninstall-Default.xml lists the folders the programs make
// at run time (config, cache, data, apps) and the programs to stop first
// (norvo, norvoSearch, updater).

#include <QByteArray>
#include <QString>
#include <QStringList>

class InstallRecordWriter
{
public:
    // The install step's part: the two delete lists in `installFolder`,
    // nothing outside it. `prefixFiles`: relative to the install prefix.
    static bool WriteLists(const QString &installFolder, const QStringList &installedFiles,
                           QString *error = nullptr, const QStringList &prefixFiles = {});

    // The whole record of an older install step: the lists, then the
    // registry values and the menu, uninstall and desktop entries of the
    // installing user (which the uninstaller still removes).
    // `installedFiles`: paths relative to `installFolder`. False (and
    // *error says why) at the first thing that cannot be written.
    static bool Write(const QString &installFolder, const QString &version, const QStringList &installedFiles,
                      QString *error = nullptr);

    static QByteArray InternalList(const QStringList &installedFiles, const QStringList &prefixFiles = {});
    static QByteArray ExternalList();
    static QByteArray DesktopEntry(const QString &name, const QString &program, const QString &icon);
    static QString IconName(); // "norvo.svg"
};
