#include "QViewWork.h"

#include "core/Manager/QUserManager.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "desktop/DesktopHost.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QTodoLine.h"
#include "mainwindow/QViewDesktop.h"
#include "mainwindow/QViewSetting.h"
#include "mainwindow/SettingRows.h"
#include "platform/windowmanager.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoManager.h"
#include "tools/QToolManager.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const char kIcons[] = ":/Img/res/colorsvg/";
// Titles of the status cards are 13 px so that they sit beside the 28 px badge.
const char kTitleOn[] = "color:#8B90A0;font-size:13px;";
// Eight-digit colours are read as #AARRGGBB, so 99 is the alpha: the off styles use the title's
// grey at 153 of 255, which is 60 percent opacity.
const char kTitleOff[] = "color:#998B90A0;font-size:13px;";
const char kStatusOn[] = "color:#22A06B;font-size:15px;font-weight:600;";
const char kStatusOff[] = "color:#998B90A0;font-size:13px;font-weight:500;";
const char kDetailOn[] = "color:#8B90A0;font-size:11px;";
const char kDetailOff[] = "color:#998B90A0;font-size:11px;";

QString icon(const char *name)
{
    return QLatin1String(kIcons) + QLatin1String(name);
}

// A badge of `side` px with radius `radius` holding the icon tinted `colour`.
QWidget *iconBadge(QWidget *parent, int side, int radius, int iconSide, const QString &background,
                   const QString &path, const QString &colour)
{
    auto *badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("OBJ_ICON"));
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setFixedSize(side, side);
    badge->setStyleSheet(
        QStringLiteral("QWidget#OBJ_ICON{background:%1;border-radius:%2}").arg(background).arg(radius));
    auto *svg = new QSvgLabelLw(badge);
    svg->setFixedSize(iconSide, iconSide);
    svg->setSvgData(tintSvg(path, QColor(colour)).toUtf8());
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(svg, 0, Qt::AlignCenter);
    return badge;
}

