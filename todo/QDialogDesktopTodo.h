#pragma once

// The to-do card on the desktop (partition type 8, "desktop_todo.ini"): a
// card window like the partition cards, with its own title bar, a tree of
// nodes on the left (the groups, the calendar, the status filters) and the
// to-dos of the chosen node on the right, in date sections newest first. The
// host creates it from the partition list, relays expand-all and lock-all to
// it, shows or hides it with Desktop/TodoEnabled and forwards the main
// window's to-do requests (slotShowDialog: 0 overdue, 1 all, 2 first group).
//
// The card edits the to-do manager's records in place and hands every change
// to QTodoManager::saveChanges; when it loads, saves and synchronises is
// QTodoCardSyncFlow's. The list always holds a row for every to-do of the
// manager; choosing a node only hides and shows rows. Rows keep the to-do's
// address, which stays valid because the manager announces every record it
// frees (sigTodoChanged) and the card drops those rows first.
//
// Collapsed it keeps its title bar only (window height 56); expanded its
// minimum height is 576 and its height the stored one. GUI thread only.

#include "cards/views/QDialogSkinBase.h"
#include "todo/ITodoSyncView.h"
#include "todo/QTodoCardSyncFlow.h"

#include <QAbstractItemDelegate>
#include <QDate>
#include <QItemSelection>
#include <QMap>
#include <QModelIndex>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressMessageDialog;
class QPushButtonKx;
class QPushButtonLw;
class QStackedWidget;
class QSvgLabelLw;
class QTextEdit;
class QTodoCalendarPanel;
class QTodoContentTreeItem;
class QTodoContentTreeView;
class QTodoEditorKeys;
class QTodoTitleBar;
class QTodoTreeItem;
class QTodoTreeView;
class QTreeWidgetItem;
struct QTodoData;
struct QTodoGroup;

class QDialogDesktopTodo : public QDialogSkinBase, private ITodoSyncView
{
    Q_OBJECT

public:
    QDialogDesktopTodo(const QString &iniPath, QWidget *parent);
    ~QDialogDesktopTodo() override;

    // The stored expanded or collapsed layout, at once (after a screen change).
    void updateExpandState();
    void refreshLayout() override { updateExpandState(); }

    // --- parts, for the host and for tests ----------------------------------
    QTodoTitleBar *titleBar() const { return m_titleBar; }
    QTodoTreeView *treeView() const { return m_treeView; }
    QTodoContentTreeView *contentView() const { return m_contentView; }
    QTodoCalendarPanel *calendarPanel() const { return m_calendarPanel; }
    QStackedWidget *outerStack() const { return m_outerStack; }
    QStackedWidget *innerStack() const { return m_innerStack; }
    QLabel *headerLabel() const { return m_headerLabel; }
    QPushButtonKx *clearButton() const { return m_clearButton; }
    QPushButtonKx *exportButton() const { return m_exportButton; }
    QWidget *bottomBar() const { return m_bottomBar; }
    QPushButtonLw *addButton() const { return m_addButton; }
    QPushButtonLw *emptyAddButton() const { return m_emptyAddButton; }
    const QTodoCardSyncFlow &syncFlow() const { return m_syncFlow; }
    // The node whose list is shown, or null.
    QTodoTreeItem *currentNode() const { return m_currentNode; }
    QString currentNodeId() const;
    // The node of a fixed id or group id, or null.
    QTreeWidgetItem *findNode(const QString &id) const;
    // The section row of a date text, or null.
    QTreeWidgetItem *sectionOf(const QString &dateText) const { return m_sections.value(dateText); }
    // The row that shows the to-do of this id (exact comparison), or null.
    QTreeWidgetItem *rowOfTodo(const QString &id) const;
    // The last toast text shown by the card.
    QString lastToast() const { return m_lastToast; }

    // --- operations (the menus and buttons run these) -----------------------
    // Selects a node as the user's click does.
    void selectNode(const QString &id);
    // Adds a new to-do for today in the current group and opens its editor.
    void addTodo();
    void deleteTodo(QTreeWidgetItem *row, bool forGood);
    void deleteSectionTodos(QTreeWidgetItem *section, bool forGood);
    void restoreTodo(QTreeWidgetItem *row);
    void restoreSectionTodos(QTreeWidgetItem *section);
    void setPastDaysExpanded(bool expand, QTreeWidgetItem *section);
    // Gives a to-do another due day and moves its row to that day's section.
    void moveTodoToDate(QTreeWidgetItem *row, const QString &dateText);
    void setTodoPriority(QTreeWidgetItem *row, int priority);
    void setTodoGroup(QTreeWidgetItem *row, const QString &groupId);
    // Writes the current node's to-dos to a CSV file (the export button asks
    // for the path first).
    void startExport(const QString &path);
    // New group, rename and delete of the tree's context menu.
    void newGroup(QTreeWidgetItem *root);
    void renameGroup(QTreeWidgetItem *node);
    void deleteGroup(QTreeWidgetItem *node);
    // Asks the manager to synchronise after a group change.
    void requestSync();

public slots:
    void slotTodoDataChanged(QList<QTodoData *> lsTodosDelete, QList<QTodoGroup *> lsGroupsDelete);
    void slotTodoSyncFinished(int ret, int nCmd);
    void slotTitlebarOperation(int opt);
    void slotExpandCard(bool bExpand);
    void slotFixCard(bool bFix);
    void slotBtnAddClicked();
    void slotBtnExportClicked();
    void slotBtnClearClicked();
    void slotTreeViewItemAddClicked(QTodoTreeItem *pItem);
    void slotTreeViewItemUpdate(QTodoTreeItem *pItem);
    void slotTreeViewItemClicked(QTreeWidgetItem *pItem, int nColumn);
    void slotTreeViewCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void slotTreeViewContextMenu(QModelIndex index);
    void slotContentItemCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    void slotContentItemCloseEditor(QWidget *editor);
    void slotContentItemDoubleClicked(QTreeWidgetItem *item, int column);
    void slotContentItemClicked(QTreeWidgetItem *item, int column);
    void slotContentItemSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void slotContentItemOperation(QTodoContentTreeItem *pItem, int nOpType);
    void slotContentTreeViewContextMenu(QModelIndex index);
    void slotDateSelected(QDate date);
    void slotExportFinished(QString sPath, int nCount);
    void slotUserStatusChanged(int nUserStatus);
    void slotCloseCard();
    void slotShowDialog(int nPage);

protected:
    void applySkinColors(int skinId, bool preview) override;
    void setExpandedContentVisible(bool visible) override;
    void expandedLayoutReady() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows why and answers true when the document has no room for another to-do.
    bool refuseWhenFull();
    // ITodoSyncView
    void showLoadingPage() override;
    void showMainPage() override;
    void setSyncSpinning(bool on) override;
    void showSyncToast(const QString &text) override;
    void requestLoginForSync() override;

