/*
 * Wraps one of two Qt editors and forwards its focus and text changes to the manager as
 * notifications. Until DoInit creates the editor, the text waits in m_sPendingText and the
 * attributes in their fields; afterwards the editor holds the text. The choice of editor, the
 * scroll bar, the prompt text and the read-only flag are taken over in CreateEditor alone, so they
 * must be set before DoInit. Font and colours go through ApplyLooks, which can run again at any
 * time.
 */
#include "UIRichEdit.h"

#include "UIManager.h"
#include "UIRender.h"
#include "UIScrollBar.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace DuiLib {

CRichEditUI::CRichEditUI()
{
    setCursor(Qt::IBeamCursor);
}

QString CRichEditUI::GetClass() const
{
    return QStringLiteral("RichEditUI");
}

void *CRichEditUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("RichEdit"), Qt::CaseInsensitive) == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

QString CRichEditUI::GetText() const
{
    if (m_line)
        return m_line->text();
    if (m_plain)
        return m_plain->toPlainText();
    return m_sPendingText;
}

// The limit is applied before newlines turn into spaces, which keeps the length the same. Text
// given to an existing editor can send "textchanged" through its signal; text stored as pending
// sends nothing.
void CRichEditUI::SetText(const QString &text)
{
    QString value = m_iLimitText > 0 ? text.left(m_iLimitText) : text;
    if (!m_bMultiLine)
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_line)
        m_line->setText(value);
    else if (m_plain)
        m_plain->setPlainText(value);
    else
        m_sPendingText = value;
}

void CRichEditUI::SetLimitText(int count)
{
    m_iLimitText = qMax(0, count);
    // Zero means no limit of the control's own; 32767 is the default maximum of QLineEdit.
    if (m_line)
        m_line->setMaxLength(m_iLimitText > 0 ? m_iLimitText : 32767);
    // Setting the text again cuts it: with a limit of 3 a pending "hello" becomes "hel". A line
    // edit has already been cut by setMaxLength, so this serves pending text and the plain editor.
    if (m_iLimitText > 0 && GetText().size() > m_iLimitText)
        SetText(GetText());
}

QWidget *CRichEditUI::GetEditWidget() const
{
    if (m_line)
        return m_line;
    return m_plain;
}

void CRichEditUI::DoInit()
{
    CreateEditor();
}

void CRichEditUI::CreateEditor()
{
    // A repeated call keeps the first editor together with its text.
    if (m_line || m_plain)
        return;
    QWidget *editor = nullptr;
    if (m_bMultiLine) {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFrameShape(QFrame::NoFrame);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (m_bVScrollBar) {
            // The scroll area takes ownership of the bar and deletes the one it replaces.
            m_plain->setVerticalScrollBar(new CScrollBarUI(Qt::Vertical, m_pManager));
            m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        } else {
            m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        m_plain->setPlaceholderText(m_sPromptText);
        m_plain->setReadOnly(m_bReadOnly);
        m_plain->document()->setDocumentMargin(0);
        // Filled before the signal is connected, so the initial text sends no "textchanged".
        m_plain->setPlainText(m_sPendingText);
        connect(m_plain, &QPlainTextEdit::textChanged, this, &CRichEditUI::TextChanged);
        editor = m_plain;
    } else {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_sPromptText);
        m_line->setReadOnly(m_bReadOnly);
        m_line->setMaxLength(m_iLimitText > 0 ? m_iLimitText : 32767);
        m_line->setText(m_sPendingText);
        connect(m_line, &QLineEdit::textChanged, this, &CRichEditUI::TextChanged);
        editor = m_line;
    }
    // GetText asks the editor from here on, so the pending copy is no longer needed.
    m_sPendingText.clear();
    editor->installEventFilter(this);
    editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Carries over a SetEnabled call made before the editor existed.
    editor->setEnabled(m_bEnabled);
    // Focus given to the control goes on to the editor, which is where keys are handled.
    setFocusProxy(editor);
    ApplyLooks();
    editor->show();
}

