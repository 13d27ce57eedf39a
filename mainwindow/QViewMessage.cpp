/*
 * Shows the messages of QMessageManager on two stacked pages, a list of rows and a detail page.
 * The manager's signal adds rows for messages not yet displayed. A row keeps only the message id;
 * a click fetches the message again, fills the detail page and marks it read. The unread line is
 * counted from m_rows, so it must be refreshed after a row changes. Links in the text go through
 * linkToOpen twice: when the HTML is built and when one is clicked, where the account is added.
 */
#include "QViewMessage.h"

#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "mainwindow/SettingRows.h"
#include "widgets/ColorLabel.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QScrollAreaKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/SvgTint.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const char kMessageId[] = "messageId";

std::function<void(const QUrl &)> &urlOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

// The opener is shared by all views; an empty function puts QDesktopServices back.
void QViewMessage::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

// Returns the address to open, or an invalid QUrl if the link is refused. The link must be https
// without user info and match apiHost in port and, apart from letter case, in the full host name,
// so a subdomain does not match. 443 stands in for a missing port on both sides: with no port in
// apiHost, a link with :443 passes and one with :8443 does not.
QUrl QViewMessage::linkToOpen(const QString &link, const QString &account, const QString &apiHost)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QUrl api(QStringLiteral("https://") + apiHost);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !api.isValid()
        || url.host().compare(api.host(), Qt::CaseInsensitive) != 0 || url.port(443) != api.port(443)
        || !url.userInfo().isEmpty())
        return QUrl();
    if (account.isEmpty())
        return url;
    QUrl withAccount = url;
    QUrlQuery query(url);
    // Encoded beforehand because QUrlQuery would leave a plus sign as it is and take a percent
    // sequence as already encoded: a+b becomes a%2Bb. Items already in the link's query stay in
    // front.
    query.addQueryItem(QStringLiteral("account"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
    withAccount.setQuery(query);
    return withAccount;
}

// Walks the links in order, with at marking the end of the last one, so the text before, between
// and after them is copied once and escaped. Links that linkToOpen refuses stay plain text. The
// empty account keeps the user's account out of the HTML.
QString QViewMessage::contentHtml(const QString &description, const QString &apiHost)
{
    // CJK punctuation and full-width forms end a link as white space does, so a Chinese full stop
    // or comma right after it stays outside. An ASCII full stop becomes part of the link.
    static const QRegularExpression links(QStringLiteral("https://[^\\s<>\"'\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]+"));
    QString html;
    int at = 0;
    auto plain = [](const QString &text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")); };
    auto it = links.globalMatch(description);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        html += plain(description.mid(at, m.capturedStart() - at));
        const QString link = m.captured();
        if (linkToOpen(link, QString(), apiHost).isValid())
            html += QStringLiteral("<a href=\"%1\" style=\"color:#4A6CF7;\">%1</a>").arg(link.toHtmlEscaped());
        else
            html += plain(link);
        at = m.capturedEnd();
    }
    html += plain(description.mid(at));
    return html;
}

QViewMessage::QViewMessage(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    m_stack = new QStackedWidget(this);
    // The order fixes the page indexes used later: 0 is the list, 1 the detail page.
    m_stack->addWidget(buildList());
    m_stack->addWidget(buildDetail());
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack, 1);
    // No rows are built here; the first signal walks the manager's whole list and so picks up
    // earlier messages too.
    connect(QMessageManager::instance(), &QMessageManager::signalMesageChanged, this, &QViewMessage::slotMessageChanged);
    updateUnreadLabel();
}

