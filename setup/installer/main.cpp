// Build tool run by "cmake --install": writes the uninstaller's delete lists
// into the installed program folder (InstallRecordWriter.h). It writes in
// that folder only; what each user needs the main program records at the
// user's first start.
//
//   norvo_install_entries <program folder> <installed file>...
//
// The installed files are given relative to the program folder.
#include "setup/common/SetupProgram.h"
#include "setup/uninstaller/InstallRecordWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: norvo_install_entries <program folder> <installed file>...\n");
        return 2;
    }
    SetSetupProgram(SetupProgram::Uninstaller);
    QString error;
    if (!InstallRecordWriter::WriteLists(args.at(1), args.mid(2), &error)) {
        std::fprintf(stderr, "norvo_install_entries: %s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
