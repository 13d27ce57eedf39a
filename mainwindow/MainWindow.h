#pragma once

// The main window of the desktop organiser. It owns the program's features
// and is the receiver of what other instances send through the
// single-instance channel and of the quit requests.
//
// It carries the window itself, the handling of the channel's messages,
// bringing the window to the front, the screen notifications and the quit
// path.

#include <QMainWindow>

class QScreen;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The event loop's result when the window quits: 0, or 1000 once the
    // user accepted the restart that a change of the high-DPI setting needs.
    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { m_exitCode = code; }

public Q_SLOTS:
    // "active", "DesktopManager=Enable", "DesktopManager=Disable" (exactly)
    // and "NewCustomCard=<folder>" (prefix); each is acted on 10 ms later.
    void slotReceiveMsgFromOtherInstance(const QString &message);
    void slotAddScreenStateChanged(QScreen *screen);
    void slotRemoveScreenStateChanged(QScreen *screen);
    void slotScreenStateChanged(QScreen *screen);
    // Shows the window normally and brings it to the front.
    void showAndActivate();
    // Ends the event loop with exitCode(); runs once.
    void quitApplication(bool forced);
    // Loads the eye-protection temperature (kelvin; below 1: neutral).
    void slotEyeGuardValueChanged(int temperature);

Q_SIGNALS:
    // A folder that a partition should be made from (the desktop host takes it).
    void sigNewCustomCardRequested(const QString &folder);
    // The screens changed while the desktop organiser is on: lay the cards out again.
    void sigRelayoutForScreens();

private:
    int m_exitCode = 0;
    bool m_quitting = false;
};

// The one main window of the process, set at the start of its construction.
extern MainWindow *mainWindowPointer;