    // Building (QDialogDesktopTodo.cpp)
    void buildTreePanel();
    QWidget *buildMainPage();
    QWidget *buildEmptyPage(bool withAdd);
    QWidget *buildListPage();
    void buildTreeNodes();
    void applyAddButtonColors();
    void showToast(const QString &text);
    void scheduleRelayout(int delayMs, bool expandAll);
    void setExpanded(bool expand, bool refold, bool animate);
    void showMoreMenu();

    // Navigation (QDialogDesktopTodoNavigation.cpp)
    void refreshContent();
    void applyNodeFilter();
    void updateContentPage();
    void updateNodeCounts();
    QTreeWidgetItem *ensureSection(const QString &dateText);
    QTreeWidgetItem *appendTodoRow(QTreeWidgetItem *section, QTodoData *todo, int index = -1);
    // Takes a row out with its record; the section is hidden when it keeps
    // rows but none visible, removed with its map entry when it has none.
    void removeRowAndTidy(QTreeWidgetItem *row);
    void tidySection(QTreeWidgetItem *section);
    void clearActiveRow();
    bool anyRowVisible() const;
    QTreeWidgetItem *groupRoot() const { return m_groupRoot; }
    void setCurrentNode(QTreeWidgetItem *item);

    // Item operations (QDialogDesktopTodoItems.cpp)
    void insertTodoRow(QTreeWidgetItem *section, QTodoData *todo, int index);
    void addTodoToSection(QTreeWidgetItem *section, int index);
    void commitEditor(QTextEdit *editor, QTreeWidgetItem *row);
    void editSelectedRow();
    void openDateSelector(QTreeWidgetItem *row);
    void openPriorityMenu(QTreeWidgetItem *row);
    void openGroupMenu(QTreeWidgetItem *row);
    // Removes a to-do from the manager and frees it (its row is gone).
    void forgetTodo(QTodoData *todo);
    bool handleEditorKey(QTextEdit *editor, QEvent *event);
    QTodoData *todoOfRow(QTreeWidgetItem *row) const;
    bool isSectionRow(QTreeWidgetItem *row) const;

    QTodoTitleBar *m_titleBar = nullptr;
    QStackedWidget *m_outerStack = nullptr;
    QStackedWidget *m_innerStack = nullptr;
    QWidget *m_treeColumn = nullptr;
    QTodoTreeView *m_treeView = nullptr;
    QTodoContentTreeView *m_contentView = nullptr;
    QTodoCalendarPanel *m_calendarPanel = nullptr;
    QList<QLabel *> m_dividers;
    QLabel *m_verticalDivider = nullptr;
    QLabel *m_headerLabel = nullptr;
    QPushButtonKx *m_clearButton = nullptr;
    QPushButtonKx *m_exportButton = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButtonLw *m_addButton = nullptr;
    QPushButtonLw *m_emptyAddButton = nullptr;
    QSvgLabelLw *m_emptyAddIcon = nullptr;
    QSvgLabelLw *m_emptyIcon = nullptr;
    QLabel *m_emptyAddLabel = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QTodoEditorKeys *m_editorKeys = nullptr;

    QTreeWidgetItem *m_groupRoot = nullptr;
    QTreeWidgetItem *m_calendarRoot = nullptr;
    QTreeWidgetItem *m_statusRoot = nullptr;
    QTreeWidgetItem *m_outdateNode = nullptr;
    QTodoTreeItem *m_currentNode = nullptr;
    QMap<QString, QTreeWidgetItem *> m_sections;
    // Every node record; the card owns them, the tree rows point to them.
    QList<struct QTodoTreeData *> m_nodeRecords;
    // A new to-do whose first text is not committed yet (the card owns it).
    QList<QTodoData *> m_uncommitted;
    QPointer<QProgressMessageDialog> m_exportDialog;
    QString m_lastToast;
    bool m_inCommit = false;
    // The last Enter press seen by the inline editor.
    enum class EnterPress { None, Plain, WithAlt };
    EnterPress m_enterPress = EnterPress::None;

    QTodoCardSyncFlow m_syncFlow;
};
