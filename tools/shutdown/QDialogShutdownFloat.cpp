/*
 * Shows the running shutdown task in a small panel and keeps its texts current while it is
 * visible. Showing it fills the labels from the manager's task fields through refreshTexts, which
 * also decides whether m_timer ticks; the ticks then rewrite the texts and send the dialog a fresh
 * sentence. Each text refresh ends in showForceRefusal, so a warning can cover the detail line.
 * Sliding rests on the shared flag folded: a slide into the edge sets it, hovering clears it. The
 * task must be stored in the manager before the panel is shown.
 */
#include "QDialogShutdownFloat.h"

#include "core/SystemUtils.h"
#include "platform/power.h"
#include "tools/shutdown/AutoShutdownClock.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "tools/shutdown/ShutdownStatusText.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTime>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 320;
constexpr int kContentHeight = 60;
// Both detail styles use the same font size and weight, so a text shortened to fit under one also
// fits under the other.
const char kDetailStyle[] = "color:#8B90A0;font-size:11px;font-weight:400;";
const char kRefusalStyle[] = "color:#E5484D;font-size:11px;font-weight:400;";
// What the second row leaves the detail beside the cancel link.
constexpr int kDetailWidth = 196;
constexpr int kAnimationMs = 200;
// What stays on the screen of a panel slid into the right edge, its shadow
// margin included.
constexpr int kVisibleWhenFolded = 44;

const QString kTitle = QStringLiteral("自动关机助手");
// Used both to read the manager's timeText and to print the due time, so it has to match the text
// the dialog composes for a fixed date.
const char *const kDateTimeFormat = "yyyy/MM/dd hh:mm:ss";

// How far an idle task has come, from the threshold "hh:mm" and the user's
// idle time in whole seconds.
struct IdleProgress
{
    bool known = false; // the idle time could be learnt
    int thresholdHours = 0;
    int thresholdMinutes = 0;
    qint64 idle = 0;               // I
    qint64 idleMinutes = 0;        // M: the minutes beyond the whole hours
    // These are zero or negative once the idle time has reached the threshold, because the
    // division truncates towards zero; users of the struct therefore test for values above zero.
    qint64 rh = 0, rm = 0, rs = 0; // what remains: hours, minutes, seconds
};

// Splits the idle time and what is left of the threshold into display units. With "01:30" and
// 2,000,000 ms idle: idle is 2000 s, idleMinutes 33, remaining 5400 - 2000 = 3400 s, which gives
// rh 0, rm 56 and rs 40. An unreadable threshold counts as 00:00.
IdleProgress idleProgress(const QString &timeText)
{
    IdleProgress p;
    const QTime threshold = QTime::fromString(timeText, QStringLiteral("hh:mm"));
    p.thresholdHours = threshold.isValid() ? threshold.hour() : 0;
    p.thresholdMinutes = threshold.isValid() ? threshold.minute() : 0;
    qint64 idleMsec = 0;
    // The threshold fields are already filled at this point, so a caller can still name the
    // threshold when the idle time is unknown.
    if (!platform::userIdleTime(&idleMsec))
        return p;
    p.known = true;
    const qint64 total = qint64(p.thresholdHours) * 3600 + p.thresholdMinutes * 60;
    p.idle = idleMsec / 1000;
    p.idleMinutes = (p.idle - 3600 * (p.idle / 3600)) / 60;
    const qint64 remaining = total - p.idle;
    p.rh = remaining / 3600;
    p.rm = (remaining - 3600 * p.rh) / 60;
    p.rs = remaining - 3600 * p.rh - 60 * p.rm;
    return p;
}

// Builds the sentence that names the whole threshold rather than what remains; statusText uses it
// wherever there is no remaining time to show.
QString thresholdSentence(const QString &lead, const IdleProgress &p, const QString &name)
{
    return shutdownStatusWords(lead) + shutdownStatusField(QString::number(p.thresholdHours))
           + shutdownStatusWords(QStringLiteral("小时")) + shutdownStatusField(QString::number(p.thresholdMinutes))
           + shutdownStatusWords(QStringLiteral("分钟后自动")) + shutdownStatusField(name);
}

// Plain text keeps characters such as "<" in a refusal reason from being read as markup. The label
// has no parent yet; the layout it is added to gives it one.
QLabel *styledLabel(const QString &style)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

