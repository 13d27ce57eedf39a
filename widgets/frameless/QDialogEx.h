#pragma once

// The frameless dialog base: a QMainWindow decorated by a
// QFramelessWindowHelper, with a transparent central widget
// ("MAIN_CENTRAL_WIDGET") into which a subclass builds its content, and a
// modal exec() that runs a local event loop and returns an int result.
//
// Results use the message-box numbers (ResultOk 1, ResultCancel 2,
// ResultYes 6, ResultNo 7). exec() presets ResultOk; buttons write `result`
// before closing. A close that comes from the window system (Alt+F4, the
// task bar) sets ResultClosed (8), so it is never mistaken for a confirm.
//
// A dialog runs either on the stack through exec() or on the heap with
// WA_DeleteOnClose: exec() returns the result even when the dialog deletes
// itself on close. Destroying the dialog detaches and frees its helper first.

#include <QMainWindow>

#include <functional>

class QFramelessWindowHelper;
class QRoundWidget;

class QDialogEx : public QMainWindow
{
    Q_OBJECT

public:
    enum Result {
        ResultOk = 1,
        ResultCancel = 2,
        ResultYes = 6,
        ResultNo = 7,
        ResultClosed = 8,
    };

    QDialogEx(QWidget *parent, int cornerRadius);
    ~QDialogEx() override;

    QFramelessWindowHelper *helper() const { return m_helper; }
    QWidget *centralContent() const { return m_centralWidget; }

    virtual int exec();

    // What exec() returns; written by subclasses and callers before closing.
    int result = ResultOk;

    // Test seam: while set, exec() shows the dialog and hands it to the
    // answer; unless the answer closed the dialog itself (for instance by
    // clicking one of its buttons), exec() closes it with the value the
    // answer returns. Only tests install one; pass an empty function to
    // clear it.
    using ExecAnswer = std::function<int(QDialogEx *)>;
    static void setExecAnswer(ExecAnswer answer);
    static bool hasExecAnswer();

public slots:
    void closeWithNo();

signals:
    void signalClosed();

protected:
    void closeEvent(QCloseEvent *event) override;

    // The frame that most dialogs share: not resizable, content fixed at
    // `contentWidth` x `contentHeight`, the title bar (bold `title`, 40 px,
    // only the close button in the chrome-icon style, "#FAFBFC") over a white
    // body with its two bottom corners rounded (8), in the shadow margin.
    // The title bar's button closes the dialog. Returns the body, for the
    // subclass's content.
    QRoundWidget *buildTitledFrame(const QString &title, int contentWidth, int contentHeight);

private:
    void keepAboveOwner();

    QFramelessWindowHelper *m_helper = nullptr;
    QWidget *m_centralWidget = nullptr;
    bool m_closed = false;
};
