#pragma once

// Every folder the suite reads or writes, answered in one place.
//
// Two layouts:
// - Per user (the normal case): what ships (the programs, resources) is read
//   from the install folder, the folder of the running executable, and
//   written only by the updater. What the programs write lives in the user's
//   XDG base folders, each with a "norvo" sub-folder:
//     Config  $XDG_CONFIG_HOME/norvo   (~/.config/norvo)       settings, account files
//     Cache   $XDG_CACHE_HOME/norvo    (~/.cache/norvo)        what can be made or fetched
//                                                               again: update files, pictures
//     Data    $XDG_DATA_HOME/norvo     (~/.local/share/norvo)  index, databases
//     Apps    $XDG_DATA_HOME/norvo/apps                        downloaded tools
//     Partitions $XDG_DATA_HOME/norvo/desktopmgr               partition files, item orders,
//                                                               to-do documents
//     State   $XDG_STATE_HOME/norvo    (~/.local/state/norvo)  logs, crash dumps
//   Users, cleaners and backup tools treat the cache as disposable, so
//   nothing the user made lives there.
// - One folder (the environment variable NORVO_INSTALL_DIR names it; tests
//   and portable use): that folder is the install folder and holds
//   everything as the programs have always laid it out: config/, cache/,
//   data/, apps/, the partition folder cache/desktopmgr/, and logs and dumps
//   in cache/.
//
// The suite's folders and files are its user's alone: folders it creates are
// 0700, files it writes through the atomic writer below its folders 0600
// (see atomicfile.h and isInSuiteFolder()), and prepareSuiteFolders()
// tightens what an older version left open. The cache folder is closed as a
// whole; the files in it keep their bits, since an update's files are
// unpacked there with the bits the installed programs get.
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

#include <functional>

namespace platform {

enum class SuiteFolder {
    Config,
    Cache,
    Data,
    Apps,
    State,
    Partitions,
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
// suitePath(kind, relative) as a folder, created with every missing parent
// (each made 0700, as the XDG rules ask of missing base folders); an empty
// text when it cannot be created. An empty `relative` means the suite folder
// itself.
QString ensureSuiteFolder(SuiteFolder kind, const QString &relative = QString());
// True when `path` (absolute) lies below one of the suite's folders whose
// files are its user's alone (Config, Data, Apps, State, Partitions, and the
// user's $XDG_CONFIG_HOME/norvo, which holds the registry in either layout;
// not the Cache, except the partition folder below it in the one-folder
// layout), judged by its text.
bool isInSuiteFolder(const QString &path);
// Makes the folder `path` with every missing parent, each new one 0700;
// false when it is not a folder afterwards.
bool makePrivateFolders(const QString &path);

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

// Moves the partition folder an older version kept in the cache
// ($XDG_CACHE_HOME/norvo/desktopmgr) to suiteFolder(Partitions), the same
// way as moveOldInstallFiles() moves its files: each file copied through the
// atomic writer and removed only after its copy is on the disk, a target
// that holds other content winning, the old folder removed once empty.
// Before any file moves, the settings and partition files of the Config
// folder that name files of the old folder by their full paths (the card
// list of settings.ini) are rewritten to name them in the new one, and each
// moved .ini or .json file is rewritten the same way (the item-order paths
// of the partition files). Every step is safe to repeat, so an interrupted
// move is finished by the next start. Nothing happens in the one-folder
// layout or when the old folder is missing or a link.
OldFilesMove moveOldPartitionFolder();

// What tidySuiteFolders() did.
struct SuiteFolderTidy
{
    int tightened = 0;     // files and folders that lost their group and other bits
    int swept = 0;         // temporary files of interrupted writes removed
    qint64 sweptBytes = 0; // their size
};

// Walks the suite's folders of isInSuiteFolder() (not the XDG base folders
// around them, not the user's other files; links are neither followed nor
// changed): every folder and file of this user loses its group and other
// permission bits (folders 0700, files 0600, a tool's 0755 becomes 0700),
// and the atomic writer's temporary files whose writer is gone (a kill
// during a write or a move) are removed. The Cache folder itself is made
// 0700, what it holds is left as it is.
SuiteFolderTidy tidySuiteFolders();

// What every program of the suite does first: moveOldInstallFiles(),
// moveOldPartitionFolder(), then tidySuiteFolders().
void prepareSuiteFolders();

// Test seam: called at each step of a move: "rewritten" after a settings
// file names the new place, "copying" once part of a copy is written (its
// temporary file beside the target), "copied" once a copy is complete and
// before its source is removed; so that a test can end the process there.
// An empty hook removes it.
void setMoveStepHookForTesting(std::function<void(const char *step)> hook);

} // namespace platform
