#pragma once

// The one job of an updater run: the files chosen for installing and the
// moves already done, so that they can be undone.

#include <QByteArray>
#include <QList>
#include <QString>

// One file to install.
struct UpdateItem
{
    QByteArray md5;          // the description's md5 text (hexadecimal, any letter case)
    QString name;            // path relative to the install folder, "/"-separated
    QString tempPath;        // temporary folder + name: the downloaded file
    QString destinationPath; // destination folder + "/" + name
};

// One move of the replace step.
struct UpdateMoveRecord
{
    QString destination; // the installed path that was written
    QString backup;      // destination + ".bak" when it existed before; empty for a new file
    bool rolledBack = false;
};

struct UpdateJob
{
    QString exePath; // the updater's own program file
    QList<UpdateItem> items;
    // Downloaded archives to unpack (destinationPath unused); their members
    // join `items` once the archive is verified and unpacked.
    QList<UpdateItem> archives;
    QList<UpdateMoveRecord> moves;
};

// Results of the engine's steps.
enum UpdateResult {
    UPDATE_OK = 0,
    UPDATE_NOTHING_NEW = 1003,     // no file of the description needs installing
    UPDATE_CONFIG_INVALID = 1005,  // no description, no XML, no config element, or one file named twice
    UPDATE_MD5_MISMATCH = 3001,    // a download does not have its md5
    UPDATE_MOVE_FAILED = 4001,     // a move failed; the run's moves were undone
    UPDATE_USER_CANCELLED = 4002,  // the user kept the main program running
    UPDATE_CLOSE_FAILED = 4003,    // the main program could not be ended
    UPDATE_PACKAGE_MANAGED = 4004, // the system's package manager updates the install folder
    UPDATE_NOT_WRITABLE = 4005,    // the user may not write the install folder
};
