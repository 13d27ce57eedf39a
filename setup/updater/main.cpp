// Entry point of the updater: installs the update files the main program downloaded.
#include "UpdaterApp.h"

int main(int argc, char *argv[])
{
    return RunUpdater(argc, argv);
}
