// Entry point of the file-name search program.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvoSearch"));

    QLabel window(QStringLiteral("搜索"));
    window.setWindowTitle(QStringLiteral("诺沃搜索"));
    window.resize(640, 420);
    window.show();
    return app.exec();
}
