/*
 * Runs a guided tour in a widget laid over the window's central widget. The buttons, clicks on the
 * highlighted card and the organiser's signal change m_step and m_switchMode and lead to showStep
 * or finish. showStep picks m_target and writes the texts; relayout then measures the target and
 * lets computeLayout place the card and the shades. It runs again when the parent resizes, the
 * target moves or a scroll area scrolls. While m_active is false, relayout and the
 * application-wide event filter return at once.
 */
#include "QViewGuide.h"

#include "core/QSettingManager.h"
#include "mainwindow/GuideShade.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewWork.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QPushButtonKx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Entry i is the card of step i, so this list, stepTexts and the switch in showStep must keep the
// same order.
const char *const kTargets[4] = {"guideDesktopStatus", "guideSearch", "guideQuickAccess", "guideToolbox"};
const char kCurrentStep[] = "QLabel{background:#4674F6;color:white;border-radius:5px;padding:4px 6px;}";
const char kOtherStep[] = "QLabel{background:transparent;color:#5C6178;padding:4px 6px;}";

QString nativeKey(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

// Counts root itself as inside. QObject parents cross window borders, so a dialog whose parent
// lies in the main window counts as part of it too.
bool isWithin(QObject *object, QWidget *root)
{
    for (QObject *o = object; o; o = o->parent()) {
        if (o == root)
            return true;
    }
    return false;
}

} // namespace

// Leaves 12 px on each side of the card: an area of 300 gives 276, one of 1000 the limit of 380,
// and a tiny one still 1.
int QViewGuide::cardWidth(int areaWidth)
{
    return qMin(380, qMax(1, areaWidth - 24));
}

// The card goes below the highlight if it fits, else above, else to its right or left; failing
// that, it is clamped into the area and may cover the highlight. Take an area of 1000x600 at 0,0,
// a card of 380x200 and a highlight from y 400 to 549: below would be y 559, past maxY 388, so the
// card goes to 400 - 200 - 10 = 190.
QViewGuide::Layout QViewGuide::computeLayout(const QRect &a, const QRect &h, const QSize &card)
{
    Layout out;
    const int minX = a.left() + 12;
    const int minY = a.top() + 12;
    // QRect::right() is left + width - 1, hence 11 for a margin of 12 px. qMax keeps the upper
    // bound from falling under the lower one when the card is larger than the area, as qBound
    // requires.
    const int maxX = qMax(minX, a.right() - 11 - card.width());
    const int maxY = qMax(minY, a.bottom() - 11 - card.height());
    const bool valid = h.isValid();
    int x = valid ? h.left() : (a.left() + a.right()) / 2 - card.width() / 2;
    x = qBound(minX, x, maxX);
    int y = valid ? h.bottom() + 10 : (a.top() + a.bottom()) / 2 - card.height() / 2;
    if (valid && y > maxY) {
        y = h.top() - card.height() - 10;
        if (y < minY) {
            if (h.right() + 10 <= maxX)
                x = h.right() + 10;
            else if (h.left() - card.width() - 10 >= minX)
                x = h.left() - card.width() - 10;
        }
    }
    y = qBound(minY, y, maxY);
    out.cardPos = QPoint(x, y);
    if (!valid) {
        out.shades[0] = a;
        return out;
    }
    // The shades above and below span the whole width, the side ones only the highlight's height,
    // so no two overlap and dim twice. A highlight touching an edge yields an empty rectangle
    // there, which relayout hides.
    out.shades[0] = QRect(QPoint(a.left(), a.top()), QPoint(a.right(), h.top() - 1));
    out.shades[1] = QRect(QPoint(a.left(), h.bottom() + 1), QPoint(a.right(), a.bottom()));
    out.shades[2] = QRect(QPoint(a.left(), h.top()), QPoint(h.left() - 1, h.bottom()));
    out.shades[3] = QRect(QPoint(h.right() + 1, h.top()), QPoint(a.right(), h.bottom()));
    return out;
}

