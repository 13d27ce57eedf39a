#pragma once

// The window catcher ("窗口抓取器", 520 x 400 content): it finds out which
// program owns a window, typically a pop-up advertisement. "开始抓取"
// freezes the desktop under QDialogCatcher; the window the user clicks
// shows its title and its process's program path, memory and CPU use
// (refreshed every second), and three actions act on that process: open the
// program's folder, end the process, end it and delete its program file.
//
// The caught process is held by a process handle (platform/foreignwindows.h),
// shared with its CPU sampler, and both actions that end it act on that
// handle only, never on a process id that the system may have given to
// another process meanwhile. Each asks the user first. Once the caught
// process has exited, its end and delete buttons are disabled.
//
// States: 0 idle, 1 catching, 2 target locked; the page stack shows the
// page of the state. Windows of this program cannot be caught.
//
// Not modal; deleted when closed. The tool launcher creates it as a child of
// the main window and raises an existing one instead of making a second.

#include "platform/foreignwindows.h"
#include "widgets/frameless/QDialogEx.h"

#include <QList>
#include <QPointer>
#include <QTimer>

class QDialogCatcher;
class QIconWidget;
class QLabel;
class QPushButtonKx;
class QRoundWidget;
class QStackedWidget;
class QTaskGetCPUUsage;

class QDialogToolCatchWindow : public QDialogEx
{
    Q_OBJECT

public:
    enum State { StateIdle = 0, StateCatching = 1, StateLocked = 2 };

    explicit QDialogToolCatchWindow(QWidget *parent = nullptr);
    ~QDialogToolCatchWindow() override;

    int state() const { return m_state; }
    // The id of the caught window's process; -1 when none.
    qint64 processId() const { return m_processId; }
    // The handle of the caught process while it is held (null once it exited).
    platform::ProcessHandlePtr processHandle() const { return m_process; }

    // For the tests.
    QPushButtonKx *startButton() const { return m_startButton; }
    QPushButtonKx *openPathButton() const { return m_openPathButton; }
    QPushButtonKx *killButton() const { return m_killButton; }
    QPushButtonKx *deleteButton() const { return m_deleteButton; }
    QLabel *titleValue() const { return m_titleValue; }
    QLabel *pathValue() const { return m_pathValue; }
    QLabel *memoryValue() const { return m_memoryValue; }
    QLabel *cpuValue() const { return m_cpuValue; }
    QLabel *headerSubtitle() const { return m_headerSubtitle; }
    QStackedWidget *pages() const { return m_pages; }
    QDialogCatcher *overlay() const;
    QTimer *memoryTimer() { return &m_memoryTimer; }
    // The sampler of the process caught last, while it runs.
    QTaskGetCPUUsage *cpuSampler() const;

    // A path as shown: a zero-width space between every two characters, so
    // that the label may wrap it anywhere; a path of one character unchanged.
    static QString breakableText(const QString &path);
    // "3.5%".
    static QString cpuText(double cpuUsage);

signals:
    // Tells a running CPU sampler to stop.
    void sigExitCPUTask();

public slots:
    void slotBtnStart();
    void slotBtnOpenPath();
    void slotBtnKill();
    void slotBtnDelete();
    void slotCatchOneWindow(quint64 window);
    void slotTimeout();
    void slotUpdateCPUUsage(double cpuUsage);
    void slotTaskFinished(platform::ProcessHandlePtr process);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildWaitingPage(const QString &image, const QString &title, const QString &subtitle);
    QWidget *buildLockedPage();
    void setState(int state);
    void resetInformation();
    // The path as the path value shows it: breakable, and cut in the middle
    // when it needs more than the label's two lines.
    QString fittedPath(const QString &path) const;
    void showMemory();
    void startSampler(const platform::ProcessHandlePtr &process);
    // The caught process has exited: nothing can be done to it any more.
    void processEnded();
    // Ends the process of `process` when it is still the caught one; true
    // when it was ended (the information is then reset).
    bool endCaughtProcess(const platform::ProcessHandlePtr &process);
    // The user's answer to ending the caught process (and deleting its file).
    bool confirmEnd(bool deleteFile);

    int m_state = -1;
    platform::ProcessHandlePtr m_process;
    qint64 m_processId = -1;
    QString m_programPath;
    QTimer m_memoryTimer;
    QList<QPointer<QTaskGetCPUUsage>> m_samplers;
    QPointer<QDialogCatcher> m_overlay;

    QPushButtonKx *m_startButton = nullptr;
    QPushButtonKx *m_openPathButton = nullptr;
    QPushButtonKx *m_killButton = nullptr;
    QPushButtonKx *m_deleteButton = nullptr;
    QLabel *m_titleValue = nullptr;
    QLabel *m_pathValue = nullptr;
    QLabel *m_memoryValue = nullptr;
    QLabel *m_cpuValue = nullptr;
    QRoundWidget *m_header = nullptr;
    QIconWidget *m_headerIcon = nullptr;
    QLabel *m_headerSubtitle = nullptr;
    QStackedWidget *m_pages = nullptr;
};
