/*
 * Lets the user choose an action and a time, starts or cancels the task through the manager, and
 * shows a sentence that describes it. Before a start the sentence is rebuilt from the inputs at
 * each change; while a task runs the inputs are locked and the floating panel may send live
 * sentences instead. The checked button ids are the task and time types handed to the manager, and
 * composeTimeText turns the matching editors into its time text. The running task lives in the
 * manager, not here, so a newly opened dialog picks its state up from there.
 */
#include "QDialogToolShutdown.h"

#include "core/QStaticManager.h"
#include "tools/shutdown/AutoShutdownClock.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QTaskType.h"
#include "tools/shutdown/QTimeType.h"
#include "tools/shutdown/ShutdownStatusText.h"
#include "widgets/ColorLabel.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/edits/QDateEditKx.h"
#include "widgets/edits/QTimeEditKx.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("自动关机助手");
const QString kClockIcon = QStringLiteral(":/Img/res/colorsvg/tool-clock.svg");
const QString kHeaderStyle = QStringLiteral("color:#5C6178;font-size:11px;font-weight:600;");

// With an owner the layout is installed on that widget; without one it must be added to another
// layout, which then takes it over. Zero margins and spacing mean that gaps come from explicit
// addSpacing calls.
QHBoxLayout *plainRow(QWidget *owner = nullptr)
{
    auto *row = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QLabel *plainLabel(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// Gives the "hh:mm" form that the panel parses: "0" and "59" become "00:59". An empty edit
// converts to 0.
QString hoursMinutesText(const QLineEdit *hours, const QLineEdit *minutes)
{
    return twoDigits(hours->text().toInt()) + QLatin1Char(':') + twoDigits(minutes->text().toInt());
}

} // namespace

QDialogToolShutdown::QDialogToolShutdown(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QFramelessWindowHelper *h = helper();
    h->setResizable(false);
    h->doubleClickMaximize = false;
    h->setFixedContentSize(520, 400);
    // The title bar lies below the 8 px shadow margin.
    h->titleHeight = 48;
    // Closing destroys the dialog, but a running task goes on in the manager; the next dialog
    // restores its state at the end of this constructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(tintedSvgPixmapSquare(kClockIcon, QColor(QStringLiteral("#FFFFFF")), 32, 1)));

    const QFont checkFont = QStaticManager::instance()->appFont(11);
    // The check box and both buttons are created here because buildBottomBar only places them and
    // must find them ready.
    m_notifyCheck = new QCheckBoxKx(QStringLiteral("执行前5分钟提醒我"));
    m_notifyCheck->setFont(checkFont);
    m_startButton = new QPushButtonKx(QStringLiteral("开始任务"), QPushButtonKx::StylePrimary);
    m_cancelButton = new QPushButtonKx(QStringLiteral("取消任务"), QPushButtonKx::StyleOutline);
    for (QPushButtonKx *button : {m_startButton, m_cancelButton}) {
        button->setFixedSize(84, 30);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(QStaticManager::instance()->appFont(12));
        button->setTextPixelSize(12);
        button->setFontWeight(63);
    }

    auto *central = new QVBoxLayout(centralContent());
    central->setContentsMargins(8, 8, 8, 8);
    central->setSpacing(0);
    central->addWidget(buildTitleBar());

    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    body->setRadius(0, 0, 8, 8);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addSpacing(4);
    // The bar is 500 px wide in 520 px of content, so centring leaves 10 px on either side.
    bodyLayout->addWidget(buildStatusBar(), 0, Qt::AlignHCenter);
    auto *columns = plainRow();
    columns->addWidget(buildTaskTypeColumn(), 1);
    columns->addWidget(buildTimeTypeColumn(), 1);
    bodyLayout->addLayout(columns, 1);
    bodyLayout->addWidget(createColorLabel(body, 1, QStringLiteral("#F2F4F8")));
    bodyLayout->addWidget(buildBottomBar());
    central->addWidget(body, 1);

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &QDialogToolShutdown::slotTimeout);
    m_clock.start();
    // Called once directly so that the time label is not blank for the first second. It needs the
    // label made by buildTimeTypeColumn.
    slotTimeout();

    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    // idClicked reports clicks by the user, not setChecked calls, so the restoring code below does
    // not run this slot and has to refresh the text itself.
    connect(m_taskGroup, &QButtonGroup::idClicked, this, &QDialogToolShutdown::slotGroupIdChanged);
    connect(m_timeGroup, &QButtonGroup::idClicked, this, &QDialogToolShutdown::slotGroupIdChanged);
    connect(m_startButton, &QPushButton::clicked, this, &QDialogToolShutdown::slotBtnStartTask);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialogToolShutdown::slotBtnCancelTask);
    connect(panel, &QDialogShutdownFloat::sigUpdateTimeTypeText, this,
            &QDialogToolShutdown::slotUpdateTimeTypeText);
    connect(panel, &QDialogShutdownFloat::sigStopTask, this, &QDialogToolShutdown::slotStopTaskFromFloat);
    connect(manager, &QAutoShutdownManager::sigTaskDone, this, &QDialogToolShutdown::slotTaskDone);
    // A failed action has ended the task as well (the panel says why).
    connect(manager, &QAutoShutdownManager::sigTaskFailed, this, &QDialogToolShutdown::slotTaskDone);
    connect(m_dateEdit, &QDateEditKx::dateTimeChanged, this, &QDialogToolShutdown::slotDateTimeChanged);
    connect(m_timeEdit, &QTimeEditKx::sigTextChanged, this, &QDialogToolShutdown::slotNorvoTimeChanged);
    connect(m_dailyTime, &QTimeEditKx::sigTextChanged, this, &QDialogToolShutdown::slotNorvoTimeChanged);
    // textChanged also fires for changes made by setText, so slotEditTextChanged is entered again
    // when it corrects a text.
    for (QLineEditKx *edit : {m_durationHour, m_durationMinute, m_idleHour, m_idleMinute})
        connect(edit, &QLineEdit::textChanged, this, &QDialogToolShutdown::slotEditTextChanged);

    if (manager->running) {
        // A type of 0, or one without a tile, keeps the tile that the build methods checked by
        // default. The same holds for the time type.
        if (manager->taskType > 0 && m_taskGroup->button(manager->taskType))
            m_taskGroup->button(manager->taskType)->setChecked(true);
        if (manager->timeType > 0 && m_timeGroup->button(manager->timeType))
            m_timeGroup->button(manager->timeType)->setChecked(true);
        m_notifyCheck->setChecked(manager->notify);
        refreshStatusText();
        setInputsEnabled(false);
        showRunning(true);
        // Has to come after refreshStatusText: the editors hold their defaults, not the running
        // task's time, so the sentence composed from them is replaced by the panel's.
        m_statusLabel->setText(panel->statusText());
    } else {
        refreshStatusText();
    }
}

