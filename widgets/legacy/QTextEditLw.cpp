#include "QTextEditLw.h"

#include "platform/shell.h"

#include <QTextCursor>
#include <QTextDocumentFragment>

void QTextEditLw::slotCopyText()
{
    platform::setClipboardText(textCursor().selection().toPlainText());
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
