#include "QViewMessage.h"

#include "core/Account/AccountLogging.h"
#include "core/Account/MessageLinks.h"
#include "core/Manager/QMessageManager.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QScrollAreaKx.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QScrollAreaKx *scrollArea(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollAreaKx(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(content);
    // setWidget turns the background on; the page's colour shows through.
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

QViewMessage::QViewMessage(QMessageManager *list, QWidget *parent)
    : QWidget(parent)
    , m_list(list ? list : QMessageManager::instance())
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QViewMessage{background:#F5F6FA;}"));
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildListPage());
    m_stack->addWidget(buildDetailPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_list, &QMessageManager::signalMesageChanged, this, &QViewMessage::slotMessageChanged);
    slotMessageChanged(MessageNode());
}

QWidget *QViewMessage::buildListPage()
{
    auto *page = new QWidget(this);
    auto *title = plainLabel(QStringLiteral("color:#1A1E2E;font-size:16px;font-weight:600;background:transparent;"), page);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setText(tr("消息中心"));
    m_badge = plainLabel(QStringLiteral("color:#FFFFFF;background:#F04438;border-radius:9px;font-size:11px;"
                                        "font-weight:600;padding:0 6px;"),
                         page);
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedHeight(18);
    m_badge->setMinimumWidth(18);
    m_badge->hide();
    m_readAll = new QPushButtonKx(tr("全部已读"), QPushButtonKx::StyleLink, page);
    m_readAll->setObjectName(QStringLiteral("readAll"));
    connect(m_readAll, &QPushButton::clicked, this, &QViewMessage::slotBtnReadAllClicked);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(title);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    header->addStretch();
    header->addWidget(m_readAll);

    auto *rowsHolder = new QWidget;
    rowsHolder->setObjectName(QStringLiteral("messageList"));
    m_rowLayout = new QVBoxLayout(rowsHolder);
    m_rowLayout->setContentsMargins(0, 0, 4, 0);
    m_rowLayout->setSpacing(8);
    m_rowLayout->addStretch();

    m_empty = plainLabel(QStringLiteral("color:#8B90A0;font-size:13px;background:transparent;"), page);
    m_empty->setObjectName(QStringLiteral("emptyHint"));
    m_empty->setText(tr("暂无消息"));
    m_empty->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(m_empty, 1);
    m_scroll = scrollArea(rowsHolder, page);
    layout->addWidget(m_scroll, 1);
    return page;
}

QWidget *QViewMessage::buildDetailPage()
{
    auto *page = new QWidget(this);
    auto *back = new QPushButtonKx(tr("返回"), QPushButtonKx::StyleLink, page);
    back->setObjectName(QStringLiteral("detailBack"));
    connect(back, &QPushButton::clicked, this, &QViewMessage::showList);

    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("detailCard"));
    card->setStyleSheet(QStringLiteral("#detailCard{background:#FFFFFF;border:1px solid #E8EAEF;border-radius:8px;}"));
    m_detailTitle = plainLabel(QStringLiteral("color:#1A1E2E;font-size:15px;font-weight:600;background:transparent;"), card);
    m_detailTitle->setObjectName(QStringLiteral("detailTitle"));
    m_detailTitle->setWordWrap(true);
    m_detailTime = plainLabel(QStringLiteral("color:#8B90A0;font-size:11px;background:transparent;"), card);
    m_detailTime->setObjectName(QStringLiteral("detailTime"));
    auto *line = new QFrame(card);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E8EAEF;border:none;"));

    m_detailText = new QLabel;
    m_detailText->setObjectName(QStringLiteral("detailText"));
    // Rich text made only by messageTextToHtml: the notice's characters
    // escaped, its allowed addresses as links.
    m_detailText->setTextFormat(Qt::RichText);
    m_detailText->setWordWrap(true);
    m_detailText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detailText->setOpenExternalLinks(false);
    m_detailText->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_detailText->setStyleSheet(QStringLiteral("color:#3A3F52;font-size:13px;background:transparent;"));
    connect(m_detailText, &QLabel::linkActivated, this, &QViewMessage::openLink);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 18, 20, 18);
    cardLayout->setSpacing(8);
    cardLayout->addWidget(m_detailTitle);
    cardLayout->addWidget(m_detailTime);
    cardLayout->addWidget(line);
    cardLayout->addWidget(scrollArea(m_detailText, card), 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addWidget(card, 1);
    return page;
}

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

void QViewMessage::slotMessageChanged(const MessageNode &node)
{
    Q_UNUSED(node)
    // The list is sorted oldest first; the page shows the newest first.
    const QList<MessageNode> messages = m_list->messages();
    QList<QMessageItemKx *> order;
    for (const MessageNode &m : messages) {
        if (m.nStatus == 2 || m.nId == -1)
            continue;
        QMessageItemKx *row = m_rows.value(m.nId);
        if (!row) {
            row = new QMessageItemKx;
            const int id = m.nId;
            connect(row, &QMessageItemKx::clicked, this, [this, id] { slotMessageItemClicked(id); });
            m_rows.insert(id, row);
            MessageNode shown = m;
            shown.bDisplayed = true;
            m_list->updateMessage(shown);
        }
        row->setTitle(m.szTitle);
        row->setSummary(m.szBrief);
        row->setTimeText(m.szDateTime);
        row->setUnread(m.nStatus != 1);
        order.prepend(row);
        if (m.nId == m_detailId)
            showDetail(m);
    }
    for (QMessageItemKx *row : order)
        m_rowLayout->removeWidget(row);
    for (int i = 0; i < order.size(); ++i)
        m_rowLayout->insertWidget(i, order.at(i));
    m_empty->setVisible(order.isEmpty());
    m_scroll->setVisible(!order.isEmpty());

    const int unread = m_list->unreadCount();
    m_badge->setText(unread > 99 ? QStringLiteral("99+") : QString::number(unread));
    m_badge->setVisible(unread > 0);
    m_readAll->setVisible(unread > 0);
    emit sigUnreadCountChanged(unread);
}

void QViewMessage::slotMessageItemClicked(int nId)
{
    const MessageNode node = m_list->message(nId);
    if (node.nId == -1)
        return;
    m_detailId = nId;
    m_list->markRead(nId);
    showDetail(m_list->message(nId));
    m_stack->setCurrentIndex(1);
}

void QViewMessage::slotBtnReadAllClicked()
{
    for (const MessageNode &m : m_list->messages()) {
        if (m.nStatus == 0)
            m_list->markRead(m.nId);
    }
}

void QViewMessage::showList()
{
    m_detailId = -1;
    m_stack->setCurrentIndex(0);
}

void QViewMessage::showDetail(const MessageNode &node)
{
    m_detailTitle->setText(node.szTitle);
    m_detailTime->setText(node.szDateTime);
    m_detailText->setText(messagelinks::messageTextToHtml(node.szDescript));
}

void QViewMessage::openLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!messagelinks::isAllowedLink(url)) {
        qCWarning(lcAccount, "a notice link that does not lead to the API host was not opened");
        return;
    }
    QDesktopServices::openUrl(url);
}