QDialogToolShutdown::~QDialogToolShutdown() = default;

// ---- layout -------------------------------------------------------------------

QWidget *QDialogToolShutdown::buildTitleBar()
{
    auto *bar = new QRoundWidget;
    bar->setFixedHeight(40);
    bar->setRadius(8, 8, 0, 0);
    bar->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#f8faff"))}, {1.0, QColor(QStringLiteral("#ffffff"))}}, 1);
    auto *icon = new QSvgLabelLw(QString(), QSize(14, 14));
    icon->setSvgData(tintSvg(kClockIcon, QColor(QStringLiteral("#4A6CF7"))).toUtf8());
    auto *title = plainLabel(kTitle, QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600"));
    QPushButtonKx *close = QPushButtonKx::createChromeCloseButton(bar);
    // Goes through QWidget::close, so the delete-on-close attribute takes effect.
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *row = plainRow(bar);
    row->addSpacing(16);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(close);
    row->addSpacing(16);
    return bar;
}

QWidget *QDialogToolShutdown::buildStatusBar()
{
    auto *bar = new QRoundWidget;
    bar->setRadius(8, 8, 8, 8);
    bar->setFixedSize(500, 36);
    bar->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#1A1E2E"))}, {1.0, QColor(QStringLiteral("#243056"))}}, 1);
    m_statusLabel = new QLabel;
    // The sentences contain markup, such as the font tag added by refreshStatusText, so the format
    // is fixed instead of being guessed from the text.
    m_statusLabel->setTextFormat(Qt::RichText);
    auto *row = plainRow(bar);
    row->addSpacing(12);
    row->addWidget(m_statusLabel);
    row->addStretch(1);
    return bar;
}

QWidget *QDialogToolShutdown::buildTaskTypeColumn()
{
    auto *column = new QWidget;
    column->setFixedWidth(128);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(4);
    layout->addWidget(plainLabel(QStringLiteral("任务类型"), kHeaderStyle));
    layout->addSpacing(4);
    m_taskGroup = new QButtonGroup(this);
    m_taskGroup->setExclusive(true);
    // The task constant itself becomes the button id, so checkedId can go straight to startTask. A
    // new task type has to lie between the two bounds to get a tile.
    for (int id = TaskShutdown; id <= TaskLock; ++id) {
        auto *tile = new QTaskType(column, autoShutdownTaskName(id));
        m_taskGroup->addButton(tile, id);
        layout->addWidget(tile);
    }
    // An exclusive group that starts with a checked button keeps one checked, because a click
    // cannot uncheck it; checkedId therefore yields a real type.
    m_taskGroup->button(TaskShutdown)->setChecked(true);
    layout->addStretch(1);
    return column;
}

// The callers' maximums of 23 and 59 match what QTime accepts for "hh:mm", which is how the panel
// reads the result; a larger hour would make the time invalid there. The edit is the validator's
// parent, so both are freed together.
QLineEditKx *QDialogToolShutdown::makeNumberEdit(int maximum, const QString &text)
{
    auto *edit = new QLineEditKx;
    edit->setFixedSize(60, 32);
    edit->setValidator(new QIntValidator(0, maximum, edit));
    edit->setAlignment(Qt::AlignCenter);
    edit->setText(text);
    return edit;
}

QLabel *QDialogToolShutdown::makeUnitLabel(const QString &text, const QString &style)
{
    QLabel *label = plainLabel(text, style);
    label->setAlignment(Qt::AlignVCenter);
    return label;
}

// Puts the name on the left and the editors on the right, with gapBefore as the space ahead of
// each. Adding the editors to the tile's layout makes the tile their parent, although the dialog
// keeps pointers to them.
QTimeType *QDialogToolShutdown::buildTimeTile(const QString &name, const QList<TileEditor> &editors)
{
    auto *tile = new QTimeType;
    auto *row = plainRow(tile);
    row->addSpacing(10);
    QLabel *label = plainLabel(name, QStringLiteral("QLabel{color:#1A1E2E;font-size:12px;font-weight:600;}"
                                                    "QLabel:disabled{color:#7F7882A0;}"));
    // Clicks on the name go to the tile.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    row->addStretch(1);
    for (const TileEditor &editor : editors) {
        row->addSpacing(editor.gapBefore);
        row->addWidget(editor.widget, 0, Qt::AlignVCenter);
    }
    row->addSpacing(10);
    return tile;
}

QWidget *QDialogToolShutdown::buildTimeTypeColumn()
{
    // The suggested moment is an hour ahead, and the date comes from the same value: at 23:30 the
    // editors start with 00:30 of the next day, not of today.
    const QDateTime inAnHour = AutoShutdownClock::current().now().addSecs(3600);
    m_dateEdit = new QDateEditKx;
    m_dateEdit->setFixedSize(138, 32);
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Keeps past days from being chosen; a time already gone today can still be entered, and
    // startTask then reports it.
    m_dateEdit->setMinimumDate(AutoShutdownClock::current().now().date());
    m_dateEdit->setDate(inAnHour.date());
    m_dateEdit->setContextMenuPolicy(Qt::NoContextMenu);
    const QTime t = inAnHour.time();
    m_timeEdit = new QTimeEditKx(t.hour(), t.minute(), t.second());
    m_timeEdit->setFixedSize(120, 32);
    m_timeEdit->setContextMenuPolicy(Qt::NoContextMenu);

    const QString durationUnit =
        QStringLiteral("QLabel{color:#7882A0;font-size:12px;} QLabel:disabled{color:#7F7882A0;}");
    m_durationHour = makeNumberEdit(23, QStringLiteral("0"));
    m_durationMinute = makeNumberEdit(59, QStringLiteral("59"));
    m_durationHourUnit = makeUnitLabel(QStringLiteral("时"), durationUnit);
    m_durationMinuteUnit = makeUnitLabel(QStringLiteral("分"), durationUnit);

    m_dailyTime = new QTimeEditKx(12, 0, 0);
    m_dailyTime->setFixedSize(120, 32);
    m_dailyTime->setContextMenuPolicy(Qt::NoContextMenu);

    const QString idleUnit =
        QStringLiteral("QLabel{color:#8B90A0;font-size:12px;} QLabel:disabled{color:#7F7882A0;}");
    m_idleHour = makeNumberEdit(23, QStringLiteral("0"));
    m_idleMinute = makeNumberEdit(59, QStringLiteral("59"));
    m_idleHourUnit = makeUnitLabel(QStringLiteral("时"), idleUnit);
    m_idleMinuteUnit = makeUnitLabel(QStringLiteral("分"), idleUnit);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 14, 14, 14);
    layout->setSpacing(4);
    auto *header = plainRow();
    header->addWidget(plainLabel(QStringLiteral("时间设定"), kHeaderStyle));
    header->addSpacing(16);
    header->addStretch(1);
    m_systemTimeLabel = plainLabel(QString(), QStringLiteral("color:#E8870A;font-size:10px;"));
    header->addWidget(m_systemTimeLabel);
    layout->addLayout(header);
    layout->addSpacing(4);

    // The position in this list becomes the tile's button id, which is compared with the
    // TimeAtDateTime, TimeAfterDuration, TimeDaily and TimeWhenIdle constants. Both this list and
    // names must therefore follow the order of those constants.
    const QList<QList<TileEditor>> tiles = {
        {{m_dateEdit, 0}, {m_timeEdit, 8}},
        {{m_durationHour, 0}, {m_durationHourUnit, 4}, {m_durationMinute, 8}, {m_durationMinuteUnit, 4}},
        {{m_dailyTime, 0}},
        {{m_idleHour, 0}, {m_idleHourUnit, 4}, {m_idleMinute, 8}, {m_idleMinuteUnit, 4}},
    };
    const QStringList names = {QStringLiteral("指定时间"), QStringLiteral("从现在开始"), QStringLiteral("每天"),
                               QStringLiteral("空闲时")};
    m_timeGroup = new QButtonGroup(this);
    m_timeGroup->setExclusive(true);
    for (int id = 0; id < tiles.size(); ++id) {
        QTimeType *tile = buildTimeTile(names.at(id), tiles.at(id));
        m_timeGroup->addButton(tile, id);
        layout->addWidget(tile);
    }
    m_timeGroup->button(TimeAtDateTime)->setChecked(true);
    layout->addStretch(1);
    // Needs the checked tile and all editors, so it comes last: just the editors of the default
    // tile stay enabled.
    updateEditorsEnabled();
    return column;
}

