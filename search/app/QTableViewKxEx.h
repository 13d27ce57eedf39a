#pragma once

// The result area of the quick-search view: one frame with one outer scroll
// area in which, from top to bottom, stand a start hint (while no keyword is
// typed), the web-search group (title and a small table of two web rows),
// the local group (title and the table of local results) and a state page
// (a loading ring, or the texts of an empty result).
//
// One flat row index runs over the web rows first and the local rows after
// them. The list keeps one active flat row for the keyboard, moves it with
// Up, Down, Home and End, reveals it, and reports clicks, double-clicks,
// context-menu requests and rename requests by flat index. It acts on no
// file itself.
//
// It sizes its sections itself: in the compact window only what is needed
// shows, in the full window the local table fills the remaining height.
// Relayouts are coalesced (a model refresh waits for a 0 ms single shot)
// and, while the owner has suspended layout, only remembered; every relayout
// returns the list to its top.
//
// GUI thread only.

#include <QFrame>
#include <QPoint>
#include <QString>

#include "search/app/QTableViewKx.h"

class QAbstractItemModel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WebSearchDemoModel;

class QTableViewKxEx : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QTableViewKx::ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)

public:
    explicit QTableViewKxEx(QWidget *parent = nullptr);
    ~QTableViewKxEx() override;

    QTableViewKx::ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(QTableViewKx::ViewMode mode);
    // Shows `model` in `table` (one of the two tables) and follows its row changes.
    void setTableModel(QTableViewKx *table, QAbstractItemModel *model);
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &text);

    // Clamped to the rows; -1 (or no rows) clears it.
    void setActiveFlatIndex(int index, bool reveal);
    int activeFlatIndex() const { return m_activeFlatIndex; }
    int flatRowCount() const;
    int webRowCount() const;
    bool hasLocalRows() const;
    QTableViewKx *webTable() const { return m_webTable; }
    QTableViewKx *localTable() const { return m_localTable; }
    WebSearchDemoModel *webModel() const { return m_webModel; }

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    bool noResults() const { return m_noResults; }
    void setNoResults(bool noResults);
    bool isCompactWindow() const { return m_compactWindow; }
    void setCompactWindow(bool compact);
    bool isLayoutSuspended() const { return m_layoutSuspended; }
    void setLayoutSuspended(bool suspended);
    void requestFlatLayout();
    void updateFlatLayout();
    void scrollFlatRowIntoView(int flatIndex);

    // The parts the owner measures (compact height) and tests look at.
    QLabel *webHeader() const { return m_webHeader; }
    QLabel *localHeader() const { return m_localHeader; }
    QStackedWidget *statePages() const { return m_statePages; }
    QWidget *startHint() const { return m_startHint; }
    QLabel *emptyTitle() const { return m_emptyTitle; }
    QLabel *emptyHint() const { return m_emptyHint; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

Q_SIGNALS:
    void viewModeChanged(QTableViewKx::ViewMode mode);
    void activeFlatIndexChanged(int index);
    void flatRowClicked(int flatIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void flatRowDoubleClicked(int flatIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void flatRowContextMenuRequested(int flatIndex, QPoint globalPos);
    void flatRowRenameRequested(int flatIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildStartHint();
    QWidget *buildLoadingPage();
    QWidget *buildEmptyPage();
    QLabel *createGroupHeader(const QString &text);
    void connectTable(QTableViewKx *table);
    void scheduleRefresh();
    void syncSectionWidths();
    void updateWebSection();
    int localTableHeight() const;
    void updateLocalSection();
    void updateStatePage();
    void updateEmptyState();
    void applyActiveFlatIndex(bool reveal);
    void clearActiveRows();
    // No rows left: no active row, announced once.
    void dropActiveFlatIndex();
    void ensureActiveFlatIndex();
    void revealRect(const QRect &contentRect);
    int upperSectionsHeight() const;
    int viewportHeight() const;
    bool hasKeyword() const;
    bool compactInCompactWindow() const;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_startHint = nullptr;
    QLabel *m_hintIcon = nullptr;
    QLabel *m_hintTitle = nullptr;
    QLabel *m_hintSubtitle = nullptr;
    QLabel *m_webHeader = nullptr;
    QTableViewKx *m_webTable = nullptr;
    WebSearchDemoModel *m_webModel = nullptr;
    QLabel *m_localHeader = nullptr;
    QTableViewKx *m_localTable = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QStackedWidget *m_statePages = nullptr;
    QTableViewKx::ViewMode m_viewMode = QTableViewKx::ViewDetail;
    QString m_keyword;
    bool m_noResults = true;
    bool m_busy = false;
    bool m_compactWindow = false;
    int m_activeFlatIndex = -1;
    bool m_refreshScheduled = false;
    bool m_layoutSuspended = false;
    bool m_relayoutPending = false;
};
