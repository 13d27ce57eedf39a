/*
 * Shows a message list as a scrolling column of rows with a second page for one opened notice. The
 * message manager is the source of the data: each change signal leads to a full pass over its
 * list, which creates missing rows, refreshes the others and puts them in order again. Clicks go
 * the other way, turning off the dot on screen first and then marking the notice read in the
 * manager. The hash of rows by notice id and the id of the opened notice tie both directions
 * together. Links in the opened text pass a check before the desktop opens them.
 */
#include "QViewMessage.h"

#include "core/Account/AccountLogging.h"
#include "core/Account/MessageLinks.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QScrollAreaKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/SvgTint.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const char kBackIcon[] = ":/Img/res/icon_chevron_left.svg";
// The back button's icon and text, per state: normal, hover, pressed,
// disabled, checked.
const char *const kBackColors[5] = {"#4A6CF7", "#3D5AFE", "#3458E0", "#4A6CF7", "#4A6CF7"};

// For text that must appear literally: QLabel's default AutoText would render a title that looks
// like HTML as rich text. The caller sets the text afterwards.
QLabel *plainLabel(const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// The native bars are switched off, but the vertical QScrollBar object still holds the scroll
// position, and addOverlayBar hands it to the overlay bar.
void setUpScrollArea(QScrollArea *area, QWidget *content)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // The area takes ownership of the content, which is why callers may create it without a
    // parent. QScrollArea wants the content's layout in place before this call, and both page
    // builders set it first.
    area->setWidget(content);
}

// The overlay bar of `area`, at the right edge of `view` from `top` px below
// its top to 8 px above its bottom. It belongs to the view it scrolls, so a
// hidden view never shows its bar over the other one.
void addOverlayBar(QScrollArea *area, QWidget *view, int top)
{
    auto *bar = new QSuspendedScrollBar(Qt::Vertical, true, area, view, area->verticalScrollBar());
    bar->setMargins(0, top, 0, 8);
    bar->updateGeometryInParent();
}

} // namespace

// Both pages must exist before the signal is connected and the first refresh runs, because the
// refresh writes to labels and layouts that the builders create.
QViewMessage::QViewMessage(QMessageManager *list, QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
    , m_list(list ? list : QMessageManager::instance())
{
    m_stack = new QStackedWidget(this);
    // The order fixes the indexes used elsewhere: 0 is the list, 1 the detail page.
    m_stack->addWidget(buildListPage());
    m_stack->addWidget(buildDetailPage());
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack, 1);

    connect(m_list, &QMessageManager::signalMesageChanged, this, &QViewMessage::slotMessageChanged);
    // Notices that are in the list already get their rows here. The slot ignores its argument, so
    // an empty node will do.
    slotMessageChanged(MessageNode());
}

