#pragma once

// The modal "意见反馈" dialog: a description of the problem (15 to 200
// characters), a contact, up to three screenshots of at most 2 MiB each
// (core/Account/FeedbackRules.h), and a footer with the feedback e-mail
// address and the maker's WeChat account (QDialogWeChat).
//
// "提交" sends the message with QTaskFeedback and waits for the server's
// answer with the button busy: success closes the dialog after a short
// thank-you box; a failure shows why (the server's message as plain text,
// or the network error) and leaves the dialog open with everything typed
// and chosen, so the user can send again. A user who closes the dialog
// while a message is on its way is not told its outcome.
//
// Object names for tests: "description", "contact", "screenshotHint",
// "screenshotRow", "submit", "mailLink", "weChat".

#include "widgets/frameless/QDialogEx.h"

#include <QStringList>

class QHBoxLayout;
class QLabel;
class QLineEditKx;
class QPushButtonKx;
class QTextEditKx;
class QWidget;

class QDialogFeedback : public QDialogEx
{
    Q_OBJECT

public:
    explicit QDialogFeedback(QWidget *parent);

    const QStringList &screenshots() const { return m_screenshots; }
    QTextEditKx *descriptionEdit() const { return m_description; }
    QLineEditKx *contactEdit() const { return m_contact; }
    QLabel *screenshotHint() const { return m_screenshotHint; }
    QWidget *screenshotRow() const { return m_screenshotRow; }
    QPushButtonKx *submitButton() const { return m_submit; }
    bool isSending() const { return m_sending; }

    // A label text with an optional grey hint after it, both escaped.
    static QString fieldLabelText(const QString &label, const QString &hint);

public slots:
    void onDescriptionChanged();
    void onSubmitClicked();
    void onUploadAddClicked();
    void slotBtnWeChat();
    void slotFeedbackResult(int ret, const QString &message);

public:
    void removeScreenshotAt(int index);
    void rebuildScreenshotSlots();
    void updateScreenshotHint();

private:
    QLabel *makeFieldLabel(const QString &label, const QString &hint, QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    void warn(const QString &text);
    void setHintStyle(const char *colour);

    QTextEditKx *m_description = nullptr;
    QLineEditKx *m_contact = nullptr;
    QLabel *m_screenshotHint = nullptr;
    QPushButtonKx *m_submit = nullptr;
    QWidget *m_screenshotRow = nullptr;
    QHBoxLayout *m_screenshotLayout = nullptr;
    QStringList m_screenshots;
    bool m_sending = false;
};
