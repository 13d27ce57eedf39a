// Entry point of the updater: installs the update files the main program downloaded.
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("updater"));
    return 0;
}