void CRichEditUI::ApplyLooks()
{
    // SetAttribute calls this while the skin is still loading and there is no editor yet;
    // CreateEditor calls it again once there is one.
    QWidget *editor = GetEditWidget();
    if (!editor || !m_pManager)
        return;
    editor->setFont(m_pManager->GetFont(m_iFont));
    QPalette pal = editor->palette();
    const QColor text = m_dwTextColor.isValid() ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    pal.setColor(QPalette::Text, text);
    // Transparent base and window colours let the control's own background show through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    if (m_dwPromptColor.isValid())
        pal.setColor(QPalette::PlaceholderText, m_dwPromptColor);
    editor->setPalette(pal);
    editor->setAutoFillBackground(false);
    // The plain editor draws its text on a separate viewport widget, which needs the same setting.
    if (m_plain)
        m_plain->viewport()->setAutoFillBackground(false);
}

void CRichEditUI::TextChanged()
{
    // The plain editor has no length limit of its own.
    if (m_plain && m_iLimitText > 0 && m_plain->toPlainText().size() > m_iLimitText) {
        // Without the blocker setPlainText would emit textChanged and enter this method again. It
        // ends with this block, so a cut still sends one notification below.
        const QSignalBlocker blocker(m_plain);
        QTextCursor cursor = m_plain->textCursor();
        // setPlainText moves the cursor to the start, so its place is remembered, capped at the
        // new end. With a limit of 5, typing in the middle to get "abcdef" with the cursor at 3
        // leaves "abcde" and the cursor at 3: the end of the text is lost, not the typed
        // character. The undo history is reset too.
        const int pos = qMin(cursor.position(), m_iLimitText);
        m_plain->setPlainText(m_plain->toPlainText().left(m_iLimitText));
        cursor = m_plain->textCursor();
        cursor.setPosition(pos);
        m_plain->setTextCursor(cursor);
    }
    if (m_pManager)
        m_pManager->SendNotify(this, kNotifyTextChanged);
}

bool CRichEditUI::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events are only observed; whether they go on to the editor is left to the base class.
    if (watched == GetEditWidget() && m_pManager) {
        if (event->type() == QEvent::FocusIn)
            m_pManager->SendNotify(this, kNotifySetFocus);
        else if (event->type() == QEvent::FocusOut)
            m_pManager->SendNotify(this, kNotifyKillFocus);
    }
    return CContainerUI::eventFilter(watched, event);
}

void CRichEditUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    // Any value other than "true", in whatever case, counts as false.
    const bool on = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (n == QLatin1String("multiline"))
        m_bMultiLine = on;
    else if (n == QLatin1String("readonly"))
        m_bReadOnly = on;
    else if (n == QLatin1String("vscrollbar"))
        m_bVScrollBar = on;
    else if (n == QLatin1String("maxchar"))
        SetLimitText(value.toInt());
    else if (n == QLatin1String("prompttext") || n == QLatin1String("tipvalue"))
        m_sPromptText = value;
    else if (n == QLatin1String("prompttextcolor") || n == QLatin1String("tipvaluecolor"))
        m_dwPromptColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("font"))
        m_iFont = value.toInt();
    else if (n == QLatin1String("textcolor"))
        m_dwTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("textpadding"))
        m_rcTextPadding = CRenderEngine::ParseMargins(value);
    else if (n == QLatin1String("text"))
        SetText(value);
    else
        CContainerUI::SetAttribute(name, value);
    // Runs after every attribute, so a font or colour changed later reaches an existing editor at
    // once.
    ApplyLooks();
}

// Before DoInit only the control itself is placed. The padding is in skin pixels and is scaled
// before it is taken off the inner rectangle.
void CRichEditUI::SetPos(const QRect &rc)
{
    CControlUI::SetPos(rc);
    if (QWidget *editor = GetEditWidget()) {
        QRect inner = InnerRect();
        if (m_pManager)
            inner = inner.marginsRemoved(m_pManager->Scale(m_rcTextPadding));
        editor->setGeometry(inner);
    }
}

void CRichEditUI::SetEnabled(bool enabled)
{
    CContainerUI::SetEnabled(enabled);
    if (QWidget *editor = GetEditWidget())
        editor->setEnabled(enabled);
}

} // namespace DuiLib
