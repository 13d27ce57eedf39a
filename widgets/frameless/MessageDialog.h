#pragma once

// The program's message box: a frameless rounded panel with a coloured icon
// badge, a bold title, the message, an optional grey detail line, an
// optional check box and one, two or three buttons, chosen by flags and
// answered by results as below.
//
// Flags: the low nibble is the button set (0 OK; 4 No, OK; 3 Cancel, No,
// OK), the icon kind is flags & 0x0FFFFFF0 (0x10 error, 0x20 question, 0x30
// warning, 0x40 information, 0x100 success), and the top nibble picks the
// default button (0x10000000 OK and 0x20000000 No of a three-button box,
// 0x30000000 No of a two-button box; else OK, or Cancel with three buttons).
//
// Results: 1 OK of a one-button box, 6 OK of a larger box, 7 No, 2 Cancel,
// 8 when the window system closed the box; a ticked check box adds 12 to the
// button's result (13, 18, 19, 14).
//
// Texts are shown as they are: markup characters in a file name or a
// server's message never turn into formatting. Only showRichMessage takes
// markup, for texts the program writes itself.

#include <QString>

#include "widgets/frameless/QDialogEx.h"

class QCheckBoxKx;
class QBoxIcon;
class QLabel;
class QPushButton;
class QRoundWidget;

using MessageDialogFlags = int;

class MessageDialog : public QDialogEx
{
    Q_OBJECT

public:
    enum { CheckBoxOffset = 12 };

    static int showMessage(QWidget *parent, const QString &text, const QString &title, MessageDialogFlags flags,
                           const QString &okText, const QString &noText = QString(),
                           const QString &cancelText = QString());
    static int showMessageDetail(QWidget *parent, const QString &text, const QString &detail, const QString &title,
                                 MessageDialogFlags flags, const QString &okText,
                                 const QString &noText = QString(), const QString &cancelText = QString());
    // Always a question with No and OK (flags 0x24); `unused` is ignored.
    static int showMessageWithCheckBox(QWidget *parent, const QString &text, const QString &detail,
                                       const QString &title, int unused, const QString &checkBoxText,
                                       const QString &okText, const QString &noText = QString(),
                                       const QString &cancelText = QString());
    // `html` is rich text the program composed; escape any outside part of
    // it with toHtmlEscaped().
    static int showRichMessage(QWidget *parent, const QString &html, const QString &title,
                               MessageDialogFlags flags, const QString &okText, const QString &noText = QString(),
                               const QString &cancelText = QString());

    // Plain text as the rich text a label shows literally (line breaks kept).
    static QString plainToHtml(const QString &text);

    MessageDialog(QWidget *parent, const QString &title, MessageDialogFlags flags);

    // Builds the content; `messageHtml` and `detailHtml` are rich text.
    void build(const QString &messageHtml, const QString &detailHtml);
    void setButtonTexts(const QString &okText, const QString &noText, const QString &cancelText);
    void setCheckBoxText(const QString &text);

    MessageDialogFlags flags() const { return m_flags; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *noButton() const { return m_noButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *defaultButton() const;
    QCheckBoxKx *checkBox() const { return m_checkBox; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *detailLabel() const { return m_detailLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QBoxIcon *icon() const { return m_icon; }

    // The message as plain text, as Ctrl+C copies it.
    QString messagePlainText() const;

public slots:
    void slotBtnCloseClicked();
    void slotOkButtonClicked();
    void slotNoButtonClicked();
    void slotCancelButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    virtual int resultOffset() const;

private:
    static int run(MessageDialog *dialog);
    void buildButtonRow(QLayout *row);
    QLayout *buildTextColumn(const QString &messageHtml, const QString &detailHtml);
    void finish(int buttonResult);
    bool copyOnKey(QKeyEvent *event);

    int m_pendingResult = 0;
    QLabel *m_titleLabel = nullptr;
    QString m_okText;
    QString m_noText;
    QString m_cancelText;
    QRoundWidget *m_panel = nullptr;
    QBoxIcon *m_icon = nullptr;
    MessageDialogFlags m_flags = 0;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_noButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QString m_checkBoxText;
    QCheckBoxKx *m_checkBox = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
    bool m_hasCheckBox = false;
};