QWidget *QDialogToolShutdown::buildBottomBar()
{
    auto *bar = new QRoundWidget(QColor(QStringLiteral("#FAFBFC")));
    bar->setFixedHeight(49);
    bar->setRadius(0, 0, 8, 8);
    auto *row = plainRow(bar);
    row->addSpacing(12);
    row->addWidget(m_notifyCheck);
    row->addStretch(1);
    row->addWidget(m_startButton);
    // Start and cancel share one place in the row; showRunning keeps exactly one of them visible.
    row->addWidget(m_cancelButton);
    row->addSpacing(10);
    // Hidden explicitly so that showing the dialog does not bring it up with the other children.
    m_cancelButton->hide();
    return bar;
}

// Lists the editors together with their unit labels, so that the labels take on their disabled
// colour too. An editor added to a tile must be entered here, or it would stay usable while a task
// runs.
QList<QWidget *> QDialogToolShutdown::editors() const
{
    return {m_dateEdit,  m_timeEdit, m_durationHour, m_durationMinute, m_durationHourUnit, m_durationMinuteUnit,
            m_dailyTime, m_idleHour, m_idleMinute,   m_idleHourUnit,   m_idleMinuteUnit};
}

// ---- state --------------------------------------------------------------------

void QDialogToolShutdown::updateEditorsEnabled()
{
    // Everything goes off first, then the checked tile's own editors come on, so no case has to
    // know what was enabled before.
    for (QWidget *editor : editors())
        editor->setEnabled(false);
    QList<QWidget *> active;
    switch (m_timeGroup->checkedId()) {
    case TimeAtDateTime: active = {m_dateEdit, m_timeEdit}; break;
    case TimeAfterDuration:
        active = {m_durationHour, m_durationMinute, m_durationHourUnit, m_durationMinuteUnit};
        break;
    case TimeDaily: active = {m_dailyTime}; break;
    case TimeWhenIdle: active = {m_idleHour, m_idleMinute, m_idleHourUnit, m_idleMinuteUnit}; break;
    default: break;
    }
    for (QWidget *editor : active)
        editor->setEnabled(true);
}

