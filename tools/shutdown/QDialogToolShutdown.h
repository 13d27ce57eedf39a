#pragma once

// The window of the scheduled-shutdown tool ("自动关机助手", 520 x 400
// content): six action tiles on the left, four time tiles with their editors
// on the right, a notice check box, and the start and cancel buttons. It hands
// the task to QAutoShutdownManager and shows the floating panel, which stays
// after the dialog is closed; it keeps no task of its own, so a dialog opened
// while a task runs shows that task (inputs locked, cancel button shown).
//
// A task due at once (after a duration or an idle time of 0 hours and 0
// minutes) is started only after the user confirmed it.
//
// Deleted when closed; the tool launcher creates it as a child of the main
// window and raises an existing one instead of making a second.

#include "widgets/frameless/QDialogEx.h"

#include <QDateTime>
#include <QTimer>

class QButtonGroup;
class QCheckBoxKx;
class QDateEditKx;
class QLabel;
class QLineEdit;
class QLineEditKx;
class QPushButtonKx;
class QTimeEditKx;
class QTimeType;

class QDialogToolShutdown : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogToolShutdown(QWidget *parent = nullptr);
    ~QDialogToolShutdown() override;

    // For the tool launcher and the tests.
    QLabel *statusLabel() const { return m_statusLabel; }
    QLabel *systemTimeLabel() const { return m_systemTimeLabel; }
    QPushButtonKx *startButton() const { return m_startButton; }
    QPushButtonKx *cancelButton() const { return m_cancelButton; }
    QCheckBoxKx *notifyCheckBox() const { return m_notifyCheck; }
    QButtonGroup *taskGroup() const { return m_taskGroup; }
    QButtonGroup *timeGroup() const { return m_timeGroup; }
    QDateEditKx *dateEdit() const { return m_dateEdit; }
    QTimeEditKx *timeEdit() const { return m_timeEdit; }
    QLineEditKx *durationHourEdit() const { return m_durationHour; }
    QLineEditKx *durationMinuteEdit() const { return m_durationMinute; }
    QTimeEditKx *dailyTimeEdit() const { return m_dailyTime; }
    QLineEditKx *idleHourEdit() const { return m_idleHour; }
    QLineEditKx *idleMinuteEdit() const { return m_idleMinute; }
    // The eleven editors, in the order of the time tiles.
    QList<QWidget *> editors() const;

public slots:
    void slotTimeout();
    void slotGroupIdChanged(int id);
    void slotBtnStartTask();
    void slotBtnCancelTask();
    void slotUpdateTimeTypeText(QString sText);
    void slotStopTaskFromFloat();
    void slotTaskDone();
    void slotDateTimeChanged(QDateTime dt);
    void slotNorvoTimeChanged(QString sText);
    void slotEditTextChanged(QString sText);

private:
    QWidget *buildTitleBar();
    QWidget *buildStatusBar();
    QWidget *buildTaskTypeColumn();
    QWidget *buildTimeTypeColumn();
    QWidget *buildBottomBar();
    struct TileEditor
    {
        QWidget *widget;
        int gapBefore; // px between it and the item before
    };
    QTimeType *buildTimeTile(const QString &name, const QList<TileEditor> &editors);
    QLineEditKx *makeNumberEdit(int maximum, const QString &text);
    QLabel *makeUnitLabel(const QString &text, const QString &style);
    void updateEditorsEnabled();
    QString composeTaskTimeText() const;
    QString composeTimeText(int timeType) const;
    void setInputsEnabled(bool on);
    void refreshStatusText();
    void showRunning(bool running);
    // Whether the user agrees to a task that runs at once.
    bool confirmImmediate(int taskType);

    QLabel *m_statusLabel = nullptr;
    QLabel *m_systemTimeLabel = nullptr;
    QPushButtonKx *m_startButton = nullptr;
    QPushButtonKx *m_cancelButton = nullptr;
    QCheckBoxKx *m_notifyCheck = nullptr;
    QButtonGroup *m_taskGroup = nullptr;
    QButtonGroup *m_timeGroup = nullptr;
    QTimer m_clock;

    QDateEditKx *m_dateEdit = nullptr;
    QTimeEditKx *m_timeEdit = nullptr;
    QLineEditKx *m_durationHour = nullptr;
    QLineEditKx *m_durationMinute = nullptr;
    QLabel *m_durationHourUnit = nullptr;
    QLabel *m_durationMinuteUnit = nullptr;
    QTimeEditKx *m_dailyTime = nullptr;
    QLineEditKx *m_idleHour = nullptr;
    QLineEditKx *m_idleMinute = nullptr;
    QLabel *m_idleHourUnit = nullptr;
    QLabel *m_idleMinuteUnit = nullptr;
};
