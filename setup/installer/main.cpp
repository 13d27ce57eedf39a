// Build tool run by "cmake --install": records an installation of the suite
// so that it can be updated and uninstalled (InstallRecordWriter.h).
//
//   norvo_install_entries <install folder> <version> <installed file>...
//
// The installed files are given relative to the install folder.
#include "setup/common/SetupProgram.h"
#include "setup/uninstaller/InstallRecordWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: norvo_install_entries <install folder> <version> <installed file>...\n");
        return 2;
    }
    SetSetupProgram(SetupProgram::Uninstaller);
    QString error;
    if (!InstallRecordWriter::Write(args.at(1), args.at(2), args.mid(3), &error)) {
        std::fprintf(stderr, "norvo_install_entries: %s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
