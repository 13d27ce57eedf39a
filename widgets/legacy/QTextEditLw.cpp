/*
 * Copies the selection as plain text, dropping formatting; cutting copies first and then removes
 * the selection unless the edit is read-only.
 */
#include "QTextEditLw.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>

void QTextEditLw::slotCopyText()
{
    QGuiApplication::clipboard()->setText(textCursor().selection().toPlainText());
}

void QTextEditLw::slotCutText()
{
    slotCopyText();
    QTextCursor cursor = textCursor();
    if (!isReadOnly() && cursor.hasSelection()) {
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
}