QString nativeKey(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace

QViewWork::QViewWork(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    auto *content = new QWidget;
    settingrows::setUpContentWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(10);
    column->setContentsMargins(20, 18, 20, 10);
    column->addLayout(buildHeader());
    // The static cast holds as long as buildBanner really creates a QRoundWidget, which its return
    // type doesn't show.
    m_banner = static_cast<QRoundWidget *>(buildBanner());
    m_banner->setParent(content);
    column->addWidget(m_banner, 1);
    column->addLayout(buildStatusRow());
    column->addLayout(buildQuickRow());
    column->addWidget(buildScenes());
    column->addStretch();

    auto *area = new QScrollArea(this);
    settingrows::setUpScrollArea(area, content, false);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(area, 1);

    // The cards are filled from the current settings here, since the signals connected below
    // report later changes only.
    refreshDesktopCard();
    refreshTodoCard();
    refreshEyeCard();
    connect(&m_dateTimer, &QTimer::timeout, this, &QViewWork::slotTodoCardDateCheck);
    m_dateTimer.setInterval(300000);
    m_dateTimer.start();

    QSettingManager *s = QSettingManager::instance();
    connect(s, &QSettingManager::sigDesktopEyeGuardValueChanged, this, [this] { refreshEyeCard(); });
    connect(s, &QSettingManager::sigDesktopManagerStateChanged, this, [this] {
        refreshDesktopCard();
        refreshTodoCard();
    });
    connect(s, &QSettingManager::sigDesktopTodoEnabled, this, [this] { refreshTodoCard(); });
    connect(s, &QSettingManager::sigHotkeyChanged, this, &QViewWork::slotHotkeyChanged);
    connect(QUserManager::instance(), &QUserManager::sigUserStatusChanged, this,
            &QViewWork::slotUserStatusChanged);
    connect(QUserManager::instance(), &QUserManager::sigUserInfoChanged, this, &QViewWork::slotUserInfoChanged);
    connect(QTodoManager::instance(), &QTodoManager::sigTodoChanged, this, &QViewWork::slotTodoDataChanged);
    // Built after a login began, the page starts from the status sent last.
    if (const int status = QUserManager::instance()->userStatus(); status >= 0)
        slotUserStatusChanged(status);
}

// The widgets are made without a parent. They receive one when the constructor adds the returned
// layout to the column installed on the content widget.
QLayout *QViewWork::buildHeader()
{
    m_welcome = new QLabel(tr("欢迎使用"));
    m_welcome->setStyleSheet(QStringLiteral("font-size:22px;color:#1A1E2E;font-weight:600"));
    m_name = new QLabel(tr("诺沃宝盒"));
    m_name->setStyleSheet(QStringLiteral("font-size:22px;color:#4A6CF7;font-weight:600"));
    auto *row1 = new QHBoxLayout;
    row1->setSpacing(0);
    row1->addWidget(m_welcome);
    row1->addSpacing(4);
    row1->addWidget(m_name);
    row1->addStretch();

    m_subtitle = new QLabel(tr("桌面整理免费使用，登录后解锁急救工具箱与云待办"));
    m_subtitle->setStyleSheet(QStringLiteral("font-size:13px;color:#8B90A0;"));
    m_guideButton = new QPushButtonKx(tr("查看新手引导"), QPushButtonKx::StyleLink);
    m_guideButton->setSizePreset(QPushButtonKx::SizeSmall);
    m_guideButton->setCursor(Qt::PointingHandCursor);
    connect(m_guideButton, &QPushButton::clicked, this, &QViewWork::guideRequested);
    // Taking the button's height lines the two up and keeps the row from shrinking when
    // setGuideActive hides the button.
    m_subtitle->setFixedHeight(m_guideButton->sizeHint().height());
    auto *row2 = new QHBoxLayout;
    row2->addWidget(m_subtitle);
    row2->addSpacing(4);
    row2->addWidget(m_guideButton);
    row2->addStretch();

    auto *left = new QVBoxLayout;
    left->addLayout(row1);
    left->addSpacing(4);
    left->addLayout(row2);

    auto *search = new QLineEditKx;
    search->setFixedSize(260, 38);
    search->setPlaceholderText(tr("「输入并回车」搜索本机文件…"));
    search->setGlowEnabled(false);
    search->setLeadingSvgIcon(icon("icon-search.svg"));
    search->setTrailingSvgIcon(icon("icon-clear.svg"));
    connect(search, &QLineEditKx::trailingIconClicked, search, &QLineEdit::clear);
    connect(search, &QLineEditKx::enterPressed, this, &QViewWork::slotSearchRequested);

    auto *header = new QHBoxLayout;
    header->addLayout(left);
    header->addStretch();
    header->addWidget(search, 0, Qt::AlignTop);
    return header;
}

QWidget *QViewWork::buildBanner()
{
    auto *banner = new QRoundWidget(Qt::white, 12, 12, 12, 12);
    banner->setFixedHeight(70);
    banner->setBorderWidth(1);
    banner->setBorderColor(QColor(74, 108, 247, 64));
    banner->setBackgroundGradient({{0.0, QColor(240, 244, 255)}, {0.6, Qt::white}}, 1);
    auto *title = new QLabel(tr("登录诺沃宝盒，解锁完整体验"), banner);
    title->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;color:#1A1E2E;"));
    auto *line = new QLabel(tr("急救工具箱、云端待办同步与多设备数据，一次登录全部可用"), banner);
    line->setStyleSheet(QStringLiteral("color: #8b90a0;font-size:12px;"));
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(title);
    text->addWidget(line);
    auto *login = new QPushButtonKx(tr("登录 / 注册"), QPushButtonKx::StyleOutline, banner);
    login->setSizePreset(QPushButtonKx::SizeSmall);
    login->setCursor(Qt::PointingHandCursor);
    auto *later = new QPushButtonKx(tr("稍后再说"), QPushButtonKx::StyleLink, banner);
    later->setCursor(Qt::PointingHandCursor);
    // Puts the banner away for the moment only: applyGuestTexts shows it again when a guest status
    // arrives.
    connect(later, &QPushButton::clicked, banner, &QWidget::hide);
    // The page doesn't run the login itself. It sends a task through the main window's signal, and
    // without a main window the click does nothing.
    connect(login, &QPushButton::clicked, this, [] {
        if (mainWindowPointer)
            Q_EMIT mainWindowPointer->sigMainTask(QMainTask{2, 0, -1, -1});
    });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(login);
    buttons->addWidget(later);
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(14, 18, 14, 18);
    layout->addLayout(text, 1);
    layout->addLayout(buttons);
    return banner;
}

// Builds the frame shared by the status cards and hands back two things through pointers: the
// title label, restyled later for on and off, and the card's column, to which the caller adds its
// lines. Both pointers are written unchecked and must not be null.
QCardWidgetKx *QViewWork::createStatusCard(const QString &badge, const QString &iconPath, const QString &title,
                                           QLabel **titleLabel, QVBoxLayout **lines)
{
    auto *card = new QCardWidgetKx;
    card->setFixedSize(266, 146);
    card->setCardStyle(QCardWidgetKx::CardPlain);
    card->setHoverLiftEnabled(false);
    card->setCursor(Qt::PointingHandCursor);
    auto *head = new QHBoxLayout;
    head->addWidget(iconBadge(card, 28, 7, 18, badge, iconPath, QStringLiteral("#000000")));
    head->addSpacing(8);
    *titleLabel = new QLabel(title, card);
    head->addWidget(*titleLabel);
    head->addStretch();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addLayout(head);
    *lines = layout;
    return card;
}

QLayout *QViewWork::buildStatusRow()
{
    const QString link = QStringLiteral("color:#4A6CF7;font-size:11px;");
    // Set anew by each createStatusCard call, so a card's labels have to be added before the next
    // card is created.
    QVBoxLayout *lines = nullptr;
    m_desktopCard = createStatusCard(QStringLiteral("#EEF2FF"), icon("icon-folder.svg"), tr("桌面状态"),
                                     &m_desktopTitle, &lines);
    m_desktopCard->setObjectName(QStringLiteral("guideDesktopStatus"));
    m_desktopStatus = new QLabel(m_desktopCard);
    m_desktopDetail = new QLabel(m_desktopCard);
    auto *manage = new QLabel(tr("管理设置"), m_desktopCard);
    manage->setStyleSheet(link);
    lines->addSpacing(8);
    lines->addWidget(m_desktopStatus);
    lines->addSpacing(4);
    lines->addWidget(m_desktopDetail);
    lines->addStretch();
    lines->addWidget(manage);

    m_todoCard =
        createStatusCard(QStringLiteral("#E8F8EF"), icon("icon-check.svg"), tr("今日待办"), &m_todoTitle, &lines);
    lines->setSpacing(4);
    m_todoStatus = new QLabel(m_todoCard);
    m_todoHint = new QLabel(m_todoCard);
    m_todoHint->setStyleSheet(QStringLiteral("font-size:11px;color:#8B90A0;"));
    m_todoHint->hide();
    m_todoLink = new QLabel(tr("查看全部"), m_todoCard);
    m_todoLink->setStyleSheet(link);
    m_todoLink->setProperty("type", -1);
    lines->addSpacing(4);
    lines->addWidget(m_todoStatus);
    lines->addWidget(m_todoHint);
    // The reference to the pointer lets the loop store each new line in the member array. The
    // lines start hidden, and refreshTodoCard shows those it has an open item for.
    for (QTodoLine *&line : m_todoLines) {
        line = new QTodoLine(m_todoCard);
        line->hide();
        lines->addWidget(line);
    }
    lines->addStretch();
    lines->addWidget(m_todoLink);

    m_eyeCard =
        createStatusCard(QStringLiteral("#FFF4E6"), icon("icon-eye.svg"), tr("护眼模式"), &m_eyeTitle, &lines);
    m_eyeStatus = new QLabel(tr("护眼模式已开启"), m_eyeCard);
    m_eyeDetail = new QLabel(tr("冷色调 · 强度10%"), m_eyeCard);
    auto *settings = new QLabel(tr("去设置"), m_eyeCard);
    settings->setStyleSheet(link);
    lines->addSpacing(8);
    lines->addWidget(m_eyeStatus);
    lines->addSpacing(4);
    lines->addWidget(m_eyeDetail);
    lines->addStretch();
    lines->addWidget(settings);

    // The whole card is the click target. The link-like labels at the bottom have no handler of
    // their own.
    connect(m_desktopCard, &QCardWidgetKx::clicked, this, &QViewWork::slotCardDesktopClicked);
    connect(m_todoCard, &QCardWidgetKx::clicked, this, &QViewWork::sloCardTotoClicked);
    connect(m_eyeCard, &QCardWidgetKx::clicked, this, &QViewWork::slotCardEyeGurdClicked);

    auto *row = new QHBoxLayout;
    row->addWidget(m_desktopCard);
    row->addStretch();
    row->addWidget(m_todoCard);
    row->addStretch();
    row->addWidget(m_eyeCard);
    return row;
}

// The hintLabel pointer may be null for a card whose hint stays fixed. Cards with a hot key in the
// hint pass a member, so that slotHotkeyChanged can rewrite the text later.
QCardWidgetKx *QViewWork::createQuickCard(const QString &name, const QString &badge, const QString &iconColor,
                                          const QString &iconPath, const QString &title, const QString &hint,
                                          QLabel **hintLabel)
{
    auto *card = new QCardWidgetKx;
    card->setObjectName(name);
    card->setFixedSize(198, 94);
    card->setCardStyle(QCardWidgetKx::CardPlain);
    card->setHoverLiftEnabled(true);
    card->setCursor(Qt::PointingHandCursor);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:14px;font-weight:600;"));
    auto *hintText = new QLabel(hint, card);
    hintText->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:12px;"));
    hintText->setWordWrap(true);
    if (hintLabel)
        *hintLabel = hintText;
    auto *column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(titleLabel);
    column->addSpacing(4);
    column->addWidget(hintText);
    column->addStretch();
    auto *layout = new QHBoxLayout(card);
    // Narrower margins than the other cards leave the hints room for one line.
    layout->setContentsMargins(14, 16, 12, 16);
    layout->addWidget(iconBadge(card, 44, 10, 22, badge, iconPath, iconColor), 0,
                      Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addLayout(column);
    return card;
}

QLayout *QViewWork::buildQuickRow()
{
    QSettingManager *s = QSettingManager::instance();
    QCardWidgetKx *desktop =
        createQuickCard(QString(), QStringLiteral("#EEF2FF"), QStringLiteral("#4A6CF7"), icon("icon-corner.svg"),
                        tr("桌面整理"), tr("开启后自动归类文件"), nullptr);
    desktop->setBackgroundGradient({{0.0, Qt::white}, {1.0, QColor(240, 244, 255)}}, 135);
    // The hint starts with the current key, such as Alt+X. The hint texts of this card and the
    // next are composed again in slotHotkeyChanged, so new wording is needed in both places.
    QCardWidgetKx *quick =
        createQuickCard(QStringLiteral("guideQuickAccess"), QStringLiteral("#F3ECFF"), QStringLiteral("#7C4DFF"),
                        icon("icon-quick-access.svg"), tr("快捷访问"),
                        tr("%1 唤起常用项").arg(nativeKey(s->frequentPanelShortcut())), &m_quickHint);
    QCardWidgetKx *search =
        createQuickCard(QStringLiteral("guideSearch"), QStringLiteral("#E8F8EF"), QStringLiteral("#22A06B"),
                        icon("icon-search.svg"), tr("快捷搜索"),
                        tr("%1 全盘检索").arg(nativeKey(s->quickOpenShortcut())), &m_searchHint);
    QCardWidgetKx *tools =
        createQuickCard(QStringLiteral("guideToolbox"), QStringLiteral("#FFF4E6"), QStringLiteral("#E67E22"),
                        icon("nav-toolbox.svg"), tr("急救工具箱"), tr("多款办公急救工具"), nullptr);
    connect(desktop, &QCardWidgetKx::clicked, this, &QViewWork::slotCardDesktopClicked);
    connect(quick, &QCardWidgetKx::clicked, this, &QViewWork::slotCardQuickClicked);
    connect(search, &QCardWidgetKx::clicked, this, &QViewWork::slotCardSearchClicked);
    connect(tools, &QCardWidgetKx::clicked, this, &QViewWork::slotCardToolClicked);
    auto *row = new QHBoxLayout;
    row->addWidget(desktop);
    row->addStretch();
    row->addWidget(quick);
    row->addStretch();
    row->addWidget(search);
    row->addStretch();
    row->addWidget(tools);
    return row;
}

QWidget *QViewWork::buildScenes()
{
    auto *panel = new QRoundWidget(Qt::white, 12, 12, 12, 12);
    panel->setFixedHeight(274);
    panel->setBorderWidth(1);
    panel->setBorderColor(QColor(74, 108, 247, 64));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 16, 18, 16);
    auto *head = new QLabel(tr("常见办公场景"), panel);
    head->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:14px;font-weight:600;"));
    auto *sub = new QLabel(tr("按遇到的问题找工具，无需记住工具名称"), panel);
    sub->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:11px;"));
    layout->addWidget(head);
    layout->addSpacing(4);
    layout->addWidget(sub);

    const QList<CatalogueTool> tools = toolcatalogue::toolList();
    QHBoxLayout *row = nullptr;
    for (const CatalogueTool &tool : tools) {
        // A tool without a problem text has no scene to show, so this list can be shorter than the
        // catalogue.
        if (tool.problem.isEmpty())
            continue;
        // The page is a passing parent: adding the row to the panel's layout moves the item into
        // the panel.
        auto *item = new QSceneItem(tool, this);
        m_sceneItems.append(item);
        connect(item, &QCardWidgetKx::clicked, this, &QViewWork::slotToolEntryClicked);
        // Items are paired. The variable row is null when the next item opens a line and set while
        // a line waits for its second item, and a line joins the panel once it is full. With five
        // items, two lines are added in this loop and the fifth item is left for the code below.
        if (!row) {
            row = new QHBoxLayout;
            row->addWidget(item);
        } else {
            row->addStretch();
            row->addWidget(item);
            layout->addSpacing(10);
            layout->addLayout(row);
            row = nullptr;
        }
    }
    // The left-over item of an odd count gets a line to itself, with a stretch in place of a
    // neighbour to hold it at the left.
    if (row) {
        row->addStretch();
        layout->addSpacing(10);
        layout->addLayout(row);
    }
    if (m_sceneItems.isEmpty()) {
        auto *none = new QLabel(tr("暂无可用的办公场景"), panel);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:12px;"));
        layout->addWidget(none, 1);
    }
    layout->addStretch();
    return panel;
}

void QViewWork::refreshDesktopCard()
{
    const bool on = QSettingManager::instance()->isDesktopManagerEnabled();
    m_desktopCard->setCardStyle(on ? QCardWidgetKx::CardPlain : QCardWidgetKx::CardScenario);
    m_desktopTitle->setStyleSheet(QLatin1String(on ? kTitleOn : kTitleOff));
    m_desktopStatus->setText(on ? tr("自动整理运行中") : tr("桌面整理未开启"));
    m_desktopStatus->setStyleSheet(QLatin1String(on ? kStatusOn : kStatusOff));
    m_desktopDetail->setText(on ? tr("桌面文件实时自动归类") : tr("开启后桌面文件将自动归入分区"));
    m_desktopDetail->setStyleSheet(QLatin1String(on ? kDetailOn : kDetailOff));
}

// Clears the old lines and link type, then takes one of four paths: function off, nothing due
// today, all done, or items still open. Each path sets the status text, the link text and whether
// the hint shows, so nothing of the previous state is left over.
void QViewWork::refreshTodoCard()
{
    QSettingManager *s = QSettingManager::instance();
    // Noted even when the function is off and the method returns early, so the periodic check
    // compares with the day of the last refresh.
    m_lastTodoDate = QDate::currentDate();
    m_todoLink->setProperty("type", -1);
    for (QTodoLine *line : m_todoLines)
        line->hide();
    if (!(s->isDesktopManagerEnabled() && s->todoEnabled())) {
        m_todoCard->setCardStyle(QCardWidgetKx::CardScenario);
        m_todoTitle->setStyleSheet(QLatin1String(kTitleOff));
        m_todoLink->setText(tr("去开启"));
        m_todoStatus->setStyleSheet(QLatin1String(kStatusOff));
        if (!s->isDesktopManagerEnabled()) {
            m_todoStatus->setText(tr("桌面整理未开启"));
            m_todoHint->setText(tr("开启桌面整理后可使用待办"));
        } else {
            m_todoStatus->setText(tr("待办功能未开启"));
            m_todoHint->setText(tr("可在桌面整理中启用「我的待办」"));
        }
        m_todoHint->show();
        return;
    }
    m_todoCard->setCardStyle(QCardWidgetKx::CardPlain);
    m_todoTitle->setStyleSheet(QLatin1String(kTitleOn));
    int total = 0;
    int done = 0;
    int overdue = 0;
    const QList<QTodoData *> open = QTodoManager::instance()->todayTodos(total, done, overdue);
    // Lets overdue items take precedence in hint and link: with two overdue, the link gets type 0
    // and the passed hint, link and type are dropped. It serves the two cases with nothing left
    // open today; the branch with open items hides the hint instead.
    auto overdueOr = [&](const QString &hint, const QString &link, int type) {
        if (overdue > 0) {
            m_todoHint->setText(tr("另有 %1项 逾期未处理").arg(overdue));
            m_todoLink->setText(tr("查看逾期"));
            m_todoLink->setProperty("type", 0);
        } else {
            m_todoHint->setText(hint);
            m_todoLink->setText(link);
            m_todoLink->setProperty("type", type);
        }
        m_todoHint->show();
    };
    // Zero is tested before done >= total, since 0 >= 0 would otherwise report an empty day as
    // completed.
    if (total == 0) {
        m_todoStatus->setText(tr("暂无今日待办"));
        m_todoStatus->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:15px;font-weight:600;"));
        overdueOr(tr("日程空空，需要时点此添加"), tr("添加待办"), 2);
    } else if (done >= total) {
        m_todoStatus->setText(tr("今日待办已完成"));
        m_todoStatus->setStyleSheet(QStringLiteral("color:#22A068;font-size:15px;font-weight:600;"));
        overdueOr(tr("干的漂亮，暂无更多今日事项"), tr("查看全部"), 1);
    } else {
        // With total 5 and done 2 the text gives 2 finished and 3 open. With nothing finished, the
        // total alone is the number of open items.
        m_todoStatus->setText(done > 0 ? tr("%1 项已完成，%2 项未完成").arg(done).arg(total - done)
                                       : tr("%1 项未完成").arg(total));
        m_todoStatus->setStyleSheet(QStringLiteral("color:#E67E22;font-size:15px;font-weight:600;"));
        m_todoLink->setText(tr("查看全部"));
        m_todoLink->setProperty("type", 1);
        m_todoHint->hide();
        // At most two open items get a line. With fewer, the remaining lines stay hidden from the
        // reset at the top.
        for (int i = 0; i < 2 && i < open.size(); ++i) {
            m_todoLines[i]->setTodo(open[i]->priority, open[i]->content);
            m_todoLines[i]->show();
        }
    }
}

void QViewWork::refreshEyeCard()
{
    QSettingManager *s = QSettingManager::instance();
    const bool on = s->eyeGuard();
    m_eyeCard->setCardStyle(on ? QCardWidgetKx::CardPlain : QCardWidgetKx::CardScenario);
    m_eyeTitle->setStyleSheet(QLatin1String(on ? kTitleOn : kTitleOff));
    m_eyeStatus->setStyleSheet(QLatin1String(on ? kStatusOn : kStatusOff));
    m_eyeDetail->setStyleSheet(QLatin1String(on ? kDetailOn : kDetailOff));
    if (on) {
        m_eyeStatus->setText(tr("护眼模式已开启"));
        // The strength is shown as a whole percentage of the slider's maximum of 3000, rounded
        // down: a stored 1000 gives 100000 / 3000 = 33.
        m_eyeDetail->setText(tr("%1 · 强度 %2%")
                                 .arg(s->eyeColorMode() != 0 ? tr("冷色调") : tr("暖色调"))
                                 .arg(s->eyeColorValue() * 100 / 3000));
    } else {
        m_eyeStatus->setText(tr("护眼模式未开启"));
        m_eyeDetail->setText(tr("长时间用电脑建议开启"));
    }
}

// Changes the page by pressing the navigation button, so everything that hangs on a user's click
// happens here too. An unknown id, or a main window or navigation bar that doesn't exist, makes
// the call do nothing.
void QViewWork::clickNavButton(int id)
{
    if (!mainWindowPointer || !mainWindowPointer->naviBar())
        return;
    if (QAbstractButton *button = mainWindowPointer->naviBar()->buttonGroup()->button(id))
        button->click();
}

void QViewWork::slotCardDesktopClicked()
{
    clickNavButton(1);
    if (mainWindowPointer && mainWindowPointer->desktopPage()) {
        QTabWidgetKx *tabs = mainWindowPointer->desktopPage()->tabWidget();
        // The first tab is selected only if another is current, and the count check covers a tab
        // widget that is still empty.
        if (tabs->count() > 0 && tabs->currentIndex() != 0)
            tabs->setCurrentIndex(0);
    }
    if (mainWindowPointer)
        mainWindowPointer->showAndActivate();
}

void QViewWork::sloCardTotoClicked()
{
    if (!QSettingManager::instance()->todoEnabled()) {
        slotCardDesktopClicked();
        return;
    }
    // Reads what the last refresh stored with the link: 0 for overdue items, 1 for the full view,
    // 2 for adding one. The click thus does what the card's text offers.
    const int type = m_todoLink->property("type").toInt();
    DesktopHost *host = DesktopHost::instance();
    // The host may not exist, hence both checks. Pinning is lifted before the desktop is shown,
    // and the dialog is asked for last, when the desktop is already in front.
    if (host)
        host->setPinnedTop(false);
    platform::setShowingDesktop(true);
    if (host)
        host->showTodoDialog(type);
}

void QViewWork::slotCardEyeGurdClicked()
{
    clickNavButton(4);
    if (mainWindowPointer && mainWindowPointer->settingsPage()) {
        QTabWidgetKx *tabs = mainWindowPointer->settingsPage()->tabWidget();
        // Index 1 is the eye-protection tab, the second one the settings page adds, so there must
        // be more than one tab for it to exist.
        if (tabs->count() > 1 && tabs->currentIndex() != 1)
            tabs->setCurrentIndex(1);
    }
    if (mainWindowPointer)
        mainWindowPointer->showAndActivate();
}

void QViewWork::slotCardQuickClicked()
{
    QViewSetting::openQuickAccess();
    QLogWorker::logEvent(102004, QStringLiteral("快捷访问-工作台"));
}

void QViewWork::slotCardSearchClicked()
{
    // Starts the search without a query. Text typed into the header's field goes through
    // slotSearchRequested instead, which ignores empty input.
    QToolManager::instance()->startSearchProgram(QString());
    QLogWorker::logEvent(102002, QStringLiteral("快捷搜索-工作台"));
}

void QViewWork::slotCardToolClicked()
{
    clickNavButton(2);
    if (mainWindowPointer)
        mainWindowPointer->showAndActivate();
}

void QViewWork::slotToolEntryClicked()
{
    if (auto *item = qobject_cast<QSceneItem *>(sender()))
        toolcatalogue::openTool(item->info().toolId, mainWindowPointer, tr("工作台"));
}

void QViewWork::slotDesktopManagerStateChanged(bool)
{
    refreshDesktopCard();
    refreshTodoCard();
}

void QViewWork::slotDesktopTodoStateChanged(bool)
{
    refreshTodoCard();
}

void QViewWork::slotEyeGuardValueChanged(int)
{
    refreshEyeCard();
}

// Undoes both other looks. The connecting state hides the name and disables the banner, and the
// logged-in state hides the banner, so each of these has to be reversed explicitly.
void QViewWork::applyGuestTexts()
{
    m_welcome->setText(tr("欢迎使用"));
    m_name->setText(tr("诺沃宝盒"));
    m_name->show();
    m_subtitle->setText(tr("桌面整理免费使用，登录后解锁急救工具箱与云待办"));
    m_banner->show();
    m_banner->setEnabled(true);
}

// Maps the status to one of three looks: 0 and 1 mean connecting, 3 means logged in, and 2 and 4
// return to the guest texts. Other values change nothing.
void QViewWork::slotUserStatusChanged(int status)
{
    switch (status) {
    case 0:
    case 1:
        m_welcome->setText(tr("正在连接..."));
        m_name->hide();
        m_subtitle->setText(status == 0 ? tr("登录中，请稍候") : tr("自动登录中，请稍候"));
        // A disabled banner stays in view, but its login button can't send a second request while
        // the first is running.
        m_banner->setEnabled(false);
        break;
    case 2:
    case 4: applyGuestTexts(); break;
    case 3:
        m_welcome->setText(tr("您好，"));
        // The name is read at this moment, so a later profile change reaches the header through
        // slotUserInfoChanged, which runs this branch again.
        m_name->setText(QUserManager::instance()->displayName());
        m_name->show();
        m_subtitle->setText(tr("看看今天的桌面与待办，或打开办公工具"));
        m_banner->hide();
        for (QSceneItem *item : qAsConst(m_sceneItems)) {
            item->setCardBackground(QColor(QStringLiteral("#fafbff")));
            item->setAccentColor(QColor(QStringLiteral("#4a6cf7")));
        }
        break;
    default: break;
    }
}

void QViewWork::slotUserInfoChanged()
{
    if (QUserManager::instance()->profile().loggedIn)
        slotUserStatusChanged(3);
    else
        applyGuestTexts();
}

void QViewWork::slotTodoDataChanged(QList<QTodoData *>, QList<QTodoGroup *>)
{
    // The lists in the signal are not used: the card also needs the counters, which it gets by
    // asking the manager again.
    refreshTodoCard();
}

void QViewWork::slotSearchRequested(QString sText)
{
    if (!sText.isEmpty())
        QToolManager::instance()->startSearchProgram(sText);
}

// Rewrites both hints whichever key changed, because the slot isn't told which one it was.
void QViewWork::slotHotkeyChanged()
{
    QSettingManager *s = QSettingManager::instance();
    m_quickHint->setText(tr("%1 唤起常用项").arg(nativeKey(s->frequentPanelShortcut())));
    m_searchHint->setText(tr("%1 全盘检索").arg(nativeKey(s->quickOpenShortcut())));
}

void QViewWork::slotTodoCardDateCheck()
{
    if (QDate::currentDate() != m_lastTodoDate)
        refreshTodoCard();
}

// Hides the link that asks for the guide while the guide is active, so that it can't be requested
// again from here.
void QViewWork::setGuideActive(bool active)
{
    m_guideButton->setVisible(!active);
}
