#pragma once

// The message centre: the server's notices, newest first, each a row with
// its title, summary, time and an unread dot; a head with the title
// "消息中心", the unread line ("暂无未读" or "%1条未读") and
// "全部标记为已读"; and a detail view with the whole text of an opened notice
// and "返回消息列表". Opening a notice or "全部标记为已读" marks it read in
// the list and in the message store, so the state survives a restart.
//
// A standalone page: whichever window hosts the message centre adds it to
// its layout; it follows the list by QMessageManager::signalMesageChanged
// and builds its rows from QMessageManager::messages() (records with
// nStatus 2 are not shown). A notice gets its row once and keeps it; later
// changes update the row's texts and dot. Texts are plain text; in the
// detail text only https addresses on the API host are links
// (core/Account/MessageLinks.h); a link opened while a user is logged in
// carries that user's account in its query ("account=<phone>").
//
// Object names for style sheets and tests: "messageTitle", "unreadLabel",
// "readAll", "ScrollAreaWidget" (the rows), "emptyHint", "detailBack",
// "detailTitle", "detailTime", "detailText".

#include "core/MessageNode.h"
#include "widgets/QRoundWidget.h"

#include <QHash>
#include <QUrl>

class QLabel;
class QMessageItemKx;
class QMessageManager;
class QPushButtonKx;
class QPushButtonLw;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

class QViewMessage : public QRoundWidget
{
    Q_OBJECT

public:
    // Null: the program's list.
    explicit QViewMessage(QMessageManager *list = nullptr, QWidget *parent = nullptr);

    // The rows in display order.
    QList<QMessageItemKx *> rows() const;
    QMessageItemKx *row(int nId) const { return m_rows.value(nId); }
    QLabel *unreadLabel() const { return m_unreadLabel; }
    QPushButtonKx *readAllButton() const { return m_readAll; }
    QPushButtonLw *backButton() const { return m_back; }
    bool isDetailShown() const;
    QLabel *detailTitle() const { return m_detailTitle; }
    QLabel *detailText() const { return m_detailText; }

    // The address a notice link opens: the link itself, with
    // "account=<account>" added to its query when `account` is not empty.
    static QUrl linkWithAccount(const QString &link, const QString &account);

signals:
    // A row was clicked (after its dot went out).
    void sigMessageClicked(QMessageItemKx *item);
    // The number of unread rows after each change.
    void sigUnreadCountChanged(int count);

public slots:
    void slotBtnReadAllClicked();
    void slotMessageItemClicked(int nId);
    void slotMessageChanged(const MessageNode &node);
    void slotOpenUrl(const QString &sUrl);
    void showList();

private:
    QWidget *buildListPage();
    QWidget *buildDetailPage();
    void showDetail(const MessageNode &node);
    void updateUnreadLabel();

    QMessageManager *m_list;
    QHash<int, QMessageItemKx *> m_rows;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QWidget *m_scroll = nullptr;
    QLabel *m_unreadLabel = nullptr;
    QLabel *m_empty = nullptr;
    QPushButtonKx *m_readAll = nullptr;
    QPushButtonLw *m_back = nullptr;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailTime = nullptr;
    QLabel *m_detailText = nullptr;
    int m_detailId = -1;
};
