#include "todo/views/QTodoEditorKeys.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextEdit>

QTodoEditorKeys::QTodoEditorKeys(QObject *parent) : QObject(parent) {}

bool QTodoEditorKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *editor = qobject_cast<QTextEdit *>(watched))
        return handleKey(editor, event);
    return QObject::eventFilter(watched, event);
}

bool QTodoEditorKeys::handleKey(QTextEdit *editor, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!editor || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter) {
        if (type == QEvent::KeyPress)
            emit sigRelayoutRequested();
        return false;
    }
    if (key->modifiers() & Qt::AltModifier) {
        if (type == QEvent::KeyPress) {
            editor->insertPlainText(QStringLiteral("\n"));
            emit sigRelayoutRequested();
        }
        return true;
    }
    if (type == QEvent::KeyPress)
        return true;
    if (key->isAutoRepeat() || m_committing)
        return true;
    QScopedValueRollback<bool> guard(m_committing, true);
    editor->clearFocus();
    emit sigCommitted(editor);
    return true;
}
