/*
 * Splits an editor's key events three ways: Enter alone commits, Enter with Alt breaks the line,
 * other keys pass through. The commit waits for the key's release, and auto-repeat releases are
 * ignored, so holding Enter down commits once.
 */
#include "todo/views/QTodoEditorKeys.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextEdit>

QTodoEditorKeys::QTodoEditorKeys(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QTextEdit *>("QTextEdit*");
}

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
        const int k = key->key();
        // A modifier pressed alone changes no text, so it asks for no re-layout.
        const bool modifierOnly = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt
                                  || k == Qt::Key_Meta || k == Qt::Key_AltGr;
        if (type == QEvent::KeyPress && !modifierOnly)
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
    // Clearing the focus can run other handlers before it returns. While the flag is set, a plain
    // Enter release that comes back here is swallowed instead of committing a second time.
    QScopedValueRollback<bool> guard(m_committing, true);
    editor->clearFocus();
    emit sigCommitted(editor);
    return true;
}
