#pragma once

// The feedback dialog: the user describes a problem (15 to 200 characters)
// and may leave a contact; "提交" hands both to a QTaskFeedback, which sends
// them in the background, and closes the dialog. A description that is too
// short is refused with a warning on the field. Fixed 460 x 488 content;
// run modally with exec() on the caller's stack.

#include "widgets/frameless/QDialogEx.h"

class QLineEditKx;
class QPushButtonKx;
class QTextEditKx;

class QDialogFeedback : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogFeedback(QWidget *parent);

    static constexpr int MinimumLength = 15;  // after trimming
    static constexpr int MaximumLength = 200; // of the untrimmed text

    QTextEditKx *descriptionEdit() const { return m_description; }
    QLineEditKx *contactEdit() const { return m_contact; }
    QPushButtonKx *submitButton() const { return m_submit; }

public Q_SLOTS:
    void onDescriptionChanged();
    void onSubmitClicked();

private:
    QTextEditKx *m_description = nullptr;
    QLineEditKx *m_contact = nullptr;
    QPushButtonKx *m_submit = nullptr;
};
