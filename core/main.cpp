// Entry point of the desktop organiser.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvo"));

    QLabel window(QStringLiteral("诺沃宝盒"));
    window.setWindowTitle(QStringLiteral("诺沃宝盒"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(480, 320);
    window.show();
    return app.exec();
}
