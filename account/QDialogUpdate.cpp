/*
 * Builds an update window in one pass and then shows whatever its public members hold. The
 * constructor creates the header, the tab bar, two pages in one scroll area and a bottom strip,
 * and fills them from the members' first values. Nothing watches those members, so a caller that
 * changes one has to call the matching refresh or build method. Both pages are emptied and
 * refilled through fillPage, and setTab chooses between them by visibility alone.
 */
#include "QDialogUpdate.h"

#include "account/UpdateBadge.h"
#include "account/UpdateDialogStyle.h"
#include "account/UpdateHeadPanel.h"
#include "account/UpdateRecordCard.h"
#include "account/UpdateSegmentTabBar.h"
#include "core/QStaticManager.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QScrollAreaKx.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char *const kMutedStyle =
    "color:#8B90A0;font-size:11px;background:transparent;border:none;padding:0;margin:0;";

// Sets the colour both in the palette and in a style sheet. The sheet has no selector, so Qt
// applies it to the child widgets too; the labels therefore ask for a transparent background
// themselves.
void makeWhite(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setStyleSheet(QStringLiteral("background-color:#FFFFFF;"));
}

// The page gets a QVBoxLayout here, and fillPage casts page->layout() to that type without a
// check, so the two have to change together.
QWidget *makePage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    makeWhite(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A Maximum height policy keeps a page from growing past its size hint, which leaves the spare
    // height to the stretch below the pages.
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return page;
}

} // namespace

// The order matters: every widget has to exist before the refresh, build and setTab calls at the
// end, because those use the labels, the pages, m_content and m_tabBar without null checks.
QDialogUpdate::QDialogUpdate(QWidget *parent)
    : QDialogEx(parent, 8)
{
    currentVersionText = QStringLiteral("V%1").arg(QStaticManager::instance()->version());
    // Runs before the frame's own close: the title bar's button means "later".
    connect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int) { result = -1; });
    // Qt runs slots in the order they were connected, so this call has to stay below the connect
    // above.
    QRoundWidget *body = buildTitledFrame(tr("软件更新"), 440, 480);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(body));

    m_tabBar = new UpdateSegmentTabBar(body);
    m_tabBar->setFixedHeight(47);
    m_tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tabBar->onTabChanged = [this](int index) { setTab(index); };
    column->addWidget(m_tabBar);

    auto *scroll = new QScrollAreaKx(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeWhite(scroll);
    makeWhite(scroll->viewport());
    // This replaces the sheet that makeWhite has just put on the scroll area; the palette set
    // there and the viewport's own sheet stay.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background-color:#FFFFFF; border:none; }QScrollBar:vertical { width: 4px; background: "
        "transparent; margin: 0; }QScrollBar::handle:vertical { background: #D0D4DE; border-radius: 2px; "
        "min-height: "
        "24px; }QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; "
        "}QScrollBar::add-page:vertical, "
        "QScrollBar::sub-page:vertical { background: transparent; }"));
    m_content = new QRoundWidget(QColor(Qt::white), 0, 0, 8, 8, scroll);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(18, 14, 18, 14);
    contentColumn->setSpacing(0);
    m_currentPage = makePage(m_content);
    m_historyPage = makePage(m_content);
    contentColumn->addWidget(m_currentPage);
    contentColumn->addWidget(m_historyPage);
    contentColumn->addStretch();
    scroll->setWidget(m_content);
    // The only stretching item in the column: it gets what the header (68), the tab bar (47), the
    // gap (5) and the bottom strip (91) leave. When setPageMode(0) hides the tab bar and the
    // strip, their 138 pixels go to the pages.
    column->addWidget(scroll, 1);
    column->addSpacing(5);

    auto *bottom = new QRoundWidget(QColor(Qt::white), 0, 0, 8, 8, body);
    m_bottom = bottom;
    bottom->setFixedHeight(91);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(18, 7, 18, 16);
    bottomColumn->setSpacing(0);
    auto *line = new QFrame(bottom);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E8EAEF;"));
    bottomColumn->addWidget(line);
    QLabel *hint =
        makeUpdateLabel(tr("建议在未运行急救工具的情况下更新 · 安装完成后需重启客户端"),
                        QStringLiteral("color:#8B90A0;font-size:10px;background:transparent;border:none;"
                                       "padding:0;margin:0;"),
                        bottom);
    m_hint = hint;
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    bottomColumn->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(8);
    m_later = new QPushButtonKx(tr("稍后提醒"), QPushButtonKx::StyleOutlineSoft, bottom);
    m_update = new QPushButtonKx(tr("立即更新"), QPushButtonKx::StylePrimary, bottom);
    for (QPushButton *button : {m_later, m_update}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Equal stretch gives both buttons the same width; when one is hidden, the layout hands
        // its share to the other.
        buttons->addWidget(button, 1);
    }
    bottomColumn->addLayout(buttons);
    column->addWidget(bottom);
    connect(m_later, &QPushButton::clicked, this, [this] {
        result = -1;
        close();
    });
    connect(m_update, &QPushButton::clicked, this, [this] {
        result = 0;
        close();
    });

    // The first fill uses the members as they are now, so the window is complete even before a
    // caller sets anything. Later changes need these calls again.
    refreshHeader();
    buildCurrentRecord();
    buildHistoryRecords();
    setTab(TabCurrent);
}