// Builds page 0 and stores the widgets that later refreshes change. The empty hint and the scroll
// area share the same place in the layout, and slotMessageChanged shows one of the two.
QWidget *QViewMessage::buildListPage()
{
    auto *page = new QWidget(this);
    auto *title = plainLabel(QStringLiteral("color:#1A1E2E;font-size:20px;font-weight:700;"), page);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setText(tr("消息中心"));
    title->setFixedHeight(30);
    m_unreadLabel = plainLabel(QStringLiteral("color:#8B90A0;font-size:12px;"), page);
    m_unreadLabel->setObjectName(QStringLiteral("unreadLabel"));
    m_unreadLabel->setText(tr("暂无未读"));
    m_unreadLabel->setFixedHeight(20);
    m_readAll = new QPushButtonKx(tr("全部标记为已读"), QPushButtonKx::StyleLink, page);
    m_readAll->setObjectName(QStringLiteral("readAll"));
    m_readAll->setTextPixelSize(12);
    m_readAll->setFocusPolicy(Qt::NoFocus);
    connect(m_readAll, &QPushButton::clicked, this, &QViewMessage::slotBtnReadAllClicked);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->addWidget(title);
    titles->addSpacing(4);
    titles->addWidget(m_unreadLabel);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->setContentsMargins(0, 0, 0, 0);
    head->addLayout(titles);
    head->addStretch();
    head->addWidget(m_readAll);

    auto *rowsHolder = new QWidget;
    rowsHolder->setObjectName(QStringLiteral("ScrollAreaWidget"));
    // The id selector keeps the background on the holder; a bare rule would also reach the rows
    // inside it.
    rowsHolder->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:#F5F7FB;}"));
    m_rowLayout = new QVBoxLayout(rowsHolder);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    // This stretch stays the last item and pushes the rows to the top. Rows are inserted by index
    // in front of it.
    m_rowLayout->addStretch();
    auto *area = new QScrollArea(page);
    setUpScrollArea(area, rowsHolder);
    m_scroll = area;

    // Shown in place of the list while no notice is there.
    m_empty = plainLabel(QStringLiteral("color:#8B90A0;font-size:13px;background:transparent;"), page);
    m_empty->setObjectName(QStringLiteral("emptyHint"));
    m_empty->setText(tr("暂无消息"));
    m_empty->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->addLayout(head);
    layout->addSpacing(14);
    layout->addWidget(createColorLabel(page, 1, QStringLiteral("#EEEEEE")), 1);
    layout->addSpacing(12);
    layout->addWidget(m_empty, 1);
    layout->addWidget(area, 1);
    // The top margin of 24, the title's 30, the gap of 4 and the unread line's 20 end at 78, so a
    // bar that starts at 100 stays below the titles.
    addOverlayBar(area, page, 100);
    return page;
}

// Builds page 1 once with empty labels; showDetail fills them for each opened notice.
QWidget *QViewMessage::buildDetailPage()
{
    auto *page = new QWidget(this);
    m_back = new QPushButtonLw(0, tr("返回消息列表"), QSize(100, 20), page);
    m_back->setObjectName(QStringLiteral("detailBack"));
    QList<QColor> colors;
    for (const char *c : kBackColors)
        colors << QColor(QString::fromLatin1(c));
    // One colour per button state, in the order of kBackColors. The image count passed below and
    // the bound of the text colour loop are both 5 and must change together with that array.
    const SvgStateSheet sheet = buildSvgStateSheet(QString::fromLatin1(kBackIcon), colors);
    m_back->setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5);
    // The colour is in #AARRGGBB form, so its alpha is 0 and the button has no visible background
    // in any state.
    const QColor clear(QStringLiteral("#00ffffff"));
    m_back->setBackgroundColors(clear, clear, clear, clear, clear);
    for (int i = 0; i < 5; ++i)
        m_back->imageStyle()->setTextColor(i, colors.at(i));
    m_back->setCursor(Qt::PointingHandCursor);
    // The program's font at 13 px, so that icon and text fit the 100 px.
    QFont font = m_back->font();
    font.setPixelSize(13);
    m_back->setFont(font);
    connect(m_back, &QPushButton::clicked, this, &QViewMessage::showList);

    auto *panel = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), 12, 12, 12, 12);
    m_detailTitle = plainLabel(QStringLiteral("color:#1A1E2E;font-size:18px;font-weight:700"), panel);
    m_detailTitle->setObjectName(QStringLiteral("detailTitle"));
    m_detailTitle->setWordWrap(true);
    m_detailTime = plainLabel(QStringLiteral("color:#8B90A0;font-size:12px;"), panel);
    m_detailTime->setObjectName(QStringLiteral("detailTime"));
    m_detailText = new QLabel(panel);
    m_detailText->setObjectName(QStringLiteral("detailText"));
    // Rich text made only by messageTextToHtml: the notice's characters
    // escaped, its allowed addresses as links.
    m_detailText->setTextFormat(Qt::RichText);
    m_detailText->setWordWrap(true);
    m_detailText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With external links on, QLabel would open the address itself and not emit linkActivated, so
    // the check in slotOpenUrl would be bypassed.
    m_detailText->setOpenExternalLinks(false);
    // Lets the reader select text as well as follow links by mouse or keyboard.
    m_detailText->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_detailText->setStyleSheet(QStringLiteral("color:#5C6178;font-size:13px;"));
    connect(m_detailText, &QLabel::linkActivated, this, &QViewMessage::slotOpenUrl);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(10, 8, 10, 12);
    panelLayout->addWidget(m_detailTitle);
    panelLayout->addSpacing(10);
    panelLayout->addWidget(m_detailTime);
    panelLayout->addSpacing(10);
    panelLayout->addWidget(createColorLabel(panel, 1, QStringLiteral("#EEEEEE")), 1);
    panelLayout->addSpacing(20);
    panelLayout->addWidget(m_detailText, 1);

    auto *area = new QScrollAreaKx(page);
    setUpScrollArea(area, panel);
    area->setStyleSheet(QStringLiteral("background:#FFFFFF;border-radius:12px;border-color:#E8EAEF"));
    area->setViewportMargins(12, 12, 12, 12);

    auto *back = new QHBoxLayout;
    back->setSpacing(0);
    back->setContentsMargins(0, 0, 0, 0);
    back->addSpacing(4);
    back->addWidget(m_back);
    back->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->addLayout(back);
    layout->addSpacing(20);
    layout->addWidget(createColorLabel(page, 1, QStringLiteral("#EEEEEE")), 1);
    layout->addSpacing(20);
    layout->addWidget(area, 1);
    // The margin of 24 and the button's height of 20 end at 44, so the bar starts below the back
    // button.
    addOverlayBar(area, page, 70);
    return page;
}

