#pragma once

// The message-centre page ("消息中心"): the server messages that the message
// manager holds, the most recently added on top, with their read state; a
// click opens a message in the detail view and marks it read, "全部标记为已读"
// marks every row. Rows are added once per message for the life of the
// program; the manager owns the list and its database copy.
//
// Server text is shown as plain text. A link in a message is offered and
// opened only when it is an https address on the API host; only such a link
// gets the user's account appended while logged in.

#include "core/MessageNode.h"
#include "widgets/QRoundWidget.h"

#include <QList>
#include <QUrl>

#include <functional>

class QLabel;
class QMessageItemKx;
class QStackedWidget;
class QVBoxLayout;

class QViewMessage : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewMessage(QWidget *parent = nullptr);

    QList<QMessageItemKx *> rows() const { return m_rows; }
    QStackedWidget *pageStack() const { return m_stack; }
    QLabel *unreadLabel() const { return m_unreadLabel; }
    QLabel *detailContent() const { return m_detailContent; }

    // The address to open for a link of a message, or an empty URL when the
    // link is not an https address on `apiHost` (host[:port]). `account`
    // (not empty: the user is logged in) is appended as "account=..." with
    // "?" or "&".
    static QUrl linkToOpen(const QString &link, const QString &account, const QString &apiHost);
    // The description as rich text that shows the server's text literally,
    // with the links that linkToOpen accepts made clickable.
    static QString contentHtml(const QString &description, const QString &apiHost);
    // Opens the URL (the desktop's browser); replaceable for tests.
    static void setUrlOpener(std::function<void(const QUrl &)> opener);

Q_SIGNALS:
    void sigMessageClicked(QMessageItemKx *item);

public Q_SLOTS:
    void slotBtnReadAllClicked();
    void slotMessageItemClicked();
    void slotMessageChanged(MessageNode pNode);
    void slotOpenUrl(QString sUrl);

private:
    QWidget *buildList();
    QWidget *buildDetail();
    void updateUnreadLabel();
    void markRead(QMessageItemKx *row);

    QStackedWidget *m_stack = nullptr;
    QLabel *m_unreadLabel = nullptr;
    QWidget *m_rowHolder = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QList<QMessageItemKx *> m_rows;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailTime = nullptr;
    QLabel *m_detailContent = nullptr;
};
