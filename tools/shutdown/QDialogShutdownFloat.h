#pragma once

// The floating countdown of the scheduled-shutdown tool: a small always-on-top
// panel (320 x 60 content, 336 x 76 with the shadow) that shows the running
// task's action, the time left or the idle state, and a detail line, with a
// button that cancels the task and one that slides the panel into the right
// edge of the screen, where 44 px of it stay visible until the pointer comes.
//
// One per process (instance()), without parent, never destroyed before the
// process ends; hidden until a task starts. Shown by the dialog after a start
// (showFloatFrom, from the dialog's corner) and by the main window after it
// resumed a daily task (showFloat, slid in); it hides itself when the task
// ends, is cancelled here, or fails (it then tells the user why). For tasks
// after a duration (every minute) and idle tasks (every second) it sends the
// dialog the live status sentence (sigUpdateTimeTypeText).
//
// Reads the manager's members; times come from AutoShutdownClock, the idle
// time from platform/power.h. "The screen" is the primary screen's full
// geometry, "the work area" its available one.

#include "widgets/frameless/QDialogEx.h"

#include <QDateTime>
#include <QTimer>

class QLabel;
class QPushButtonKx;
class QPushButtonLw;

class QDialogShutdownFloat : public QDialogEx
{
    Q_OBJECT

public:
    static QDialogShutdownFloat *instance();

    // Slid into the edge at the work area's bottom right (the daily resume).
    void showFloat();
    // From `from` (the dialog's bottom-right corner) to the work area's
    // bottom right, fully visible.
    void showFloatFrom(QPoint from);
    // The running task's status sentence (rich text); empty for no task.
    QString statusText() const;

    bool isFolded() const { return folded; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *countdownLabel() const { return m_countdownLabel; }
    QLabel *detailLabel() const { return m_detailLabel; }
    QPushButtonKx *cancelButton() const { return m_cancelButton; }
    QPushButtonLw *foldButton() const { return m_foldButton; }
    QTimer &panelTimer() { return m_timer; }
    // Where the panel goes in the work area's bottom-right corner.
    QPoint cornerPosition() const;

signals:
    void sigUpdateTimeTypeText(QString sText);
    void sigStopTask();

public slots:
    void slotTimeout();
    void slotBtnCloseClicked();
    void slotBtnFoldClicked();
    void slotTaskDone();
    void slotTaskFailed(int taskType, const QString &reason);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QDialogShutdownFloat();
    void buildBody();
    void refreshTexts();
    void refreshDurationCountdown();
    void refreshIdleTexts();
    void showForceRefusal();
    void dockToEdge();
    void animateGeometry(int x, int y, int midX, int midY);
    // The top at which the panel slides along the right edge: the screen's
    // top when it reached that, above the bottom when it reached that.
    int edgeTop(const QRect &screen) const;

    bool pressed = false;
    bool folded = false;
    QDateTime dueTime; // a task after a duration: when it is due

    QLabel *m_titleLabel = nullptr;
    QLabel *m_countdownLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
    QPushButtonKx *m_cancelButton = nullptr;
    QPushButtonLw *m_foldButton = nullptr;
    QTimer m_timer;
    QString m_normalDetail; // the detail the refusal warning stands in for
    QString m_refusalShown; // the warning as shown; empty when none is
};