// Reads the order from the layout, since the hash has none. The stretch item has no widget, so the
// cast gives null and it is skipped.
QList<QMessageItemKx *> QViewMessage::rows() const
{
    QList<QMessageItemKx *> out;
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        if (auto *row = qobject_cast<QMessageItemKx *>(m_rowLayout->itemAt(i)->widget()))
            out << row;
    }
    return out;
}

bool QViewMessage::isDetailShown() const
{
    return m_stack->currentIndex() == 1;
}

// Rebuilds the order from the whole list whichever notice changed. Running it again with the same
// data gives the same page.
void QViewMessage::slotMessageChanged(const MessageNode &node)
{
    Q_UNUSED(node)
    // The list is sorted oldest first; the page shows the newest first.
    const QList<MessageNode> messages = m_list->messages();
    QWidget *holder = m_rowLayout->parentWidget();
    QList<QMessageItemKx *> order;
    for (const MessageNode &m : messages) {
        // An nId of -1 marks a node without a notice; it is also the value of m_detailId when
        // nothing is open, so such a node must not reach the comparison below.
        if (m.nStatus == 2 || m.nId == -1)
            continue;
        QMessageItemKx *row = m_rows.value(m.nId);
        if (!row) {
            row = new QMessageItemKx(holder);
            // The click handler outlives this loop, so it captures a copy of the id and looks up
            // the notice when clicked.
            const int id = m.nId;
            connect(row, &QMessageItemKx::clicked, this, [this, id] { slotMessageItemClicked(id); });
            // The row goes into the hash before the manager is told it was displayed. If that
            // update leads to another refresh, the row is found and not created twice.
            m_rows.insert(id, row);
            MessageNode shown = m;
            shown.bDisplayed = true;
            m_list->updateMessage(shown);
        }
        row->setTitle(m.szTitle);
        row->setSummary(m.szBrief);
        row->setTimeText(m.szDateTime);
        row->setUnread(m.nStatus != 1);
        // Prepending reverses the list: ids 1, 2, 3 from oldest to newest become rows 3, 2, 1.
        order.prepend(row);
        // Keeps an opened notice in step with changes to its text.
        if (m.nId == m_detailId)
            showDetail(m);
    }
    // All listed rows leave the layout before they are inserted again at 0, 1, 2 and so on. A row
    // whose notice is no longer listed stays in the hash and the layout, and so ends up after the
    // listed rows but before the stretch.
    for (QMessageItemKx *row : order)
        m_rowLayout->removeWidget(row);
    for (int i = 0; i < order.size(); ++i)
        m_rowLayout->insertWidget(i, order.at(i));
    m_empty->setVisible(m_rows.isEmpty());
    m_scroll->setVisible(!m_rows.isEmpty());
    updateUnreadLabel();
}