// Cards and scroll areas are looked up once, here, so the pages must be built before the guide,
// and the window needs its central widget. A card that is not found leaves a null target; its step
// then shows the guide card centred with everything shaded.
QViewGuide::QViewGuide(QMainWindow *window, QViewWork *workbench, QStackedWidget *pages)
    : QWidget(window->centralWidget())
    , m_window(window)
{
    setObjectName(QStringLiteral("firstRunGuide"));
    setFocusPolicy(Qt::StrongFocus);
    for (int i = 0; i < 4; ++i)
        m_targets[i] = workbench ? workbench->findChild<QCardWidgetKx *>(QLatin1String(kTargets[i])) : nullptr;
    m_switchTarget = window->findChild<QCardWidgetKx *>(QStringLiteral("obj_desktop"));
    for (QPointer<GuideShade> &shade : m_shades)
        shade = new GuideShade(parentWidget());

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("guideCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("QWidget#guideCard{background:#FFFFFF;border:1px solid #DCE4FF;border-radius:12px;}"
                       "QLabel{background:transparent;color:#5C6178;font-size:12px;}"
                       "QLabel#guideTitle{color:#1A1E2E;font-size:19px;font-weight:bold;}"));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *stepsRow = new QWidget(m_card);
    auto *steps = new QHBoxLayout(stepsRow);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(2);
    const char *const stepTexts[4] = {QT_TR_NOOP("1. 桌面整理"), QT_TR_NOOP("2. 快捷搜索"),
                                      QT_TR_NOOP("3. 快捷访问"), QT_TR_NOOP("4. 急救工具箱")};
    for (int i = 0; i < 4; ++i) {
        m_stepLabels[i] = new QLabel(tr(stepTexts[i]), stepsRow);
        steps->addWidget(m_stepLabels[i]);
    }
    steps->addStretch();
    column->addWidget(stepsRow);
    m_title = new QLabel(m_card);
    m_title->setObjectName(QStringLiteral("guideTitle"));
    column->addWidget(m_title);
    m_text = new QLabel(m_card);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *quit = new QPushButtonKx(tr("退出引导"), QPushButtonKx::StyleOutline, m_card);
    m_next = new QPushButtonKx(tr("下一步"), QPushButtonKx::StylePrimary, m_card);
    for (QPushButtonKx *button : {quit, m_next}) {
        button->setSizePreset(QPushButtonKx::SizeSmall);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(quit, &QPushButton::clicked, this, &QViewGuide::finish);
    connect(m_next, &QPushButton::clicked, this, &QViewGuide::advance);

    if (workbench) {
        connect(workbench, &QViewWork::guideRequested, this, &QViewGuide::start);
        connect(this, &QViewGuide::activeChanged, workbench, &QViewWork::setGuideActive);
    }
    // Queued, so the guide moves on only after the direct handlers of the click have returned.
    for (int i = 0; i < 4; ++i) {
        if (m_targets[i])
            connect(
                m_targets[i], &QCardWidgetKx::clicked, this, [this, i] { cardClicked(i); }, Qt::QueuedConnection);
    }
    connect(QSettingManager::instance(), &QSettingManager::sigDesktopManagerStateChanged, this,
            &QViewGuide::organiserChanged, Qt::QueuedConnection);
    if (pages)
        connect(pages, &QStackedWidget::currentChanged, this, &QViewGuide::relayoutLater);
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &QViewGuide::relayout);
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &QViewGuide::relayout);
    }
    qApp->installEventFilter(this);
    hide();
}

QViewGuide::~QViewGuide()
{
    m_active = false;
    qApp->removeEventFilter(this);
    for (const QPointer<GuideShade> &shade : m_shades)
        delete shade.data();
}

void QViewGuide::clickNav(int id)
{
    if (auto *main = qobject_cast<MainWindow *>(m_window)) {
        if (QAbstractButton *button = main->naviBar()->buttonGroup()->button(id))
            button->click();
        main->showAndActivate();
    }
}

// Also restarts a running tour. m_active has to be set before showStep, because relayout does
// nothing without it.
void QViewGuide::start()
{
    m_active = true;
    m_switchMode = false;
    m_step = 0;
    Q_EMIT activeChanged(true);
    clickNav(0);
    showStep();
}

