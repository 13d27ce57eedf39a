#pragma once

// The message centre: the server's notices, newest first, each a row with
// its title, summary, time and an unread dot; a header with the number of
// unread notices as a badge and "全部已读"; and a detail page with the whole
// text of an opened notice. Opening a notice or "全部已读" marks it read in
// the list and in the message store, so the state survives a restart.
//
// A standalone widget: whichever window hosts the message centre adds it
// to its layout; it follows the list by QMessageManager::signalMesageChanged
// and builds its rows from QMessageManager::messages() (records with
// nStatus 2 are not shown). Texts are plain text; in the detail text only
// https addresses on the API host are links (core/Account/MessageLinks.h).
//
// Object names for style sheets and tests: "messageTitle", "unreadBadge",
// "readAll", "ScrollAreaWidget" (the rows), "emptyHint", "detailBack", "detailTitle",
// "detailTime", "detailText".

#include "core/MessageNode.h"

#include <QHash>
#include "widgets/QRoundWidget.h"

#include <QWidget>

class QLabel;
class QMessageItemKx;
class QMessageManager;
class QPushButtonKx;
class QStackedWidget;
class QVBoxLayout;

class QViewMessage : public QRoundWidget
{
    Q_OBJECT

public:
    // Null: the program's list.
    explicit QViewMessage(QMessageManager *list = nullptr, QWidget *parent = nullptr);

    // The rows in display order.
    QList<QMessageItemKx *> rows() const;
    QMessageItemKx *row(int nId) const { return m_rows.value(nId); }
    QLabel *unreadBadge() const { return m_badge; }
    bool isDetailShown() const;
    QLabel *detailText() const { return m_detailText; }

signals:
    // The number of unread notices after each change.
    void sigUnreadCountChanged(int count);

public slots:
    void slotMessageChanged(const MessageNode &node);
    void slotMessageItemClicked(int nId);
    void slotBtnReadAllClicked();
    void showList();

private:
    QWidget *buildListPage();
    QWidget *buildDetailPage();
    void showDetail(const MessageNode &node);
    void openLink(const QString &link);

    QMessageManager *m_list;
    QHash<int, QMessageItemKx *> m_rows;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QWidget *m_scroll = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_empty = nullptr;
    QPushButtonKx *m_readAll = nullptr;
    QLabel *m_detailTitle = nullptr;
    QLabel *m_detailTime = nullptr;
    QLabel *m_detailText = nullptr;
    int m_detailId = -1;
};