// The title, the subtitle and the size are created empty here; refreshHeader puts in their text
// once the whole window is built.
QWidget *QDialogUpdate::buildHeader(QWidget *parent)
{
    auto *header = new UpdateHeadPanel(parent);
    header->setFixedHeight(68);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    auto *logo = new QSvgLabelLw(QStringLiteral(":/Img/res/logo.svg"), QSize(40, 40), header);
    logo->setRadius(10);
    row->addWidget(logo);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_badge = new UpdateBadge(tr("发现新版本"), header);
    // The cap is taken once, from this first text, and is not computed again here when
    // setPageMode(0) changes the text.
    m_badge->setMaximumWidth(m_badge->sizeHint().width());
    m_badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titles->addWidget(m_badge);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title =
        makeUpdateLabel(QString(),
                        QStringLiteral("color:#1A1E2E;font-size:18px;font-weight:bold;background:transparent;"
                                       "border:none;padding:0;margin:0;"),
                        header);
    m_subtitle = makeUpdateLabel(QString(), QLatin1String(kMutedStyle), header);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_subtitle);
    titles->addLayout(titleRow);
    row->addLayout(titles);
    row->addStretch();

    auto *sizeColumn = new QVBoxLayout;
    sizeColumn->setSpacing(8);
    m_packageLabel = makeUpdateLabel(tr("安装包"), QLatin1String(kMutedStyle), header);
    m_size = makeUpdateLabel(QString(),
                             QStringLiteral("color:#5C6178;font-size:13px;font-weight:600;background:transparent;"
                                            "border:none;padding:0;margin:0;"),
                             header);
    for (QLabel *label : {m_packageLabel, m_size}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sizeColumn->addWidget(label);
    }
    row->addLayout(sizeColumn);
    return header;
}

// Copies the three text members into their labels. The caption beside the size is not shown or
// hidden here; only setPackageSizeText does that.
void QDialogUpdate::refreshHeader()
{
    m_title->setText(newVersionText);
    // An empty version clears the whole subtitle, so the prefix never stands alone. With version
    // 1.2.3 the member is "V1.2.3" and the label reads "当前 V1.2.3".
    m_subtitle->setText(currentVersionText.isEmpty() ? QString() : tr("当前 %1").arg(currentVersionText));
    m_size->setText(packageSizeText);
}

void QDialogUpdate::setPackageSizeText(const QString &text)
{
    packageSizeText = text;
    m_size->setText(text);
    m_packageLabel->setVisible(!text.isEmpty());
}

// Replaces all cards of a page, so it can be called repeatedly. Cards appear in list order, and an
// empty list leaves the page empty.
void QDialogUpdate::fillPage(QWidget *page, int spacing, const QList<UpdateRecord> &records)
{
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // takeAt hands the layout item to the caller. Deleting the item does not delete its widget, so
    // the two are released separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Off the page at once, deleted once its events are done.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    for (const UpdateRecord &record : records)
        layout->addWidget(new UpdateRecordCard(record, page));
    // The content's height depends on the cards just added, so it is resized and the scroll area
    // is told that the size hint changed.
    m_content->adjustSize();
    m_content->updateGeometry();
}

// Always makes exactly one card, even from a record that was never filled in.
void QDialogUpdate::buildCurrentRecord()
{
    fillPage(m_currentPage, 0, {currentRecord});
}

void QDialogUpdate::buildHistoryRecords()
{
    fillPage(m_historyPage, 8, historyRecords);
}

// Only visibility changes, so both pages keep their cards and switching needs no rebuild.
void QDialogUpdate::setTab(int index)
{
    currentTab = index;
    m_currentPage->setVisible(index == TabCurrent);
    m_historyPage->setVisible(index == TabHistory);
    m_content->adjustSize();
    const int clamped = qBound(0, index, 1);
    // The index is written straight into the bar and onTabChanged is not called from here, so the
    // callback set in the constructor cannot loop back. If the bar already shows the index, no
    // repaint is requested.
    if (m_tabBar->selectedIndex != clamped) {
        m_tabBar->selectedIndex = clamped;
        m_tabBar->update();
    }
}

// Shows again what setPageMode(2) hides, the later and close buttons, which is why it has to run
// last. The later button gets a new caption but keeps its slot, so it still closes with -1.
void QDialogUpdate::setUpdateRefused(const QString &reason)
{
    if (reason.isEmpty())
        return;
    m_hint->setText(reason);
    m_update->hide();
    m_later->setText(tr("知道了"));
    m_later->show();
    if (helper()->closeButton)
        helper()->closeButton->show();
}

// Each mode only hides or renames things and no mode undoes another, so switching from one to
// another does not restore the window. Any value other than 0 or 2 leaves it as built.
void QDialogUpdate::setPageMode(int mode)
{
    if (mode == 2) {
        m_later->hide();
        if (helper()->closeButton)
            helper()->closeButton->hide();
    } else if (mode == 0) {
        m_tabBar->hide();
        if (helper()->titleLabel)
            helper()->titleLabel->setText(tr("更新历史"));
        m_badge->setText(tr("当前版本"));
        // Both buttons go with the strip, so in this mode neither can set the result. The tab bar
        // is hidden too, which keeps the user on the history page.
        m_bottom->hide();
        setTab(TabHistory);
    }
}
