#include "QDialogEx.h"

#include <QWindow>

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVBoxLayout>

#include "widgets/QRoundWidget.h"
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
    // A dialog with an owner is a dialog-type window transient for the
    // owner's window, so that window managers keep it above its owner.
    if (parent)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("MAIN_CENTRAL_WIDGET"));
    m_centralWidget->setMouseTracking(true);
    m_centralWidget->setContentsMargins(0, 0, 0, 0);
    m_centralWidget->setAttribute(Qt::WA_NoSystemBackground);
    m_centralWidget->setAutoFillBackground(false);
    setCentralWidget(m_centralWidget);
    m_helper = new QFramelessWindowHelper(this, cornerRadius);
    // A dialog has the size of its own content, in the search program too.
    m_helper->dropSearchWindowMinimum();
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
    keepAboveOwner();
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

void QDialogEx::keepAboveOwner()
{
    // A modal dialog blocks its owner: the window manager must keep it above
    // the owner, or an owner shown or raised later covers it and the program
    // looks frozen. Window managers keep only dialog-type windows above their
    // owner (WM_TRANSIENT_FOR; the program's group where the owner has no
    // window yet), so the dialog runs as one.
    if (isVisible() || windowType() == Qt::Dialog)
        return;
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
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

QRoundWidget *QDialogEx::buildTitledFrame(const QString &title, int contentWidth, int contentHeight)
{
    m_helper->setResizable(false);
    m_helper->setFixedContentSize(contentWidth, contentHeight);
    QFramelessWindowHelper::TitleBarOptions options;
    options.title = title;
    options.boldTitle = true;
    options.height = 40;
    options.buttons = QFramelessWindowHelper::ChromeCloseButton;
    options.background = QColor(QStringLiteral("#FAFBFC"));
    QRoundWidget *titleBar = m_helper->createTitleBar(options);
    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), 0, 0, 8, 8, m_centralWidget);
    auto *root = new QVBoxLayout(m_centralWidget);
    root->setSpacing(0);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(titleBar, 0);
    root->addWidget(body, 1);
    connect(m_helper, &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int) { close(); });
    return body;
}