QWidget *QViewMessage::buildList()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setSpacing(0);
    column->setContentsMargins(28, 24, 28, 24);

    auto *title = new QLabel(tr("消息中心"), view);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:20px;font-weight:700;"));
    m_unreadLabel = new QLabel(tr("暂无未读"), view);
    m_unreadLabel->setFixedHeight(20);
    m_unreadLabel->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:12px;"));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(title);
    titles->addSpacing(4);
    titles->addWidget(m_unreadLabel);
    auto *readAll = new QPushButtonKx(tr("全部标记为已读"), QPushButtonKx::StyleLink, view);
    readAll->setTextPixelSize(12);
    readAll->setFocusPolicy(Qt::NoFocus);
    readAll->setCursor(Qt::PointingHandCursor);
    connect(readAll, &QPushButton::clicked, this, &QViewMessage::slotBtnReadAllClicked);
    auto *head = new QHBoxLayout;
    head->addLayout(titles);
    head->addStretch();
    head->addWidget(readAll);
    column->addLayout(head);
    column->addSpacing(14);
    column->addWidget(createColorLabel(view, 1, QStringLiteral("#EEEEEE")), 1);
    column->addSpacing(12);

    m_rowHolder = new QWidget;
    settingrows::setUpContentWidget(m_rowHolder);
    m_rowColumn = new QVBoxLayout(m_rowHolder);
    m_rowColumn->setSpacing(8);
    m_rowColumn->setContentsMargins(0, 0, 0, 0);
    // Rows are inserted above this stretch, which keeps a short list at the top.
    m_rowColumn->addStretch();
    auto *area = new QScrollArea(view);
    settingrows::setUpScrollArea(area, m_rowHolder, true);
    column->addWidget(area, 1);
    auto *overlay = new QSuspendedScrollBar(Qt::Vertical, true, area, this, area->verticalScrollBar());
    overlay->setMargins(0, 100, 0, 8);
    overlay->updateGeometryInParent();
    return view;
}

QWidget *QViewMessage::buildDetail()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setSpacing(0);
    column->setContentsMargins(28, 24, 28, 24);

    auto *back = new QPushButtonLw(0, QString(), QSize(100, 20), view);
    back->setText(tr("返回消息列表"));
    back->setFixedSize(100, 20);
    back->setCursor(Qt::PointingHandCursor);
    back->setFocusPolicy(Qt::NoFocus);
    QFont font = back->font();
    font.setPixelSize(12);
    back->setFont(font);
    // One colour for each of five states. The same list tints the icon and, in the loop below, the
    // text, so both change together; the loop needs all five entries.
    const QList<QColor> colours{QColor(QStringLiteral("#4A6CF7")), QColor(QStringLiteral("#3D5AFE")),
                                QColor(QStringLiteral("#3458E0")), QColor(QStringLiteral("#4A6CF7")),
                                QColor(QStringLiteral("#4A6CF7"))};
    const SvgStateSheet sheet = buildSvgStateSheet(QStringLiteral(":/Img/res/icon_chevron_left.svg"), colours);
    back->setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5, 4);
    const QColor clear(QStringLiteral("#00ffffff"));
    back->setBackgroundColors(clear, clear, clear, clear, clear);
    QStyleImageButton *style = back->imageStyle();
    for (int i = 0; i < 5; ++i)
        style->setTextColor(i, colours[i]);
    connect(back, &QPushButton::clicked, this, [this] { m_stack->setCurrentIndex(0); });
    auto *backRow = new QHBoxLayout;
    backRow->addSpacing(4);
    backRow->addWidget(back);
    backRow->addStretch();
    column->addLayout(backRow);
    column->addSpacing(20);
    column->addWidget(createColorLabel(view, 1, QStringLiteral("#EEEEEE")), 1);
    column->addSpacing(20);

    auto *panel = new QRoundWidget(Qt::white, 12, 12, 12, 12);
    auto *text = new QVBoxLayout(panel);
    // 12 px of white around the text, then the text margins.
    text->setContentsMargins(22, 20, 22, 24);
    m_detailTitle = new QLabel(panel);
    // Markup in a title is shown literally. Only the content label takes rich text, and that comes
    // from contentHtml.
    m_detailTitle->setTextFormat(Qt::PlainText);
    m_detailTitle->setWordWrap(true);
    m_detailTitle->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:18px;font-weight:700"));
    m_detailTime = new QLabel(panel);
    m_detailTime->setTextFormat(Qt::PlainText);
    m_detailTime->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:12px;"));
    m_detailContent = new QLabel(panel);
    m_detailContent->setTextFormat(Qt::RichText);
    m_detailContent->setWordWrap(true);
    m_detailContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detailContent->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    m_detailContent->setStyleSheet(QStringLiteral("color:#5C6178;font-size:13px;"));
    // The label only reports the click; slotOpenUrl checks the link again and adds the account.
    connect(m_detailContent, &QLabel::linkActivated, this, &QViewMessage::slotOpenUrl);
    text->addWidget(m_detailTitle);
    text->addSpacing(10);
    text->addWidget(m_detailTime);
    text->addSpacing(10);
    text->addWidget(createColorLabel(panel, 1, QStringLiteral("#EEEEEE")), 1);
    text->addSpacing(20);
    text->addWidget(m_detailContent, 1);

    auto *area = new QScrollAreaKx(view);
    settingrows::setUpScrollArea(area, panel, true);
    area->setStyleSheet(QStringLiteral("background:#FFFFFF;border-radius:12px;border-color:#E8EAEF"));
    column->addWidget(area, 1);
    auto *overlay = new QSuspendedScrollBar(Qt::Vertical, true, area, this, area->verticalScrollBar());
    overlay->setMargins(0, 70, 0, 8);
    overlay->updateGeometryInParent();
    return view;
}

