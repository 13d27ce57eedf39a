#pragma once

// Paints a row of the to-do preview (check box, priority flag, the text on
// one line) and handles its mouse: hovering the check box highlights it,
// hovering the text shows the whole text as a tip, and a left-button release
// on the check box toggles the to-do's done state and reports it
// (sigDoneToggled). A row whose to-do is gone paints nothing and ignores the
// mouse.

#include "widgets/table/BaseItemDelegate.h"

class QTodoPreviewModel;

class QTodoPreviewDelegate : public BaseItemDelegate
{
    Q_OBJECT

public:
    explicit QTodoPreviewDelegate(QTodoPreviewModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The content on one line: CR and LF split it, pieces are trimmed, empty
    // ones dropped, the rest joined with " ⏎ ".
    static QString oneLine(const QString &content);

signals:
    // The check box of the to-do with this id was just ticked or unticked.
    void sigDoneToggled(const QString &todoId);

private:
    QTodoPreviewModel *m_model = nullptr;
};
