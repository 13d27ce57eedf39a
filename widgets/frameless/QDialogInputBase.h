#pragma once

// The base of the small input dialogs: a titled panel with a prompt, one
// line edit and an OK button, 400 x 198 content, not resizable.
//
// Results: 0 confirmed (read `edit` after exec), -1 closed by the title-bar
// close button, 8 closed by the window system, 1 closed any other way.
// Callers take anything but 0 as cancel. An empty (or blank) text is
// refused with a warning on the field, and the dialog stays open.

#include <QString>

#include "widgets/frameless/QDialogEx.h"

class QLineEdit;

class QDialogInputBase : public QDialogEx
{
    Q_OBJECT

public:
    enum { ResultConfirmed = 0, ResultCloseButton = -1 };

    explicit QDialogInputBase(QWidget *parent);

    // The field; the caller reads its text after a 0 result.
    QLineEdit *edit = nullptr;

    // The warning shown on the field, empty while there is none.
    QString warningText() const;

public slots:
    virtual void slotBtnCloseClicked();

protected:
    // Title bar, prompt, field and OK button; OK and Enter call okClicked.
    void buildInputLayout(const QString &title, const QString &prompt, const QString &text);
    // The OK handling the three input dialogs share.
    void confirmIfNotEmpty();
    virtual void okClicked() = 0;

    int m_pendingResult = -1;
};
