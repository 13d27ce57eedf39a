#pragma once

// The updater's command line:
//   updater [/open | /replace] [/config [<description>]] [/tmpfolder <folder>]
//           [/destfolder <folder>] [/version <text>]
// Options are matched exactly (letter case included) against the whole
// argument. The value of /config, /tmpfolder, /destfolder and /version is
// the next argument unless there is none or it is itself one of these six
// options (paths here begin with "/", so a leading "/" cannot mark an
// option). Anything else is ignored; a later option overrides an earlier
// one.

#include <QString>
#include <QStringList>

struct UpdaterSettings
{
    int mode = 0;           // "/open" 0, "/replace" 1: the same engine runs for both
    bool useConfig = false; // "/config" was given
    QString configPath;     // the description file; empty: none given
    QString tmpFolder;      // where the downloads lie; empty: <updater folder>/cache/update_temp/
    QString destFolder;     // where they are installed; empty: the updater folder
    QString version;        // logged only

    // `arguments` as the program received them, the program path first.
    static UpdaterSettings FromArguments(const QStringList &arguments);
};
