/*
 * Lets the user catch a window, shows what can be read of its process, and ends that process or
 * deletes its program file on request. slotBtnStart() hands over to the overlay, whose signal
 * leads to slotCatchOneWindow(); that drops the former process, fills the labels and starts the
 * memory timer and a CPU sampler thread. m_process marks what is caught now: the timer, the
 * sampler's results and the ending actions test it or compare with it, so late results are dropped
 * once it is cleared or replaced. Whichever of timer and sampler first notices an exit leads to
 * processEnded().
 */
#include "QDialogToolCatchWindow.h"

#include "core/ImageHelpers.h"
#include "core/SystemUtils.h"
#include "tools/catcher/QDialogCatcher.h"
#include "tools/catcher/QTaskGetCPUUsage.h"
#include "tools/data/ToolsLog.h"
#include "widgets/QIconWidget.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTargetIcon = QStringLiteral(":/Img/res/colorsvg/tool-target.svg");
const QString kRadarImage = QStringLiteral(":/Img/res/tool_wingrab_radar.svg");
const QString kCrosshairImage = QStringLiteral(":/Img/res/tool_wingrab_crosshair.svg");
const QChar kZeroWidthSpace(0x200B);
// Stands for a value that was reset or that a catch could not read; kInitialValue is seen only
// until the first reset.
const QString kNoValue = QStringLiteral("--");
const QString kInitialValue = QStringLiteral("---");

const QString kCaptionStyle = QStringLiteral("font-size:10px;color:#94A3B8;");
const QString kValueStyle = QStringLiteral("font-size:14px;font-weight:600;color:#FFFFFF;");
const QString kPathStyle = QStringLiteral("font-size:12px;font-weight:600;color:#7DD3FC;");
const QString kHintStyle = QStringLiteral("color:#8B90A0;font-size:11px;");

// The width inside the locked page's margins, where the values are shown.
constexpr int kPageInnerWidth = 322;
constexpr int kMemoryTimerMs = 1000;
// Time for the dialog to paint its catching look before the screen is taken.
constexpr int kGrabDelayMs = 10;
// How long closing the dialog waits for a sampler that was told to stop.
constexpr int kSamplerWaitMs = 2000;

// A question answered with the first button (the action).
constexpr int kDestructiveQuestion = 0x30000000 | 0x30 | 4; // default No, warning icon, two buttons

// The look of the header and the start button in one state. The texts are only marked for
// translation here and translated by setState() on use, so their context must stay the name of the
// class whose tr() looks them up.
struct StateLook
{
    const char *gradient[3]; // at 0, 0.42 and 1, left to right
    const char *subtitle;
    const char *iconBackground;
    const char *iconForeground;
    const char *startText;
    QPushButtonKx::Style startStyle;
};

// Indexed by the state's number, so the entries must keep the order idle, catching, locked.
const StateLook kLooks[] = {
    {{"#3d56d9", "#4a6cf7", "#6b8cff"},
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "点击「开始抓取」，将鼠标移动到目标窗口即可锁定信息"),
     "#29FFFFFF",
     "#FFFFFF",
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "开始抓取"),
     QPushButtonKx::StylePrimary},
    {{"#334155", "#475569", "#64748b"},
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "桌面已静止 · 将十字移到目标后单击"),
     "#47FFB020",
     "#FFB020",
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "取消抓取"),
     QPushButtonKx::StyleOutline},
    {{"#3d56d9", "#4a6cf7", "#6b8cff"},
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "目标已锁定 · 可执行进程或文件操作"),
     "#3820D1ED",
     "#20D1ED",
     QT_TRANSLATE_NOOP("QDialogToolCatchWindow", "重新抓取"),
     QPushButtonKx::StyleOutline},
};

// The label is made without a parent; the layout it is added to, or a setParent() call, has to
// give it an owner.
QLabel *styledLabel(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    // Titles and paths come from other programs: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QHBoxLayout *plainRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

QRoundWidget *pagePanel()
{
    auto *page = new QRoundWidget;
    page->setRadius(12, 12, 12, 12);
    page->setBackgroundGradient(
        {{0.0, QColor(QStringLiteral("#0F172A"))}, {1.0, QColor(QStringLiteral("#1E293B"))}}, 2);
    return page;
}

} // namespace