// Turned off while a task runs, so that the visible choices cannot be changed under it. The start
// and cancel buttons are left to showRunning.
void QDialogToolShutdown::setInputsEnabled(bool on)
{
    for (QAbstractButton *tile : m_taskGroup->buttons())
        tile->setEnabled(on);
    for (QAbstractButton *tile : m_timeGroup->buttons())
        tile->setEnabled(on);
    for (QWidget *editor : editors())
        editor->setEnabled(on);
    m_notifyCheck->setEnabled(on);
}

void QDialogToolShutdown::showRunning(bool running)
{
    m_cancelButton->setVisible(running);
    m_startButton->setVisible(!running);
}

// Stops just before the name of the action, which refreshStatusText appends. The panel's
// statusText differs in this: its sentences already contain the name.
QString QDialogToolShutdown::composeTaskTimeText() const
{
    switch (m_timeGroup->checkedId()) {
    case TimeAtDateTime: {
        const QTime t = m_timeEdit->time();
        return shutdownStatusWords(QStringLiteral("将于"))
               + shutdownStatusField(m_dateEdit->date().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ')
                                     + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute())
                                     + QLatin1Char(':') + twoDigits(t.second()))
               + shutdownStatusWords(QStringLiteral("自动"));
    }
    case TimeAfterDuration:
        // Takes the edits' own texts, which slotEditTextChanged has brought into shape before it
        // asks for a refresh.
        return shutdownStatusWords(QStringLiteral("将于")) + shutdownStatusField(m_durationHour->text())
               + shutdownStatusWords(QStringLiteral("小时")) + shutdownStatusField(m_durationMinute->text())
               + shutdownStatusWords(QStringLiteral("分钟后自动"));
    case TimeDaily: {
        const QTime t = m_dailyTime->time();
        return shutdownStatusWords(QStringLiteral("将于每天"))
               + shutdownStatusField(twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute())
                                     + QLatin1Char(':') + twoDigits(t.second()))
               + shutdownStatusWords(QStringLiteral("自动"));
    }
    case TimeWhenIdle:
        return shutdownStatusWords(QStringLiteral("电脑空闲满")) + shutdownStatusField(m_idleHour->text())
               + shutdownStatusWords(QStringLiteral("小时")) + shutdownStatusField(m_idleMinute->text())
               + shutdownStatusWords(QStringLiteral("分钟后自动"));
    default: return QString();
    }
}

