#pragma once

// The keys of the to-do list's inline editor, as an event filter for the
// editor (QTodoContentTreeDelegate::editorFilter) or for its owner to call
// from its own eventFilter:
// - Alt+Enter (or Alt+Return) inserts a line break at the cursor; press and
//   release are consumed and a re-layout is asked for, so the row grows.
// - Enter without Alt: the press is consumed; on the release the editor's
//   focus is cleared, which commits the text through the delegate's
//   closeEditor, and sigCommitted reports the editor (the card then opens
//   the next to-do).
// - Any other key goes on to the editor; a re-layout is asked for.

#include <QObject>

class QTextEdit;

class QTodoEditorKeys : public QObject
{
    Q_OBJECT

public:
    explicit QTodoEditorKeys(QObject *parent = nullptr);

    // Handles a key event of `editor`; true when the event is consumed.
    bool handleKey(QTextEdit *editor, QEvent *event);

signals:
    // Row heights should follow the text (the owner re-lays out the list).
    void sigRelayoutRequested();
    // Enter committed the editor's text.
    void sigCommitted(QTextEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_committing = false;
};