QDialogToolCatchWindow::QDialogToolCatchWindow(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QFramelessWindowHelper *h = helper();
    h->setResizable(false);
    h->doubleClickMaximize = false;
    h->setFixedContentSize(520, 400);
    // The drag strip is measured from the window's edge, 8 px of shadow above the content.
    h->titleHeight = 52 + 8;
    // Closing deletes the dialog, so it must be made with new, and a plain pointer to it is not
    // valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("窗口抓取器"));
    setWindowIcon(QIcon(tintedSvgPixmapSquare(kTargetIcon, QColor(QStringLiteral("#FFFFFF")), 32, 1)));

    // The four buttons are made before buildBody(), which puts them into its layouts.
    m_startButton = new QPushButtonKx(tr("开始抓取"), QPushButtonKx::StylePrimary);
    m_startButton->setFixedSize(486, 42);
    m_openPathButton = new QPushButtonKx(tr("打开文件路径"), QPushButtonKx::StyleOutline);
    m_killButton = new QPushButtonKx(tr("结束进程"), QPushButtonKx::StyleDangerOutline);
    m_deleteButton = new QPushButtonKx(tr("删除文件"), QPushButtonKx::StyleOutline);
    for (QPushButtonKx *button : {m_openPathButton, m_killButton, m_deleteButton}) {
        button->setFixedSize(120, 56);
        // Each button waits for a catch to deliver what its action needs: a held process for
        // ending, a known path for the folder, both for deleting.
        button->setEnabled(false);
    }
    for (QPushButtonKx *button : {m_startButton, m_openPathButton, m_killButton, m_deleteButton})
        button->setFocusPolicy(Qt::NoFocus);

    auto *central = new QVBoxLayout(centralContent());
    // Leaves the window's shadow free on each side; its 8 px are also counted in titleHeight
    // above, so the two change together.
    central->setContentsMargins(8, 8, 8, 8);
    central->setSpacing(0);
    central->addWidget(buildHeader(), 0);
    central->addWidget(buildBody(), 1);

    m_memoryTimer.setInterval(kMemoryTimerMs);
    connect(&m_memoryTimer, &QTimer::timeout, this, &QDialogToolCatchWindow::slotTimeout);
    connect(m_startButton, &QPushButton::clicked, this, &QDialogToolCatchWindow::slotBtnStart);
    connect(m_openPathButton, &QPushButton::clicked, this, &QDialogToolCatchWindow::slotBtnOpenPath);
    connect(m_killButton, &QPushButton::clicked, this, &QDialogToolCatchWindow::slotBtnKill);
    connect(m_deleteButton, &QPushButton::clicked, this, &QDialogToolCatchWindow::slotBtnDelete);

    // Comes last because it writes to the header, the start button and the page stack, which exist
    // only after the builders have run.
    setState(StateIdle);
}

QDialogToolCatchWindow::~QDialogToolCatchWindow()
{
    // The samplers are told to stop before the first wait, so they can wind down side by side. The
    // time limit holds for each of them: two that do not end would keep the dialog closing for up
    // to 4 seconds.
    m_memoryTimer.stop();
    m_process.reset();
    emit sigExitCPUTask();
    // A sampler reads the process on its own thread: let it end before the
    // program may go on to quit.
    for (const QPointer<QTaskGetCPUUsage> &sampler : qAsConst(m_samplers)) {
        // Null for a sampler that has already finished and deleted itself.
        if (sampler)
            sampler->wait(kSamplerWaitMs);
    }
}

QDialogCatcher *QDialogToolCatchWindow::overlay() const
{
    return m_overlay;
}

// Null before the first catch, and again once the newest sampler has finished and deleted itself,
// since the list holds guarded pointers.
QTaskGetCPUUsage *QDialogToolCatchWindow::cpuSampler() const
{
    return m_samplers.isEmpty() ? nullptr : m_samplers.last().data();
}

// ---- layout -------------------------------------------------------------------

