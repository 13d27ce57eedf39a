// A window that takes a drop of files and writes what it received to a
// file, then ends. Arguments: the output file, then x y width height of the
// window. It writes "ready" to the output file once it is shown.
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class DropTarget : public QWidget
{
public:
    explicit DropTarget(const QString &output)
        : m_output(output)
    {
        setAcceptDrops(true);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(200, this, [this] { write("ready\n"); });
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        QByteArray text = "dropped\n";
        for (const QUrl &url : event->mimeData()->urls())
            text += url.toLocalFile().toUtf8() + '\n';
        event->setDropAction(Qt::CopyAction);
        event->accept();
        write(text);
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    }

private:
    void write(const QByteArray &text)
    {
        QFile f(m_output);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    QString m_output;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    DropTarget target(QString::fromLocal8Bit(argv[1]));
    target.setGeometry(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    target.show();
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return app.exec();
}
