#pragma once

// The uninstaller program: one at a time (a second start ends at once
// without a window), its window until the user leaves it, then, when the
// user left the finished page, the removal of its own file after it ends.
// With "--remove-after-exit <pid>" it is that removal (SelfDelete.h).

// How long the end of the program waits for a worker still running.
constexpr int kUninstallFinishWaitMs = 60000;

int RunUninstaller(int argc, char *argv[]);