void QDialogToolShutdown::refreshStatusText()
{
    QAbstractButton *task = m_taskGroup->checkedButton();
    // The leading space inside the font tag separates the action from the sentence. Without a
    // checked tile the action is simply left empty.
    m_statusLabel->setText(composeTaskTimeText()
                           + QStringLiteral("<font style = \"font-size:11px; color:#FE8A10;\"> ")
                           + (task ? task->text() : QString()) + QStringLiteral("</font>"));
}

// The forms must match what the panel parses: "2030/01/02 08:05:00" for a fixed date, "01:30" for
// a duration or idle threshold, "08:05:00" for a daily time. HH gives the 24-hour clock.
QString QDialogToolShutdown::composeTimeText(int timeType) const
{
    switch (timeType) {
    case TimeAtDateTime:
        return m_dateEdit->date().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ')
               + m_timeEdit->time().toString(QStringLiteral("HH:mm:ss"));
    case TimeAfterDuration: return hoursMinutesText(m_durationHour, m_durationMinute);
    case TimeDaily: return m_dailyTime->time().toString(QStringLiteral("HH:mm:ss"));
    case TimeWhenIdle: return hoursMinutesText(m_idleHour, m_idleMinute);
    default: return QString();
    }
}

// ---- slots --------------------------------------------------------------------

