#include "QDialogEx.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {
QDialogEx::ExecAnswer &execAnswer()
{
    static QDialogEx::ExecAnswer answer;
    return answer;
}
} // namespace

QDialogEx::QDialogEx(QWidget *parent, int cornerRadius)
    : QMainWindow(parent)
{
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("MAIN_CENTRAL_WIDGET"));
    m_centralWidget->setMouseTracking(true);
    m_centralWidget->setContentsMargins(0, 0, 0, 0);
    m_centralWidget->setAttribute(Qt::WA_NoSystemBackground);
    m_centralWidget->setAutoFillBackground(false);
    setCentralWidget(m_centralWidget);
    m_helper = new QFramelessWindowHelper(this, cornerRadius);
}

QDialogEx::~QDialogEx()
{
    if (m_helper) {
        m_helper->detach();
        delete m_helper;
        m_helper = nullptr;
    }
}

void QDialogEx::setExecAnswer(ExecAnswer answer)
{
    execAnswer() = std::move(answer);
}

bool QDialogEx::hasExecAnswer()
{
    return static_cast<bool>(execAnswer());
}

int QDialogEx::exec()
{
    result = ResultOk;
    m_closed = false;
    if (!isVisible())
        setWindowModality(Qt::WindowModal);
    QPointer<QDialogEx> guard(this);
    // The value is copied when the dialog closes, so a dialog that deletes
    // itself on close still answers.
    int answer = result;

    if (execAnswer()) {
        show();
        const ExecAnswer hook = execAnswer();
        const int given = hook(this);
        if (guard && !m_closed) {
            result = given;
            close();
        }
        if (guard)
            answer = result;
        return answer;
    }

    QEventLoop loop;
    connect(this, &QDialogEx::signalClosed, &loop, [&]() {
        answer = result;
        loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    if (!m_closed)
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        answer = result;
    return answer;
}

void QDialogEx::closeWithNo()
{
    result = ResultNo;
    close();
}

void QDialogEx::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous())
        result = ResultClosed;
    m_closed = true;
    emit signalClosed();
    QMainWindow::closeEvent(event);
}
