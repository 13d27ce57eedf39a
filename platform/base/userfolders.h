#pragma once

// Every folder the suite reads or writes, answered in one place.
//
// Two layouts:
// - Per user (the normal case): what ships (the programs, resources) is read
//   from the install folder, the folder of the running executable, and
//   written only by the updater. What the programs write lives in the user's
//   XDG base folders, each with a "norvo" sub-folder:
//     Config  $XDG_CONFIG_HOME/norvo   (~/.config/norvo)       settings, account files
//     Cache   $XDG_CACHE_HOME/norvo    (~/.cache/norvo)        partition files, update files
//     Data    $XDG_DATA_HOME/norvo     (~/.local/share/norvo)  index, databases
//     Apps    $XDG_DATA_HOME/norvo/apps                        downloaded tools
//     State   $XDG_STATE_HOME/norvo    (~/.local/state/norvo)  logs, crash dumps
// - One folder (the environment variable NORVO_INSTALL_DIR names it; tests
//   and portable use): that folder is the install folder and holds
//   everything as the programs have always laid it out: config/, cache/,
//   data/, apps/, and logs and dumps in cache/.
// Where other comments name <install>/config, cache, data or apps (the
// programs' own layout), they mean the folder of that kind here.
//
// A base folder variable that is unset, empty or relative is ignored, as the
// XDG base directory rules say; HOME then gives the default. The user folders
// (desktop, documents...) come from $XDG_CONFIG_HOME/user-dirs.dirs the way
// xdg-user-dirs writes it, else from their usual names under HOME.
//
// Paths are absolute, clean, native, without a trailing separator. Nothing is
// created unless a function says so. Every call reads the environment anew,
// so a test may point the variables elsewhere between calls.

#include <QString>
#include <QStringList>

namespace platform {

enum class SuiteFolder {
    Config,
    Cache,
    Data,
    Apps,
    State,
};

enum class BaseFolder {
    ConfigHome, // $XDG_CONFIG_HOME, else ~/.config
    CacheHome,  // $XDG_CACHE_HOME, else ~/.cache
    DataHome,   // $XDG_DATA_HOME, else ~/.local/share
    StateHome,  // $XDG_STATE_HOME, else ~/.local/state
};

// The XDG user folders of user-dirs.dirs (XDG_<NAME>_DIR).
enum class UserFolder {
    Desktop,     // DESKTOP, default ~/Desktop
    Documents,   // DOCUMENTS, default ~/Documents
    Download,    // DOWNLOAD, default ~/Downloads
    Music,       // MUSIC, default ~/Music
    Pictures,    // PICTURES, default ~/Pictures
    Videos,      // VIDEOS, default ~/Videos
    Templates,   // TEMPLATES, default ~/Templates
    PublicShare, // PUBLICSHARE, default ~/Public
};

// The user's home folder ($HOME, else the password database's entry).
QString homeFolder();

// The install folder: NORVO_INSTALL_DIR when set, else the folder of the
// running executable.
QString installFolder();
// A file or folder that ships with the suite: installFolder() + "/" + relative.
QString installPath(const QString &relative);
// True when NORVO_INSTALL_DIR names one folder for everything.
bool isSingleFolderLayout();
// Who may replace what ships in a program folder.
enum class ProgramFolderAccess {
    // This user: the permission bits let the user write the folder (as its
    // owner, through its group or as anyone; root's override does not count).
    Updatable,
    // The system's package manager: the folder lies below /usr (outside
    // /usr/local), where only it installs, whoever may write the folder.
    PackageManaged,
    // Nobody here: the folder lies elsewhere and this user may not write it
    // (or it is missing).
    NotWritable,
};
ProgramFolderAccess programFolderAccess(const QString &folder);
// The same for the install folder.
ProgramFolderAccess installFolderAccess();
// True when this user may replace what ships, so that a self-update can
// run: installFolderAccess() is Updatable.
bool installFolderUpdatable();
// The same for the program folder `folder`.
bool programFolderUpdatable(const QString &folder);

// The folder of one kind (see above). Not created.
QString suiteFolder(SuiteFolder kind);
// suiteFolder(kind) + "/" + relative. Not created.
QString suitePath(SuiteFolder kind, const QString &relative);
// suitePath(kind, relative) as a folder, created with every missing parent;
// an empty text when it cannot be created. An empty `relative` means the
// suite folder itself.
QString ensureSuiteFolder(SuiteFolder kind, const QString &relative = QString());

// An XDG base folder of the user, without the suite's sub-folder.
QString baseFolder(BaseFolder kind);
// $XDG_DATA_HOME followed by the entries of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), relative entries dropped, duplicates removed.
QStringList dataFolders();
// $XDG_CONFIG_HOME followed by the entries of $XDG_CONFIG_DIRS (default /etc/xdg).
QStringList configFolders();

// A user folder from user-dirs.dirs ("$HOME/..." or an absolute path), else
// its default under HOME. The folder may not exist.
QString userFolder(UserFolder kind);

// The result of moveOldInstallFiles().
struct OldFilesMove
{
    int moved = 0;          // files now in the user's folders
    int kept = 0;           // files left in the install folder (see below)
    bool attempted = false; // false: nothing to do (one folder, already done, nothing there)
    QString error;          // the first failure, when any
};

// Moves what an older version wrote below a writable install folder
// (<install>/config, cache, data, apps) into the user's folders, once. Each
// file is copied through the atomic writer and removed from the install
// folder only after its copy is complete on the disk, so an interruption
// loses nothing: the next start finishes the move. A file whose target
// already holds other content is left where it is (the user's folder wins).
// Settings and partition files (.ini, .json) that name files below the old
// folders by their full paths (the card list) name them where they are now.
// When every file is dealt with, a marker "moved-from-install" in the Config
// folder records the install folder so that the move is not tried again.
// Nothing happens in the one-folder layout. Safe against two programs
// starting at the same time (a lock file in the Config folder).
OldFilesMove moveOldInstallFiles();
// The same for the install folder `install`, whatever the layout says
// (tests, which cannot move their executable).
OldFilesMove moveOldInstallFiles(const QString &install);

} // namespace platform
