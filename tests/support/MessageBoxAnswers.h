#pragma once

// Answers every message box of the program (MessageDialog, through the exec
// seam of QDialogEx) with one result and keeps what each box said, so that
// no box ever waits for a person. Installed for the lifetime of the object.

#include "widgets/frameless/MessageDialog.h"

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTextDocumentFragment>

namespace testsupport {

struct MessageBoxAnswers
{
    // `answerWith`: 6 the first button, 7 the second, 8 the title-bar close.
    explicit MessageBoxAnswers(int answerWith)
        : answer(answerWith)
    {
        QDialogEx::setExecAnswer([this](QDialogEx *dialog) {
            if (auto *box = qobject_cast<MessageDialog *>(dialog)) {
                texts.append(box->messagePlainText());
                titles.append(box->titleLabel()->text());
                details.append(box->detailLabel()
                                   ? QTextDocumentFragment::fromHtml(box->detailLabel()->text()).toPlainText()
                                   : QString());
                flags.append(box->flags());
            }
            return answer;
        });
    }
    ~MessageBoxAnswers() { QDialogEx::setExecAnswer({}); }

    int answer;
    QStringList texts;
    QStringList titles;
    QStringList details; // empty for a box without a detail line
    QList<int> flags;
};

} // namespace testsupport