void QViewMessage::updateUnreadLabel()
{
    const int unread = int(std::count_if(m_rows.begin(), m_rows.end(), [](QMessageItemKx *r) { return r->isUnread(); }));
    m_unreadLabel->setText(unread > 0 ? tr("%1条未读").arg(unread) : tr("暂无未读"));
}

// The argument is not used. Status 2 gets no row, status 1 a read row, any other an unread one;
// rows already present are neither changed nor removed. Each new row goes in at index 0, so
// messages 1, 2, 3 show as 3, 2, 1 while m_rows keeps 1, 2, 3.
void QViewMessage::slotMessageChanged(MessageNode pNode)
{
    Q_UNUSED(pNode);
    QMessageManager *messages = QMessageManager::instance();
    const QList<MessageNode> nodes = messages->messages();
    for (MessageNode node : nodes) {
        if (node.nStatus == 2 || node.bDisplayed)
            continue;
        auto *row = new QMessageItemKx(m_rowHolder);
        row->setTitle(node.szTitle);
        row->setSummary(node.szBrief);
        row->setTimeText(node.szDateTime);
        row->setUnread(node.nStatus != 1);
        row->setProperty(kMessageId, node.nId);
        // node is a copy, so the flag must go back to the manager, or the next signal would add
        // the same message again.
        node.bDisplayed = true;
        messages->updateMessage(node);
        m_rowColumn->insertWidget(0, row);
        m_rows.append(row);
        connect(row, &QMessageItemKx::clicked, this, &QViewMessage::slotMessageItemClicked);
    }
    updateUnreadLabel();
}

// An id of -1 means there is no such message, and nothing is written. The new status is handed to
// the manager before the notification, so that a listener reading the message back can find it.
void QViewMessage::markRead(QMessageItemKx *row)
{
    QMessageManager *messages = QMessageManager::instance();
    MessageNode node = messages->message(row->property(kMessageId).toInt());
    if (node.nId == -1)
        return;
    node.nStatus = 1;
    messages->updateMessage(node);
    messages->requestDatabaseUpdate(node);
    messages->notifyMessageChanged(node);
}

// Relies on sender(), so it works only as a slot of a row's signal. If the message can no longer
// be found, the row still turns read but the list stays open.
void QViewMessage::slotMessageItemClicked()
{
    auto *row = qobject_cast<QMessageItemKx *>(sender());
    if (!row)
        return;
    if (row->isUnread())
        row->setUnread(false);
    updateUnreadLabel();
    Q_EMIT sigMessageClicked(row);
    const MessageNode node = QMessageManager::instance()->message(row->property(kMessageId).toInt());
    if (node.nId != -1) {
        m_stack->setCurrentIndex(1);
        m_detailTitle->setText(node.szTitle);
        m_detailTime->setText(node.szDateTime);
        m_detailContent->setText(contentHtml(node.szDescript, QStaticManager::instance()->apiHost()));
    }
    // Comes after the detail page is filled, since it notifies listeners. It also runs for rows
    // that were read before.
    markRead(row);
}

// Each row changes before its markRead, so a recount set off by the notification already leaves it
// out.
void QViewMessage::slotBtnReadAllClicked()
{
    for (QMessageItemKx *row : qAsConst(m_rows)) {
        if (!row->isUnread())
            continue;
        row->setUnread(false);
        markRead(row);
    }
    updateUnreadLabel();
}

// Without a login the account is empty and the link opens unchanged. A refused link opens nothing.
void QViewMessage::slotOpenUrl(QString sUrl)
{
    QUserManager *users = QUserManager::instance();
    const QString account = users->profile().loggedIn ? users->account(false) : QString();
    const QUrl url = linkToOpen(sUrl, account, QStaticManager::instance()->apiHost());
    if (url.isValid())
        urlOpener()(url);
}
