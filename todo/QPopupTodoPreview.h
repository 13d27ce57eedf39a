#pragma once

// The popup that lists the to-dos of one calendar day: a line per to-do with
// a check box, a priority flag and the text. Ticking a check box marks the
// to-do done or open at once and says so (sigTodoDoneChanged), so that the
// views behind the popup can show it; the change is announced to the to-do
// source (saveChanges) when the popup closes, on every close.
//
// Rows hold to-do ids, so a synchronisation that replaces or frees records
// while the popup is open leaves no dangling pointer: a to-do that is gone
// simply stops showing.

#include "todo/QDialogPopupBase.h"

#include <QList>
#include <QSharedPointer>

class ITodoSource;
class QBaseTableView;
class QLabel;
class QTodoPreviewDelegate;
class QTodoPreviewModel;
struct QTodoData;

class QPopupTodoPreview : public QDialogPopupBase
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 28;
    static constexpr int kChromeHeight = 52;
    static constexpr int kMaxHeight = 300;

    // `source` null means the to-do manager.
    explicit QPopupTodoPreview(const QString &title, QWidget *parent = nullptr, ITodoSource *source = nullptr);
    ~QPopupTodoPreview() override;

    QTodoPreviewModel *model() const { return m_model.data(); }
    QTodoPreviewDelegate *delegate() const { return m_delegate.data(); }
    QBaseTableView *view() const { return m_view; }
    QLabel *titleLabel() const { return m_title; }

    // Adds a row for each to-do and, when rows x 28 + 52 is below the
    // popup's height, fixes the height at that.
    void setTodos(const QList<QTodoData *> &todos);

signals:
    void sigTodoDoneChanged(const QString &todoId);

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ITodoSource *m_source = nullptr;
    QLabel *m_title = nullptr;
    QBaseTableView *m_view = nullptr;
    QSharedPointer<QTodoPreviewModel> m_model;
    QSharedPointer<QTodoPreviewDelegate> m_delegate;
    bool m_saved = false;
};