QDialogShutdownFloat *QDialogShutdownFloat::instance()
{
    // The static holds a pointer, so no destructor runs at process exit, when the application
    // object may already be gone. The first call builds the widget and so needs a running
    // QApplication.
    static QDialogShutdownFloat *panel = new QDialogShutdownFloat;
    return panel;
}

QDialogShutdownFloat::QDialogShutdownFloat()
    : QDialogEx(nullptr, 12)
{
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(kTitle);
    QFramelessWindowHelper *h = helper();
    h->setResizable(false);
    h->doubleClickMaximize = false;
    h->centerOnFirstShow = false;
    h->titleHeight = 40;
    // The panel moves itself during a drag, so that it can stop following
    // the pointer once it slid into the edge.
    h->useSystemMove = false;
    // Hands each position back unchanged, so this filter sets no limit on where the panel may be
    // dragged.
    h->positionFilter = [](const QPoint &p) { return p; };
    h->setFixedContentSize(kContentWidth, kContentHeight);
    // Has to come before the connections below, which use the buttons it creates.
    buildBody();

    connect(&m_timer, &QTimer::timeout, this, &QDialogShutdownFloat::slotTimeout);
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    connect(manager, &QAutoShutdownManager::sigTaskDone, this, &QDialogShutdownFloat::slotTaskDone);
    connect(manager, &QAutoShutdownManager::sigTaskFailed, this, &QDialogShutdownFloat::slotTaskFailed);
    connect(manager, &QAutoShutdownManager::sigForceRefusalChanged, this, &QDialogShutdownFloat::showForceRefusal);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialogShutdownFloat::slotBtnCloseClicked);
    connect(m_foldButton, &QPushButton::clicked, this, &QDialogShutdownFloat::slotBtnFoldClicked);
}

// Lays out accent strip, icon, texts and fold button in one row. Of the 320 px, 13 + 30 + 26 go to
// the fixed parts, leaving 251 for the texts; the second row loses 10 and 8 to spacing, so 233
// remain: kDetailWidth takes 196 and the cancel link has 37.
void QDialogShutdownFloat::buildBody()
{
    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    body->setRadius(12, 12, 12, 12);
    auto *central = new QVBoxLayout(centralContent());
    central->setContentsMargins(8, 8, 8, 8);
    central->setSpacing(0);
    central->addWidget(body);

    auto *accent = new QRoundWidget;
    accent->setFixedWidth(13);
    accent->setRadius(12, 0, 0, 12);
    accent->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#4A6CF7"))}, {1.0, QColor(QStringLiteral("#E8870A"))}}, 2);

    auto *iconBox = new QRoundWidget(QColor(QStringLiteral("#F8F9FC")));
    iconBox->setFixedWidth(30);
    auto *icon = new QSvgLabelLw(QString(), QSize(12, 12));
    icon->setSvgData(
        tintSvg(QStringLiteral(":/Img/res/colorsvg/tool-clock.svg"), QColor(QStringLiteral("#4A6CF7"))).toUtf8());
    auto *iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);

    m_titleLabel = styledLabel(QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:bold;"));
    auto *dot = styledLabel(QStringLiteral("color:#8B90A0;font-size:12px;font-weight:bold;"));
    dot->setText(QStringLiteral(" · "));
    m_countdownLabel = styledLabel(QStringLiteral("color:#E8870A;font-size:12px;font-weight:600;"));
    m_detailLabel = styledLabel(QString::fromLatin1(kDetailStyle));
    m_cancelButton = new QPushButtonKx(QStringLiteral("取消"), QPushButtonKx::StyleLink);
    // Clicking or tabbing must not move the keyboard focus to the link.
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setTextPixelSize(12);

    auto *firstRow = new QHBoxLayout;
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(0);
    firstRow->addSpacing(10);
    firstRow->addWidget(m_titleLabel);
    firstRow->addWidget(dot);
    firstRow->addWidget(m_countdownLabel);
    firstRow->addStretch(1);
    auto *secondRow = new QHBoxLayout;
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->setSpacing(0);
    secondRow->addSpacing(10);
    secondRow->addWidget(m_detailLabel);
    secondRow->addStretch(1);
    secondRow->addWidget(m_cancelButton);
    secondRow->addSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    // The gaps of 10, 6 and 10 px leave 34 of the 60 px height for the two text rows.
    texts->addSpacing(10);
    texts->addLayout(firstRow);
    texts->addSpacing(6);
    texts->addLayout(secondRow);
    texts->addSpacing(10);

    m_foldButton = new QPushButtonLw(0, QString(), QSize(26, 60));
    m_foldButton->setToolTip(QStringLiteral("靠边折叠"));
    m_foldButton->setFocusPolicy(Qt::NoFocus);
    // Eight-digit colours are read as alpha, red, green, blue: #0D2C3039 has alpha 13 of 255,
    // about 5 percent, so the background shows through.
    m_foldButton->setBackgroundColors(QColor(QStringLiteral("#FFFFFF")), QColor(QStringLiteral("#0D2C3039")),
                                      QColor(QStringLiteral("#202C3039")), QColor(QStringLiteral("#4ED9D9D9")),
                                      QColor());
    m_foldButton->setImage(QStringLiteral(":/Img/res/icon_fold.svg"), QSize(16, 16), 1);
    QStyleImageButton *style = m_foldButton->imageStyle();
    style->cornerRadius = 12;
    // The insets leave 26 - 10 = 16 by 60 - 44 = 16 px, the size of the fold image.
    style->insets = QMargins(5, 22, 5, 22);
    // The style fields were written directly through the pointer, so the repaint is asked for
    // here.
    m_foldButton->update();

    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(accent);
    row->addWidget(iconBox);
    row->addLayout(texts, 1);
    row->addWidget(m_foldButton);
}