void QViewGuide::showStep()
{
    QSettingManager *s = QSettingManager::instance();
    m_target = m_switchMode ? static_cast<QWidget *>(m_switchTarget.data()) : m_targets[m_step].data();
    if (m_target) {
        for (QWidget *w = m_target->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                area->ensureWidgetVisible(m_target, 8, 8);
                break;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        m_stepLabels[i]->setStyleSheet(QLatin1String(i == m_step ? kCurrentStep : kOtherStep));
    if (m_switchMode) {
        m_title->setText(tr("开启桌面整理"));
        m_text->setText(s->isDesktopManagerEnabled()
                            ? tr("桌面整理已开启，你可以看看实际整理效果并进入下一步体验快捷搜索。")
                            : tr("打开开关后，桌面文件可按类别自动智能归类。你也可以直接进入下一步。"));
    } else {
        switch (m_step) {
        case 0:
            m_title->setText(tr("开启桌面管理"));
            m_text->setText(tr("点击「桌面状态」，打开桌面整理设置、启用桌面待办。"));
            break;
        case 1:
            m_title->setText(tr("搜一搜"));
            m_text->setText(tr("打开快捷搜索，快速检索本机文件或进行网络搜索。下次按 %1 就能唤起。")
                                .arg(nativeKey(s->quickOpenShortcut())));
            break;
        case 2:
            m_title->setText(tr("添加常用应用和文件夹"));
            m_text->setText(tr("打开快捷访问，添加并试着打开一个应用或文件夹。以后按 %1 就能找到它。")
                                .arg(nativeKey(s->frequentPanelShortcut())));
            break;
        default:
            m_title->setText(tr("看看急救工具箱"));
            m_text->setText(tr("打开急救工具箱，文件加密、格式转换、定时关机等办公急救工具都在这里。"));
            break;
        }
    }
    m_next->setText(m_step == 3 ? tr("完成引导") : tr("下一步"));
    show();
    raise();
    // Placed once now and once more from the event loop, when layout changes still pending after a
    // page switch or new texts can have taken effect.
    relayout();
    relayoutLater();
    // The event filter swallows keys aimed at shaded parts of the window, so the focus moves to a
    // button that still receives them.
    if (m_window->isActiveWindow())
        m_next->setFocus();
}

// Leaving switch mode completes step 0: m_step goes from 0 to 1, and navigation button 0 is
// clicked before the next card is shown. Past the last step m_step stays at 4, which indexes no
// card, until start resets it.
void QViewGuide::advance()
{
    ++m_step;
    if (m_step >= 4) {
        finish();
        return;
    }
    if (m_switchMode) {
        m_switchMode = false;
        clickNav(0);
    }
    showStep();
}

// May be called without a running tour; activeChanged(false) then stays out. m_active is cleared
// first, so a relayout still waiting in the event loop does not bring the shades back.
void QViewGuide::finish()
{
    const bool was = m_active;
    m_active = false;
    m_target = nullptr;
    for (const QPointer<GuideShade> &shade : m_shades) {
        if (shade)
            shade->hide();
    }
    hide();
    if (was)
        Q_EMIT activeChanged(false);
}

// Clicks arrive queued, so one that no longer matches the step is dropped. Card 0 leads to the
// organiser's switch with m_step still 0, cards 1 and 2 advance, and card 3 ends the tour.
void QViewGuide::cardClicked(int index)
{
    if (!m_active || m_switchMode || index != m_step)
        return;
    if (index == 0) {
        m_switchMode = true;
        showStep();
    } else if (index == 3) {
        finish();
    } else {
        advance();
    }
}

void QViewGuide::organiserChanged(bool on)
{
    if (on && m_active && m_switchMode)
        advance();
}

void QViewGuide::relayoutLater()
{
    QTimer::singleShot(0, this, &QViewGuide::relayout);
}

void QViewGuide::relayout()
{
    if (!m_active)
        return;
    QWidget *parent = parentWidget();
    QRect area = parent->rect();
    if (parent->layout())
        area = area.marginsRemoved(parent->layout()->contentsMargins());
    m_card->setFixedWidth(cardWidth(area.width()));
    m_card->adjustSize();
    const QSize card(m_card->width(), m_card->sizeHint().height());
    m_card->resize(card);

    QRect highlight;
    if (m_target && m_target->isVisible()) {
        highlight = QRect(m_target->mapTo(parent, QPoint(0, 0)), m_target->size()) & area;
        // Clipping by each ancestor leaves only the part of the target that is not scrolled out of
        // view. If nothing is left, the rectangle is invalid, the guide card is centred and the
        // first shade covers the whole area.
        for (QWidget *w = m_target->parentWidget(); w && w != parent; w = w->parentWidget())
            highlight &= QRect(w->mapTo(parent, QPoint(0, 0)), w->size());
    }
    const Layout layout = computeLayout(area, highlight, card);
    for (int i = 0; i < 4; ++i) {
        GuideShade *shade = m_shades[i];
        if (!shade)
            continue;
        const QRect r = layout.shades[i];
        if (r.isEmpty()) {
            shade->hide();
            continue;
        }
        shade->setGeometry(r);
        // The area in the shade's own coordinates: with the area at 0,0 and the shade at 0,250 it
        // starts at 0,-250.
        shade->setShadeRect(area.translated(-r.topLeft()));
        shade->raise();
        shade->show();
    }
    setGeometry(QRect(layout.cardPos, card));
    raise();
    if (highlight.isValid()) {
        parent->update(highlight);
        m_target->update();
    }
}

bool QViewGuide::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_active)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget())
            relayout();
        else if (watched == m_target)
            relayoutLater();
        break;
    // The target may move in the middle of a layout pass, so measuring waits until the other
    // widgets can have their places too.
    case QEvent::Move:
        if (watched == m_target)
            relayoutLater();
        break;
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !isWithin(widget, m_window))
            break;
        // Tested before the check on the receiver, so Escape ends the tour from the highlighted
        // card as well.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            finish();
            return true;
        }
        if (isWithin(widget, this) || (m_target && isWithin(widget, m_target)))
            break;
        return true;
    }
    default: break;
    }
    return false;
}