QWidget *QDialogToolCatchWindow::buildHeader()
{
    m_header = new QRoundWidget;
    m_header->setFixedHeight(68);
    m_header->setRadius(8, 8, 0, 0);

    m_headerIcon = new QIconWidget;
    m_headerIcon->setFixedSize(32, 32);
    m_headerIcon->image().loadSvgData(tintSvg(kTargetIcon, QColor(QStringLiteral("#FFFFFF"))).toUtf8(), 1, 1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addStretch(1);
    texts->addWidget(
        styledLabel(tr("窗口抓取器"), QStringLiteral("color:#FFFFFF;font-size:16px;font-weight:bold")));
    texts->addSpacing(4);
    // Empty here; setState() fills it at the end of the constructor.
    m_headerSubtitle = styledLabel(QString(), QStringLiteral("color:#D1FFFFFF;font-size:11px;font-weight:400"));
    texts->addWidget(m_headerSubtitle);
    texts->addStretch(1);

    QPushButtonKx *closeButton = QPushButtonKx::createAuthCloseButton(m_header);
    connect(closeButton, &QPushButton::clicked, this, [this]() {
        // Set before close(), so that the result is in place while the dialog closes.
        result = ResultNo;
        close();
    });

    auto *row = plainRow();
    m_header->setLayout(row);
    row->addSpacing(16);
    row->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(closeButton, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    return m_header;
}

QWidget *QDialogToolCatchWindow::buildBody()
{
    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    body->setRadius(0, 0, 8, 8);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *content = new QWidget;
    // The name keeps the style sheet to this one widget; a rule without it would colour the
    // widgets inside as well.
    content->setObjectName(QStringLiteral("OBJ_CONTENT"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#OBJ_CONTENT{background:#EEF1F7}"));
    m_pages = new QStackedWidget;
    m_pages->setFixedSize(354, 200);
    // setState() uses the state's number as the page index, so the pages must be added in the
    // order idle, catching, locked.
    m_pages->addWidget(buildWaitingPage(kRadarImage, tr("等待锁定目标"), tr("尚未抓取任何窗口")));
    m_pages->addWidget(
        buildWaitingPage(kCrosshairImage, tr("对准目标窗口后点击锁定"), tr("桌面画面已冻结，移动十字选择窗口")));
    m_pages->addWidget(buildLockedPage());
    auto *actions = new QVBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addSpacing(16);
    actions->addWidget(m_killButton);
    actions->addWidget(m_deleteButton);
    actions->addWidget(m_openPathButton);
    actions->addStretch(1);
    auto *columns = plainRow();
    content->setLayout(columns);
    columns->addSpacing(16);
    columns->addWidget(m_pages);
    columns->addStretch(1);
    columns->addLayout(actions);
    columns->addSpacing(16);
    layout->addWidget(content, 1);

    layout->addSpacing(14);
    layout->addWidget(m_startButton, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto *hint = plainRow();
    hint->addStretch(1);
    hint->addWidget(styledLabel(tr("按  "), kHintStyle));
    hint->addWidget(styledLabel(QStringLiteral(" ESC "),
                                kHintStyle + QStringLiteral("background:#e1e1e1;border-radius:4px;")));
    hint->addWidget(styledLabel(tr("  键退出抓取"), kHintStyle));
    hint->addStretch(1);
    layout->addLayout(hint);
    layout->addSpacing(14);
    return body;
}

QWidget *QDialogToolCatchWindow::buildWaitingPage(const QString &image, const QString &title,
                                                  const QString &subtitle)
{
    QRoundWidget *page = pagePanel();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(new QSvgLabelLw(image, QSize(64, 64)), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(styledLabel(title, QStringLiteral("color:#FFFFFF;font-size:13px;font-weight:bold;")), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(styledLabel(subtitle, QStringLiteral("color:#94A3B8;font-size:11px;")), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget *QDialogToolCatchWindow::buildLockedPage()
{
    QRoundWidget *page = pagePanel();
    auto *layout = new QVBoxLayout(page);
    // The page is 354 wide and loses 16 on each side, which gives the 322 of kPageInnerWidth.
    // Title and path are cut to that width, so a change to the page or its margins must be carried
    // over to the constant.
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);

    m_titleValue = styledLabel(kInitialValue, kValueStyle);
    m_memoryValue = styledLabel(kInitialValue, kValueStyle);
    // As wide as its caption below, so that the CPU column starts at 155 + 12 = 167 in both rows.
    m_memoryValue->setFixedWidth(155);
    m_cpuValue = styledLabel(kInitialValue, kValueStyle);
    m_pathValue = styledLabel(kInitialValue, kPathStyle);
    // fittedPath() measures against this height, so it decides how much of a long path stays
    // visible.
    m_pathValue->setFixedHeight(36);
    m_pathValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pathValue->setWordWrap(true);

    layout->addWidget(styledLabel(tr("标题："), kCaptionStyle));
    layout->addSpacing(4);
    layout->addWidget(m_titleValue);
    layout->addSpacing(16);
    auto *captions = plainRow();
    QLabel *memoryCaption = styledLabel(tr("内存占用："), kCaptionStyle);
    memoryCaption->setFixedWidth(155);
    captions->addWidget(memoryCaption);
    captions->addSpacing(12);
    captions->addWidget(styledLabel(tr("CPU占用："), kCaptionStyle));
    captions->addStretch(1);
    layout->addLayout(captions);
    layout->addSpacing(4);
    auto *values = plainRow();
    values->addWidget(m_memoryValue);
    values->addSpacing(12);
    values->addWidget(m_cpuValue);
    values->addStretch(1);
    layout->addLayout(values);
    layout->addSpacing(16);
    layout->addWidget(styledLabel(tr("文件路径："), kCaptionStyle));
    layout->addSpacing(4);
    layout->addWidget(m_pathValue);
    layout->addStretch(1);

    // Placed by hand, over the layout.
    QLabel *badge = styledLabel(QStringLiteral("LOCKED"),
                                QStringLiteral("background:#22D3EF;color:#083344;font-size:11px;font-weight:bold;"
                                               "border-radius:10px;"));
    badge->setParent(page);
    badge->setAlignment(Qt::AlignCenter);
    // The layout neither moves the badge nor keeps room for it: it ends at 280 + 56 = 336 of the
    // page's 354 and has to be moved by hand if the page's width changes.
    badge->setGeometry(280, 16, 56, 20);
    return page;
}

// ---- state ----------------------------------------------------------------------

void QDialogToolCatchWindow::setState(int state)
{
    // Any other number has no page and would read outside kLooks.
    if (state < StateIdle || state > StateLocked)
        return;
    m_state = state;
    const StateLook &look = kLooks[state];
    m_header->setBackgroundGradient({{0.0, QColor(QLatin1String(look.gradient[0]))},
                                     {0.42, QColor(QLatin1String(look.gradient[1]))},
                                     {1.0, QColor(QLatin1String(look.gradient[2]))}},
                                    1);
    m_headerSubtitle->setText(tr(look.subtitle));
    m_headerIcon->setColors(QLatin1String(look.iconBackground), QLatin1String(look.iconForeground));
    m_startButton->setText(tr(look.startText));
    if (m_startButton->buttonStyle() != look.startStyle)
        m_startButton->setButtonStyle(look.startStyle);
    m_pages->setCurrentIndex(state);
}

// Clears only what is shown and the path. The callers clear the handle and the process id and stop
// the timer and the sampler themselves; the state is not touched.
void QDialogToolCatchWindow::resetInformation()
{
    for (QPushButtonKx *button : {m_openPathButton, m_killButton, m_deleteButton})
        button->setEnabled(false);
    for (QLabel *value : {m_titleValue, m_pathValue, m_memoryValue, m_cpuValue}) {
        value->setText(kNoValue);
        value->setToolTip(QString());
    }
    m_programPath.clear();
}

QString QDialogToolCatchWindow::breakableText(const QString &path)
{
    if (path.size() <= 1)
        return path;
    QString text;
    // Every character but the first gets at most one space before it: a path of 4 characters grows
    // to 7, within the 8 reserved.
    text.reserve(path.size() * 2);
    for (int i = 0; i < path.size(); ++i) {
        // Never between the two halves of a character outside the basic plane.
        if (i > 0 && !path.at(i).isLowSurrogate())
            text.append(kZeroWidthSpace);
        text.append(path.at(i));
    }
    return text;
}

// Returns the whole path if it fits; otherwise searches for the longest cut that does, by
// measuring candidates in the label's own font.
QString QDialogToolCatchWindow::fittedPath(const QString &path) const
{
    // The label has room for two lines: a longer path loses its middle, so
    // that where it starts and the program's name stay in view.
    m_pathValue->ensurePolished();
    // Read after polishing, because only then does the label have the font of its style sheet; at
    // the first catch the locked page has not been shown yet.
    const QFontMetrics metrics = m_pathValue->fontMetrics();
    const int width = kPageInnerWidth;
    const int height = m_pathValue->height();
    // The rectangle's great height lets the text wrap into as many lines as it needs, so its full
    // height is compared with the label's.
    const auto fits = [&](const QString &text) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() <= height;
    };
    QString text = breakableText(path);
    if (fits(text))
        return text;
    const QChar ellipsis(0x2026);
    // Halves the range of how many characters are kept. A cut that fits raises the lower end and
    // becomes the best so far, one that does not fit lowers the upper end. This relies on a longer
    // text never needing less height.
    int low = 0, high = path.size();
    // The result if no cut fits at all: the ellipsis alone.
    QString best = breakableText(QString(ellipsis));
    while (low <= high) {
        const int kept = (low + high) / 2;
        // A third from the start, the rest from the end, never cutting a
        // character outside the basic plane in two.
        int head = (kept + 1) / 3;
        if (head > 0 && path.at(head - 1).isHighSurrogate())
            --head;
        // With 20 of 60 characters kept, head is 21 / 3 = 7 and tail is 60 - 13 = 47, so
        // characters 0 to 6 and 47 to 59 stay. A head shortened just above leaves its place to the
        // tail.
        int tail = path.size() - (kept - head);
        if (tail < path.size() && path.at(tail).isLowSurrogate())
            ++tail;
        const QString candidate = breakableText(path.left(head) + ellipsis + path.mid(tail));
        if (fits(candidate)) {
            best = candidate;
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    return best;
}

QString QDialogToolCatchWindow::cpuText(double cpuUsage)
{
    return QString::number(cpuUsage, 'f', 1) + QLatin1Char('%');
}

// ---- catching -------------------------------------------------------------------

void QDialogToolCatchWindow::slotBtnStart()
{
    // While catching, the same button cancels. Hiding the overlay from here does not send its
    // cancel signal, so the state is set directly.
    if (m_state == StateCatching) {
        if (m_overlay)
            m_overlay->hide();
        setState(StateIdle);
        return;
    }
    // A process caught earlier is not dropped here but in slotCatchOneWindow(), so a cancelled
    // catch leaves it held.
    setState(StateCatching);
    QTimer::singleShot(kGrabDelayMs, this, [this]() {
        // The button may have been pressed again during the delay, which has already taken the
        // state back to idle.
        if (m_state != StateCatching)
            return;
        // Made at the first catch and then used again. The connections belong inside this branch:
        // made at every catch, they would report one click several times.
        if (!m_overlay) {
            m_overlay = new QDialogCatcher(this);
            connect(m_overlay, &QDialogCatcher::sigCatchOneWindow, this,
                    &QDialogToolCatchWindow::slotCatchOneWindow);
            connect(m_overlay, &QDialogCatcher::sigCancel, this, [this]() { setState(StateIdle); });
        }
        m_overlay->showCatcher();
    });
}

void QDialogToolCatchWindow::slotCatchOneWindow(quint64 window)
{
    // Everything of the former process goes before the new window is read, so that no way out
    // below leaves an old handle, value or enabled button behind. The handle is cleared before the
    // sampler is told to stop, so whatever that sampler still delivers no longer matches.
    m_memoryTimer.stop();
    m_process.reset();
    emit sigExitCPUTask();
    resetInformation();
    m_processId = -1;

    platform::ForeignWindowBackend &windows = platform::foreignWindows();
    const QString title = windows.windowTitle(window);
    if (!title.isEmpty()) {
        // The title is measured for 322 px, so the style sheet's font has to be applied first. The
        // tooltip keeps the full title.
        m_titleValue->ensurePolished();
        m_titleValue->setText(m_titleValue->fontMetrics().elidedText(title, Qt::ElideRight, kPageInnerWidth));
        m_titleValue->setToolTip(title);
    }

    qint64 pid = 0;
    const platform::ProcessHandlePtr process = platform::openWindowProcess(window, &pid);
    // The id can be known although the process could not be opened. It is kept then, but without a
    // handle the ending actions refuse to run.
    if (pid > 0)
        m_processId = pid;
    if (!process) {
        qCDebug(lcTools) << "caught window" << window << "of process" << pid << "without a handle";
        // A title alone is enough for the locked page: the other values stay at "--" and the three
        // action buttons stay disabled.
        if (!title.isEmpty()) {
            setState(StateLocked);
            return;
        }
        MessageDialog::showMessage(this, tr("获取窗口信息失败。"), tr("窗口抓取器"), 0x10, tr("确定"));
        return;
    }

    // Ending acts on the handle, so only a held process can be ended.
    m_killButton->setEnabled(true);
    // A held process may not tell its path; it can then be ended, but its folder cannot be opened
    // nor its file deleted.
    const QString path = process->executablePath();
    if (!path.isEmpty()) {
        m_programPath = path;
        m_pathValue->setText(fittedPath(path));
        m_pathValue->setToolTip(path);
        m_openPathButton->setEnabled(true);
        m_deleteButton->setEnabled(true);
    }
    // Must be set before the next steps: showMemory() reads it, and the sampler's values are
    // compared with it.
    m_process = process;
    // Fills the value at once; the timer's first tick comes only a second later.
    showMemory();
    m_memoryTimer.start();
    startSampler(process);
    setState(StateLocked);
}

void QDialogToolCatchWindow::startSampler(const platform::ProcessHandlePtr &process)
{
    // Given no parent here, since the thread may have to outlast the dialog when the destructor's
    // wait runs out; its own finished signal deletes it.
    auto *sampler = new QTaskGetCPUUsage(process);
    // A value of a sampler whose process is no longer the caught one (a
    // second catch came, even of the same window) never reaches the label.
    connect(sampler, &QTaskGetCPUUsage::sigUpdateCPUUsage, this, [this, process](double usage) {
        if (m_process == process)
            slotUpdateCPUUsage(usage);
    });
    connect(sampler, &QTaskGetCPUUsage::sigTaskFinished, this, &QDialogToolCatchWindow::slotTaskFinished);
    connect(sampler, &QThread::finished, sampler, &QObject::deleteLater);
    connect(this, &QDialogToolCatchWindow::sigExitCPUTask, sampler, &QTaskGetCPUUsage::slotExit);
    // Forgets samplers that have deleted themselves, so the list does not grow with every catch.
    // Those still winding down stay in it, for the destructor to wait for.
    m_samplers.removeAll(nullptr);
    m_samplers.append(sampler);
    sampler->start(QThread::InheritPriority);
}

void QDialogToolCatchWindow::showMemory()
{
    quint64 bytes = 0;
    // If the reading fails, the last figure stays on show.
    if (m_process && m_process->privateMemory(&bytes))
        m_memoryValue->setText(formatByteSize(bytes));
}

void QDialogToolCatchWindow::slotTimeout()
{
    if (!m_process) {
        m_memoryTimer.stop();
        return;
    }
    // Asked before the reading, so that an exit is noticed by the next tick even if the sampler
    // has not reported it.
    if (!m_process->isRunning()) {
        processEnded();
        return;
    }
    showMemory();
}

void QDialogToolCatchWindow::slotUpdateCPUUsage(double cpuUsage)
{
    m_cpuValue->setText(cpuText(cpuUsage));
}

void QDialogToolCatchWindow::slotTaskFinished(platform::ProcessHandlePtr process)
{
    // A sampler stops early only when told to, after its process stopped
    // being the caught one; a match means the process has exited.
    if (process && process == m_process)
        processEnded();
}

// Reached from the timer, from the sampler and from a failed ending. The first to come clears
// m_process, so a sampler that reports the same exit later finds no match.
void QDialogToolCatchWindow::processEnded()
{
    m_memoryTimer.stop();
    m_process.reset();
    // The shown values stay as they were last read.
    m_killButton->setEnabled(false);
    // Deleting needs a held process. Opening the folder needs only the path, so that button is
    // left as it is.
    m_deleteButton->setEnabled(false);
}

// ---- actions ----------------------------------------------------------------------

void QDialogToolCatchWindow::slotBtnOpenPath()
{
    const QString path = m_programPath;
    // If the program file has gone since the catch, the click does nothing and shows no message.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!openFolderAndSelect(path))
        MessageDialog::showMessage(this, tr("打开文件夹失败！"), tr("打开文件夹"), 0x10, tr("确定"));
}

bool QDialogToolCatchWindow::confirmEnd(bool deleteFile)
{
    // With the path C:\Tools\demo.exe and the id 1234 the question names "demo.exe（PID 1234）",
    // without a path just "PID 1234".
    const QString name = m_programPath.isEmpty()
                             ? tr("PID %1").arg(m_processId)
                             : tr("%1（PID %2）").arg(QFileInfo(m_programPath).fileName()).arg(m_processId);
    int answer;
    if (deleteFile) {
        answer = MessageDialog::showMessageDetail(this, tr("确定要结束进程“%1”并删除它的程序文件吗？").arg(name),
                                                  tr("文件删除后无法恢复：%1").arg(m_programPath), tr("删除文件"),
                                                  kDestructiveQuestion, tr("删除文件"), tr("取消"));
    } else {
        answer = MessageDialog::showMessageDetail(this, tr("确定要结束进程“%1”吗？").arg(name),
                                                  tr("进程结束后，它未保存的数据将会丢失。"), tr("结束进程"),
                                                  kDestructiveQuestion, tr("结束进程"), tr("取消"));
    }
    // Every answer other than this one counts as a no.
    return answer == ResultYes;
}

// Does not ask the user; the callers do that first and pass the handle they copied before the
// question.
bool QDialogToolCatchWindow::endCaughtProcess(const platform::ProcessHandlePtr &process)
{
    // While the question was up the process may have exited or another
    // window may have been caught: then nothing is ended.
    if (!process || process != m_process)
        return false;
    if (!process->terminate()) {
        qCDebug(lcTools) << "process" << process->pid() << "was not ended";
        // The ending may have failed because the process exited by itself; that is then treated
        // like any other exit. If it still runs, it stays caught and the user can try again.
        if (!process->isRunning())
            processEnded();
        return false;
    }
    // As in slotCatchOneWindow(), the handle is cleared before the sampler is told to stop, so the
    // sampler's finish is not taken for an exit of the caught process.
    m_processId = -1;
    m_memoryTimer.stop();
    m_process.reset();
    emit sigExitCPUTask();
    resetInformation();
    return true;
}

void QDialogToolCatchWindow::slotBtnKill()
{
    // The copy fixes which process the question is about, since m_process may change while it is
    // up.
    const platform::ProcessHandlePtr process = m_process;
    // A handle that came without an id leaves m_processId at -1 and ends here too.
    if (!process || m_processId == -1 || m_processId == 0)
        return;
    if (confirmEnd(false))
        endCaughtProcess(process);
}

void QDialogToolCatchWindow::slotBtnDelete()
{
    // Both are copied: the members may change while the question is up, and endCaughtProcess()
    // clears m_programPath before the file is removed.
    const QString path = m_programPath;
    const platform::ProcessHandlePtr process = m_process;
    if (!process || path.isEmpty() || !QFileInfo::exists(path) || m_processId == -1 || m_processId == 0)
        return;
    if (!confirmEnd(true))
        return;
    // Only the caught process's own program file goes, never a file that
    // has taken its place under the same name.
    if (process != m_process || !process->isExecutableFile(path)) {
        // The check stands before the ending, so in this case the process is left running as well.
        qCDebug(lcTools) << path << "is no longer the program of process" << process->pid();
        return;
    }
    // The file is removed only after this call has ended the process; if the ending fails or is
    // refused, the file stays.
    if (endCaughtProcess(process))
        QFile::remove(path);
}

void QDialogToolCatchWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc belongs to the overlay; here it neither closes nor cancels.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialogEx::keyPressEvent(event);
}