// QRect::right() and bottom() are the last pixels inside the area. For a work area of 1920 x 1040
// at the origin and a panel of 336 x 76 this gives x = 1919 - 336 = 1583 and y = 1039 - 20 - 76 =
// 943, so the panel covers columns 1583 to 1918. The free column also matters to dockToEdge: a
// panel resting here has not reached the screen's right edge and stays put when the pointer
// leaves.
QPoint QDialogShutdownFloat::cornerPosition() const
{
    const QRect area = screenGeometry(true);
    // One column of the work area stays free right of the panel, 21 rows below.
    return QPoint(area.right() - width(), area.bottom() - 20 - height());
}

void QDialogShutdownFloat::showFloat()
{
    refreshTexts();
    move(cornerPosition());
    show();
    const QRect area = screenGeometry(true);
    // On a work area ending at column 1919 the slide passes x = 1583, fully visible, and ends at x
    // = 1876, which leaves columns 1876 to 1919, that is 44, on view.
    animateGeometry(area.right() - (kVisibleWhenFolded - 1), y(), area.right() - width(), y());
    folded = true;
}

void QDialogShutdownFloat::showFloatFrom(QPoint from)
{
    // It ends fully visible in the corner, whatever state it was hidden in:
    // a panel still marked as slid in would jump away at the first hover.
    folded = false;
    move(from);
    show();
    const QPoint corner = cornerPosition();
    // The two zeros mean no middle position, so the panel travels straight from the given point to
    // the corner.
    animateGeometry(corner.x(), corner.y(), 0, 0);
    refreshTexts();
}

void QDialogShutdownFloat::showEvent(QShowEvent *event)
{
    QDialogEx::showEvent(event);
    raise();
}