// Counts the dots on the rows and not the statuses in the manager, so a row must be updated before
// this call. The signal goes out on every call, even when the number is the same.
void QViewMessage::updateUnreadLabel()
{
    int unread = 0;
    for (const QMessageItemKx *row : qAsConst(m_rows))
        unread += row->isUnread() ? 1 : 0;
    m_unreadLabel->setText(unread > 0 ? tr("%1条未读").arg(unread) : tr("暂无未读"));
    emit sigUnreadCountChanged(unread);
}

// An id without a row does nothing. Otherwise the row, the count and the signal come first, so
// they happen even if the manager no longer has the notice.
void QViewMessage::slotMessageItemClicked(int nId)
{
    QMessageItemKx *row = m_rows.value(nId);
    if (!row)
        return;
    row->setUnread(false);
    updateUnreadLabel();
    emit sigMessageClicked(row);
    // A notice that left the list is read on screen only: no detail, nothing stored.
    const MessageNode node = m_list->message(nId);
    if (node.nId == -1)
        return;
    // Set before markRead, so that a refresh caused by the mark also updates the opened text.
    m_detailId = nId;
    showDetail(node);
    m_stack->setCurrentIndex(1);
    m_list->markRead(nId);
}

// Dot and mark are changed together for each row, because a refresh sets every listed row's dot
// from its status again. The copy keeps the iterators valid if a refresh adds rows to m_rows.
void QViewMessage::slotBtnReadAllClicked()
{
    // Rows that are read already are left alone.
    // Each mark refreshes the page; the rows are walked from a copy.
    const QHash<int, QMessageItemKx *> rows = m_rows;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (!it.value()->isUnread())
            continue;
        it.value()->setUnread(false);
        m_list->markRead(it.key());
    }
    updateUnreadLabel();
}

void QViewMessage::showList()
{
    // Without this reset, later changes to the notice would go on rewriting the hidden detail
    // page.
    m_detailId = -1;
    m_stack->setCurrentIndex(0);
}

// Title and time go to plain text labels as they are; only the description is turned into HTML, as
// its label shows rich text.
void QViewMessage::showDetail(const MessageNode &node)
{
    m_detailTitle->setText(node.szTitle);
    m_detailTime->setText(node.szDateTime);
    m_detailText->setText(messagelinks::messageTextToHtml(node.szDescript));
}

// An empty account or an invalid link returns the parsed link without an addition. With account
// 55, "a?x=1#top" becomes "a?x=1&account=55#top". An account item that is already in the query is
// kept, and the new one follows it.
QUrl QViewMessage::linkWithAccount(const QString &link, const QString &account)
{
    QUrl url(link, QUrl::TolerantMode);
    if (account.isEmpty() || !url.isValid())
        return url;
    // Into the query, before any fragment.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("account"), account);
    url.setQuery(query);
    return url;
}

void QViewMessage::slotOpenUrl(const QString &sUrl)
{
    // The slot is public and can be called with any string, so the check is made here too and not
    // only when the text is turned into links.
    if (!messagelinks::isAllowedLink(QUrl(sUrl, QUrl::StrictMode))) {
        qCWarning(lcAccount, "a notice link that does not lead to the API host was not opened");
        return;
    }
    QUserManager *user = QUserManager::instance();
    // While nobody is logged in the account is empty, and the link opens without the extra query
    // item.
    QDesktopServices::openUrl(linkWithAccount(sUrl, user->isLoggedIn() ? user->account(false) : QString()));
}