void QDialogToolShutdown::slotTimeout()
{
    // Uses the same clock as the panel's countdown, so the time shown here and the time left there
    // agree.
    m_systemTimeLabel->setText(
        QStringLiteral("系统时间 ")
        + AutoShutdownClock::current().now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

void QDialogToolShutdown::slotGroupIdChanged(int)
{
    refreshStatusText();
    // Both groups share this slot. Changing the action leaves the editors alone; changing the kind
    // of time decides which of them can be used.
    if (sender() == m_timeGroup)
        updateEditorsEnabled();
}

void QDialogToolShutdown::slotDateTimeChanged(QDateTime)
{
    refreshStatusText();
}

void QDialogToolShutdown::slotNorvoTimeChanged(QString)
{
    refreshStatusText();
}

// Corrects the edit that was typed in and then refreshes the sentence. A correction calls setText,
// which enters this slot again with the new text; that inner call finds nothing more to correct,
// or corrects further, until the text is stable.
void QDialogToolShutdown::slotEditTextChanged(QString sText)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (!edit)
        return;
    if (edit == m_durationMinute || edit == m_idleMinute) {
        // Minutes are padded: "5" becomes "05" and an empty edit "00". The length test ends the
        // repetition, since a text of two characters is left as it is.
        if (sText.length() != 2)
            edit->setText(twoDigits(sText.toInt()));
    } else if (edit == m_durationHour || edit == m_idleHour) {
        const int value = sText.toInt();
        // Hours lose leading zeros: "07" becomes "7" and an empty edit "0". Setting "0" over "0"
        // changes nothing, so no further signal follows.
        if (sText.isEmpty() || sText.startsWith(QLatin1Char('0')))
            edit->setText(QString::number(value));
        else if (value > 23)
            edit->setText(QString::number(value / 10));
    }
    refreshStatusText();
}

// Returns true for an explicit yes; closing the box in another way counts as a no, and the task is
// not started.
bool QDialogToolShutdown::confirmImmediate(int taskType)
{
    const QString text = QStringLiteral("时间设定为0小时0分钟，“%1”将立即执行。确定要开始任务吗？")
                             .arg(autoShutdownTaskName(taskType));
    return MessageDialog::showMessage(this, text, QStringLiteral("开始任务"), 0x24, QStringLiteral("确定"),
                                      QStringLiteral("取消"))
           == QDialogEx::ResultYes;
}

void QDialogToolShutdown::slotBtnStartTask()
{
    const int taskType = m_taskGroup->checkedId();
    const int timeType = m_timeGroup->checkedId();
    const bool notify = m_notifyCheck->isChecked();
    const QString timeText = composeTimeText(timeType);
    // A task due at once leaves no time to change one's mind: ask first.
    if ((timeType == TimeAfterDuration || timeType == TimeWhenIdle) && timeText == QLatin1String("00:00")
        && !confirmImmediate(taskType))
        return;

    // The panel reads the task from the manager when it is shown, so the start has to succeed
    // before showFloatFrom is called.
    const int code = QAutoShutdownManager::instance()->startTask(taskType, timeType, timeText, notify);
    if (code == 0) {
        // The panel starts its slide at the dialog's last pixel at the bottom right, which makes
        // it seem to come out of the dialog.
        const QRect g = geometry();
        QDialogShutdownFloat::instance()->showFloatFrom(QPoint(g.right(), g.bottom()));
        setInputsEnabled(false);
        showRunning(true);
        return;
    }
    // The text for codes other than -1 and -2, which get their own wording below. After a failure
    // the inputs stay enabled, so the user can correct the time and try again.
    QString text = QStringLiteral("启动任务失败，错误的时间设定格式！");
    if (code == -1)
        text = QStringLiteral("启动任务失败，当前已过了指定时间！");
    else if (code == -2)
        text = QStringLiteral("启动任务失败，时间设置不能为负数！");
    MessageDialog::showMessage(this, text, QStringLiteral("开始任务"), 0x10, QStringLiteral("确定"));
}

void QDialogToolShutdown::slotBtnCancelTask()
{
    const int answer = MessageDialog::showMessage(this, QStringLiteral("确定要取消当前任务吗？"), kTitle, 0x24,
                                                  QStringLiteral("确定"), QStringLiteral("取消"));
    if (answer == QDialogEx::ResultNo)
        return;
    // This path does not go through the panel's cancel button, so its sigStopTask is not sent and
    // the dialog resets itself here. Hiding the panel also stops its timer, and with it the live
    // sentences.
    QAutoShutdownManager::instance()->stopTask(true);
    showRunning(false);
    setInputsEnabled(true);
    QDialogShutdownFloat::instance()->hide();
}

void QDialogToolShutdown::slotUpdateTimeTypeText(QString sText)
{
    // The panel's sentence is complete, action included, so it replaces the whole label instead of
    // passing through refreshStatusText.
    m_statusLabel->setText(sText);
}

void QDialogToolShutdown::slotStopTaskFromFloat()
{
    // The panel has already stopped the task and hides itself after the signal; just the dialog's
    // own controls remain to be reset.
    showRunning(false);
    setInputsEnabled(true);
}

void QDialogToolShutdown::slotTaskDone()
{
    showRunning(false);
    setInputsEnabled(true);
    // Replaces the last sentence of the ended task with one for the inputs as they stand, which
    // can now be changed again.
    refreshStatusText();
}
