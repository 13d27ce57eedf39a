#pragma once

// The updater program: start-up, the one updater window, and the end.
//
// Start-up: the skin, the "silent.denied" marker, the command line (each
// argument is logged), then an updater window that is already open (class
// "NorvoUpdater", title "诺沃宝盒更新程序") is asked to end (WM_QUIT) and
// given a bounded time to go (it puts the request off while it moves
// files), then the window runs until the update ends or the user closes it.

#include <QString>
#include <QStringList>

// The marker <updater folder>/cache/update_temp/silent.denied: created (or
// emptied) when the folder exists, deleted at the end.
void CreateSilentDeniedMarker(const QString &updaterFolder);
void DeleteSilentDeniedMarker(const QString &updaterFolder);

// How long a newer updater waits for an older one to end.
constexpr int kOlderUpdaterWaitMs = 60000;
// How long the program waits at its end for the engine's thread.
constexpr int kWorkerFinishWaitMs = 120000;

// The whole program; the exit code (always 0).
int RunUpdater(int argc, char *argv[]);