// Moves the panel without resizing it. A middle position other than (0, 0) is passed at half time,
// 100 ms; this is how a fold first shows the panel in full and then slides it away.
void QDialogShutdownFloat::animateGeometry(int x, int y, int midX, int midY)
{
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(kAnimationMs);
    animation->setStartValue(geometry());
    animation->setEndValue(QRect(QPoint(x, y), size()));
    if (midX != 0 || midY != 0)
        animation->setKeyValueAt(0.5, QRect(QPoint(midX, midY), size()));
    // Without this policy each finished slide would stay behind as a child of a panel that is
    // never destroyed.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QDialogShutdownFloat::hideEvent(QHideEvent *event)
{
    // Nothing to count down while hidden, whoever hid the panel.
    m_timer.stop();
    // A button release may not arrive after hiding; a leftover flag would make the next plain
    // pointer move count as a drag.
    pressed = false;
    QDialogEx::hideEvent(event);
}

// ---- texts ------------------------------------------------------------------

void QDialogShutdownFloat::refreshTexts()
{
    const QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    const QDateTime now = AutoShutdownClock::current().now();
    m_titleLabel->setText(autoShutdownTaskName(manager->taskType));
    switch (manager->timeType) {
    case TimeAtDateTime: {
        m_timer.stop();
        const QDateTime at = QDateTime::fromString(manager->timeText, QString::fromLatin1(kDateTimeFormat));
        // A moment already past gives 0 instead of a negative count, and so does an unreadable
        // text, since secsTo returns 0 for an invalid date.
        const qint64 s = qMax<qint64>(0, now.secsTo(at));
        const qint64 h = s / 3600;
        m_countdownLabel->setText(QStringLiteral("剩余%1小时%2分钟").arg(h).arg((s - 3600 * h) / 60));
        m_detailLabel->setText(manager->timeText);
        break;
    }
    case TimeAfterDuration: {
        const QTime duration = QTime::fromString(manager->timeText, QStringLiteral("hh:mm"));
        m_timer.stop();
        // The clock is read once at the top, so the due time and the first countdown agree.
        // "01:30" adds 5400 s; an unreadable duration adds none.
        dueTime = now.addSecs(duration.isValid() ? duration.hour() * 3600 + duration.minute() * 60 : 0);
        m_timer.start(60000);
        const qint64 s = qMax<qint64>(0, now.secsTo(dueTime));
        const qint64 h = s / 3600;
        const qint64 m = (s - 3600 * h) / 60;
        // Below one hour the count never drops under 1 minute, so even "00:00" is shown as one
        // minute left.
        if (h < 1)
            m_countdownLabel->setText(QStringLiteral("剩余%1分钟").arg(qMax<qint64>(1, m)));
        else
            m_countdownLabel->setText(QStringLiteral("剩余%1小时%2分钟").arg(h).arg(m));
        m_detailLabel->setText(QStringLiteral("预计 ") + dueTime.toString(QString::fromLatin1(kDateTimeFormat)));
        break;
    }
    case TimeDaily: {
        m_timer.stop();
        const QTime at = QTime::fromString(manager->timeText, QStringLiteral("hh:mm:ss"));
        // Positive when today's time has passed. With a daily time of 12:00:00, 15:00 gives 10800,
        // so the next run is tomorrow and 21 hours away; 10:30 gives -5400, which becomes 1 hour
        // 30 minutes today.
        const int d = at.secsTo(now.time());
        if (d > 0) {
            const qint64 n = now.secsTo(QDateTime(now.date().addDays(1), at));
            m_detailLabel->setText(
                QStringLiteral("下次 明日%1 · 约 %2 小时").arg(manager->timeText).arg(n / 3600));
        } else {
            const int r = -d;
            m_detailLabel->setText(
                QStringLiteral("下次 约 %1 小时 %2 分钟").arg(r / 3600).arg((r - 3600 * (r / 3600)) / 60));
        }
        m_countdownLabel->setText(QStringLiteral("每天") + manager->timeText);
        break;
    }
    case TimeWhenIdle: {
        m_timer.stop();
        const QTime threshold = QTime::fromString(manager->timeText, QStringLiteral("hh:mm"));
        // Stands until the first tick a second later, when refreshIdleTexts takes over both
        // labels.
        m_countdownLabel->setText(QStringLiteral("等待空闲"));
        m_detailLabel->setText(QStringLiteral("需连续空闲满%1小时%2分钟")
                                   .arg(threshold.isValid() ? threshold.hour() : 0)
                                   .arg(threshold.isValid() ? threshold.minute() : 0));
        m_timer.start(1000);
        break;
    }
    default: m_timer.stop(); break;
    }
    // Runs last because the cases above have just overwritten the detail, which it must store
    // before covering it with a warning.
    showForceRefusal();
}

void QDialogShutdownFloat::showForceRefusal()
{
    // Said before the time comes: the system would refuse to force the
    // action (a program blocks it and the user may not ignore that, or the
    // action needs an administrator), so it may not happen. The warning
    // takes the detail's place; the detail comes back once it is allowed.
    const QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    const QString reason = manager->forceRefusal();
    const QString current = m_detailLabel->text();
    // If the label still holds the last warning, the stored detail is kept; saving the label's
    // text then would make the warning itself come back as the detail.
    if (m_refusalShown.isEmpty() || current != m_refusalShown)
        m_normalDetail = current; // set by the countdown since
    if (reason.isEmpty()) {
        if (!m_refusalShown.isEmpty()) {
            m_refusalShown.clear();
            m_detailLabel->setStyleSheet(QString::fromLatin1(kDetailStyle));
            m_detailLabel->setToolTip(QString());
            m_detailLabel->setText(m_normalDetail);
        }
        return;
    }
    const QString text = QStringLiteral("到时可能无法%1：%2").arg(autoShutdownTaskName(manager->taskType), reason);
    // The shortened text is stored, not the full one, because the comparison above is made with
    // what the label holds. The tooltip carries the full sentence.
    m_refusalShown = m_detailLabel->fontMetrics().elidedText(text, Qt::ElideRight, kDetailWidth);
    m_detailLabel->setStyleSheet(QString::fromLatin1(kRefusalStyle));
    m_detailLabel->setToolTip(text);
    m_detailLabel->setText(m_refusalShown);
}

// Asks the manager for the kind of task at each tick. The duration case sends the sentence here,
// while refreshIdleTexts sends its own, and sends none when the idle time is unknown.
void QDialogShutdownFloat::slotTimeout()
{
    switch (QAutoShutdownManager::instance()->timeType) {
    case TimeAfterDuration:
        refreshDurationCountdown();
        emit sigUpdateTimeTypeText(statusText());
        break;
    case TimeWhenIdle: refreshIdleTexts(); break;
    default: break;
    }
}

// Counts against the stored dueTime rather than subtracting a minute per tick, so late ticks do
// not add up to an error. The detail line needs no change, as the due time is fixed.
void QDialogShutdownFloat::refreshDurationCountdown()
{
    const qint64 s = qMax<qint64>(0, AutoShutdownClock::current().now().secsTo(dueTime));
    const qint64 h = s / 3600;
    qint64 m = (s - 3600 * h) / 60;
    // Seconds left over after a whole hour must not vanish: 3630 s shows as 1 hour 1 minute, and
    // 45 s as 1 minute. In other cases minutes are rounded down, so 3690 s is also 1 hour 1
    // minute.
    if (m == 0 && s - 3600 * h - 60 * m > 0)
        m = 1;
    if (h > 0)
        m_countdownLabel->setText(QStringLiteral("剩余%1小时%2分钟").arg(h).arg(m));
    else
        m_countdownLabel->setText(QStringLiteral("剩余%1分钟").arg(qMax<qint64>(1, m)));
    showForceRefusal();
}

void QDialogShutdownFloat::refreshIdleTexts()
{
    const IdleProgress p = idleProgress(QAutoShutdownManager::instance()->timeText);
    // Leaves the texts of the previous tick in place when the idle time cannot be read.
    if (!p.known)
        return;
    if (p.idleMinutes > 0) {
        // The largest unit still left decides the wording: 3400 s reads as 56 minutes, 40 s as
        // seconds. Once the threshold is reached no branch applies and the label keeps its last
        // text.
        if (p.rh > 0)
            m_countdownLabel->setText(QStringLiteral("再空闲%1小时%2分钟").arg(p.rh).arg(p.rm));
        else if (p.rm > 0)
            m_countdownLabel->setText(QStringLiteral("再空闲%1分钟").arg(p.rm));
        else if (p.rs > 0)
            m_countdownLabel->setText(QStringLiteral("再空闲%1秒钟").arg(p.rs));
        if (p.thresholdHours > 0)
            m_detailLabel->setText(QStringLiteral("门槛%1小时%2分钟 · 已空闲%3小时%4分钟")
                                       .arg(p.thresholdHours)
                                       .arg(p.thresholdMinutes)
                                       .arg(p.idle / 3600)
                                       .arg(p.idleMinutes));
        else if (p.thresholdMinutes > 0)
            m_detailLabel->setText(
                QStringLiteral("门槛%1分钟 · 已空闲%2分钟").arg(p.thresholdMinutes).arg(p.idleMinutes));
    } else {
        m_countdownLabel->setText(QStringLiteral("等待空闲"));
        m_detailLabel->setText(
            QStringLiteral("需连续空闲满%1小时%2分钟").arg(p.thresholdHours).arg(p.thresholdMinutes));
    }
    showForceRefusal();
    emit sigUpdateTimeTypeText(statusText());
}

// Composes the sentence from the manager's fields and the clock, not from the labels, so the
// dialog can also ask for it when it opens during a running task.
QString QDialogShutdownFloat::statusText() const
{
    const QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    const QString name = autoShutdownTaskName(manager->taskType);
    const QDateTime now = AutoShutdownClock::current().now();
    switch (manager->timeType) {
    case TimeAtDateTime: {
        const QDateTime at = QDateTime::fromString(manager->timeText, QString::fromLatin1(kDateTimeFormat));
        const QString when = at.date().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ')
                             + twoDigits(at.time().hour()) + QLatin1Char(':') + twoDigits(at.time().minute())
                             + QLatin1Char(':') + twoDigits(at.time().second());
        return shutdownStatusWords(QStringLiteral("将于")) + shutdownStatusField(when)
               + shutdownStatusWords(QStringLiteral("自动")) + shutdownStatusField(name);
    }
    case TimeAfterDuration: {
        QDateTime due = dueTime;
        // dueTime is invalid until refreshTexts has handled a duration task; the full duration
        // counted from now stands in for it.
        if (!due.isValid()) {
            const QTime duration = QTime::fromString(manager->timeText, QStringLiteral("hh:mm"));
            due = now.addSecs(duration.isValid() ? duration.hour() * 3600 + duration.minute() * 60 : 0);
        }
        const qint64 s = qMax<qint64>(0, now.secsTo(due));
        const qint64 h = s / 3600;
        qint64 m = (s - 3600 * h) / 60;
        // The same rounding as in refreshDurationCountdown; change both together, or the dialog
        // and the panel will show different times.
        if (m == 0 && s - 3600 * h - 60 * m > 0)
            m = 1;
        if (h < 1)
            return shutdownStatusWords(QStringLiteral("将于"))
                   + shutdownStatusField(QString::number(qMax<qint64>(1, m)))
                   + shutdownStatusWords(QStringLiteral("分钟后自动")) + shutdownStatusField(name);
        return shutdownStatusWords(QStringLiteral("将于")) + shutdownStatusField(QString::number(h))
               + shutdownStatusWords(QStringLiteral("小时")) + shutdownStatusField(QString::number(m))
               + shutdownStatusWords(QStringLiteral("分钟后自动")) + shutdownStatusField(name);
    }
    case TimeDaily: {
        const QTime at = QTime::fromString(manager->timeText, QStringLiteral("hh:mm:ss"));
        const QString when = twoDigits(at.hour()) + QLatin1Char(':') + twoDigits(at.minute()) + QLatin1Char(':')
                             + twoDigits(at.second());
        return shutdownStatusWords(QStringLiteral("将于每天")) + shutdownStatusField(when)
               + shutdownStatusWords(QStringLiteral("自动")) + shutdownStatusField(name);
    }
    case TimeWhenIdle: {
        // The tests run from the least known to the most precise: idle time unknown, still
        // waiting, then hours, minutes or seconds left, and last the plain threshold when none
        // remains.
        const IdleProgress p = idleProgress(manager->timeText);
        if (!p.known)
            return thresholdSentence(QStringLiteral("电脑空闲满"), p, name);
        if (p.idleMinutes == 0)
            return thresholdSentence(QStringLiteral("正在等待电脑空闲，连续空闲"), p, name);
        const QString lead = shutdownStatusWords(QStringLiteral("再空闲"));
        if (p.rh > 0)
            return lead + shutdownStatusField(QString::number(p.rh)) + shutdownStatusWords(QStringLiteral("小时"))
                   + shutdownStatusField(QString::number(p.rm)) + shutdownStatusWords(QStringLiteral("分钟后自动"))
                   + shutdownStatusField(name);
        if (p.rm > 0)
            return lead + shutdownStatusField(QString::number(p.rm))
                   + shutdownStatusWords(QStringLiteral("分钟后自动")) + shutdownStatusField(name);
        if (p.rs > 0)
            return lead + shutdownStatusField(QString::number(p.rs))
                   + shutdownStatusWords(QStringLiteral("秒钟后自动")) + shutdownStatusField(name);
        return thresholdSentence(QStringLiteral("电脑空闲满"), p, name);
    }
    default: return QString();
    }
}

// ---- cancel, done, failed ----------------------------------------------------

void QDialogShutdownFloat::slotBtnCloseClicked()
{
    const int answer = MessageDialog::showMessage(nullptr, QStringLiteral("确定要取消当前任务吗？"), kTitle, 0x24,
                                                  QStringLiteral("确定"), QStringLiteral("取消"));
    // Any answer but yes, whatever way the box was closed, leaves the task running.
    if (answer != QDialogEx::ResultYes)
        return;
    // The manager is stopped before the signal goes out, so receivers find the task already ended.
    // Hiding then stops the timer through hideEvent.
    QAutoShutdownManager::instance()->stopTask(true);
    emit sigStopTask();
    hide();
}

void QDialogShutdownFloat::slotTaskDone()
{
    hide();
}

void QDialogShutdownFloat::slotTaskFailed(int taskType, const QString &reason)
{
    hide();
    // Told after the manager's timer slot has returned, not inside it.
    const QString text = QStringLiteral("未能执行“%1”：%2").arg(autoShutdownTaskName(taskType), reason);
    // The text is captured by value because this slot has returned by the time the box opens.
    QTimer::singleShot(
        0, this, [text]() { MessageDialog::showMessage(nullptr, text, kTitle, 0x10, QStringLiteral("确定")); });
}

// ---- sliding into the right edge -----------------------------------------------

int QDialogShutdownFloat::edgeTop(const QRect &screen) const
{
    const QRect g = geometry();
    if (g.top() <= screen.top())
        return screen.top();
    return qMin(g.top(), screen.bottom() - height() + 1);
}

// Slides the panel away if its right side has reached the last column of the whole screen, and
// otherwise just marks it as free. The flag is set when the slide starts, not when it ends.
void QDialogShutdownFloat::dockToEdge()
{
    const QRect g = geometry();
    const QRect s = screenGeometry(false);
    if (g.right() < s.right()) {
        folded = false;
        return;
    }
    const int top = edgeTop(s);
    animateGeometry(s.right() - (kVisibleWhenFolded - 1), top, s.right() - width(), top);
    folded = true;
}

void QDialogShutdownFloat::slotBtnFoldClicked()
{
    const QPoint corner = cornerPosition();
    // Built by hand rather than through animateGeometry because the second slide has to wait for
    // this one to finish.
    auto *toCorner = new QPropertyAnimation(this, "geometry", this);
    toCorner->setDuration(kAnimationMs);
    toCorner->setStartValue(geometry());
    toCorner->setEndValue(QRect(corner, size()));
    connect(toCorner, &QPropertyAnimation::finished, this, [this, corner]() {
        const int right = corner.x() + width() - 1;
        animateGeometry(right - (kVisibleWhenFolded - 1), y(), right - width(), y());
    });
    toCorner->start(QAbstractAnimation::DeleteWhenStopped);
    // Set at once, while the pointer is still over the button: leaving the panel then does not
    // dock it again, and the next time the pointer enters it slides out.
    folded = true;
}

void QDialogShutdownFloat::enterEvent(QEvent *event)
{
    QDialogEx::enterEvent(event);
    if (!folded)
        return;
    const QRect g = geometry();
    const QRect s = screenGeometry(false);
    // Comes out flush with the edge: on a screen ending at column 1919 x becomes 1919 - 336 + 1 =
    // 1584, so the right side is exactly 1919. That lets dockToEdge slide it back in when the
    // pointer leaves.
    if (g.right() >= s.right())
        animateGeometry(s.right() - width() + 1, edgeTop(s), 0, 0);
    folded = false;
}

void QDialogShutdownFloat::leaveEvent(QEvent *event)
{
    QDialogEx::leaveEvent(event);
    if (!folded)
        dockToEdge();
}

void QDialogShutdownFloat::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    QDialogEx::mousePressEvent(event);
}

void QDialogShutdownFloat::mouseMoveEvent(QMouseEvent *event)
{
    // The base class handles the move first, so the position that dockToEdge looks at is the one
    // after this step of the drag.
    QDialogEx::mouseMoveEvent(event);
    if (!pressed)
        return;
    const QRect s = screenGeometry(false);
    const QPoint p = event->globalPos();
    // Tests include the border pixels because the pointer cannot go beyond the last one on a
    // single screen. Reaching any border ends the drag, but dockToEdge slides the panel only at
    // the right.
    if (p.x() <= s.left() || p.x() >= s.right() || p.y() <= s.top() || p.y() >= s.bottom()) {
        pressed = false;
        // The drag ends here: the panel no longer follows the pointer.
        helper()->resetDragState();
        dockToEdge();
    }
}

void QDialogShutdownFloat::mouseReleaseEvent(QMouseEvent *event)
{
    // If the drag already ended at a border, pressed is false here and the panel is not docked a
    // second time.
    if (pressed && event->button() == Qt::LeftButton)
        dockToEdge();
    pressed = false;
    QDialogEx::mouseReleaseEvent(event);
}
