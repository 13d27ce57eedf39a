// Build tool run by "cmake --install": writes the uninstaller's delete lists
// into the installed program folder (InstallRecordWriter.h). It writes in
// that folder only; what each user needs the main program records at the
// user's first start.
//
//   norvo_install_entries <program folder> <installed file>... [-- <prefix file>...]
//
// The installed files are given relative to the program folder; those after
// "--" are the files installed below the prefix beside the program folder,
// relative to the prefix.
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
        std::fprintf(stderr,
                     "usage: norvo_install_entries <program folder> <installed file>... [-- <prefix file>...]\n");
        return 2;
    }
    SetSetupProgram(SetupProgram::Uninstaller);
    QString error;
    QStringList files = args.mid(2);
    QStringList prefixFiles;
    const int separator = files.indexOf(QStringLiteral("--"));
    if (separator >= 0) {
        prefixFiles = files.mid(separator + 1);
        files = files.mid(0, separator);
    }
    if (!InstallRecordWriter::WriteLists(args.at(1), files, &error, prefixFiles)) {
        std::fprintf(stderr, "norvo_install_entries: %s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
