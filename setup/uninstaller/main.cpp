// Entry point of the uninstaller.
#include "UninstallerApp.h"

int main(int argc, char *argv[])
{
    return RunUninstaller(argc, argv);
}
