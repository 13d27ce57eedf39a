#pragma once

// CRichEditUI: an edit field inside a control: one line (a QLineEdit) or
// several (a QPlainTextEdit with the skin's vertical scroll bar). It sends
// "setfocus" and "killfocus" when the field gains and loses the keyboard
// focus and "textchanged" when its text changes. Attributes: multiline,
// maxchar (at most that many characters are kept), prompttext and
// prompttextcolor (shown while the field is empty), font, textcolor,
// textpadding, vscrollbar, readonly, inset.

#include "UIContainer.h"

class QLineEdit;
class QPlainTextEdit;

namespace DuiLib {

class CRichEditUI : public CContainerUI
{
    Q_OBJECT
public:
    CRichEditUI();

    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    QString GetText() const override;
    void SetText(const QString &text) override;
    bool IsMultiLine() const { return m_bMultiLine; }
    int GetLimitText() const { return m_iLimitText; }
    void SetLimitText(int count);
    QString GetPromptText() const { return m_sPromptText; }
    // The editing widget (the field itself); for keyboard focus and tests.
    QWidget *GetEditWidget() const;

    void DoInit() override;
    void SetAttribute(const QString &name, const QString &value) override;
    void SetPos(const QRect &rc) override;
    void SetEnabled(bool enabled = true) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateEditor();
    void ApplyLooks();
    void TextChanged();

    bool m_bMultiLine = false;
    bool m_bReadOnly = false;
    bool m_bVScrollBar = false;
    int m_iLimitText = 0;
    int m_iFont = -1;
    QColor m_dwTextColor;
    QColor m_dwPromptColor;
    QString m_sPromptText;
    QString m_sPendingText;
    QMargins m_rcTextPadding;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
};

} // namespace DuiLib
