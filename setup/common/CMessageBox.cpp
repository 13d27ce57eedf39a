/*
 * Shows a modal message box built from a skin file and returns which button closed it. The
 * `ShowMessageBox` overloads end in the one taking a window handle, which moves the call to the
 * GUI thread if needed. There `showOnGuiThread` creates the box, fills it through `SetIcon`,
 * scales and centres it, and runs it modally. A click reaches `Notify`, which stores the result
 * and closes the window.
 */
#include "CMessageBox.h"

#include "MessageBoxScript.h"
#include "SetupDpi.h"
#include "SetupProgram.h"
#include "StringTable.h"

#include "platform/duilib/UIButton.h"
#include "platform/duilib/UIContainer.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIRender.h"
#include "platform/duilib/UIText.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>

using namespace DuiLib;

namespace {

// These sizes are unscaled; `SetIcon` passes the box size through `m_pm.Scale` before resizing the
// window.
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 168;
constexpr int kTipsHeight = 40;
constexpr int kIconRowHeight = 78;
constexpr int kLineHeight = 18;
constexpr int kTipsWidth = 300;

} // namespace

CMessageBox::CMessageBox() = default;

QString CMessageBox::GetWindowClassName() const
{
    return QStringLiteral("messagebox");
}

// The uninstaller has one skin per language, with the language code in the file name; the other
// programs share a single skin.
QString CMessageBox::GetSkinFile()
{
    return CurrentSetupProgram() == SetupProgram::Uninstaller
               ? QStringLiteral("messagebox_%1.xml").arg(SetupLanguageCode())
               : QStringLiteral("messagebox.xml");
}

// Looks up the controls once by their skin names. The other methods check these pointers before
// use, so a skin may lack some of them.
void CMessageBox::InitWindow()
{
    m_caption = FindControl<CLabelUI>(QStringLiteral("txt_caption"));
    m_icon = FindControl<CLabelUI>(QStringLiteral("txt_icon"));
    m_tips = FindControl<CTextUI>(QStringLiteral("txt_tips"));
    m_ok = FindControl<CButtonUI>(QStringLiteral("btn_ok"));
    m_no = FindControl<CButtonUI>(QStringLiteral("btn_no"));
    m_close = FindControl<CButtonUI>(QStringLiteral("btn_close"));
}

void CMessageBox::Notify(TNotifyUI &msg)
{
    if (msg.sType != kNotifyClick || !msg.pSender)
        return;
    if (msg.pSender == m_ok)
        m_result = ResultOk;
    else if (msg.pSender == m_no)
        m_result = ResultNo;
    else if (msg.pSender == m_close)
        m_result = ResultClosed;
    else
        return;
    // The result is stored before closing, because `showOnGuiThread` reads it as soon as the modal
    // loop ends.
    Close(UINT(m_result));
}

LRESULT CMessageBox::ResponseDefaultKeyEvent(WPARAM wParam)
{
    // Return does nothing; Escape goes on to the controls, which leave it.
    return wParam == VK_RETURN ? 1 : 0;
}

LRESULT CMessageBox::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // Swallowed so that a double click on the title bar does not maximise the box.
    if (uMsg == WM_NCLBUTTONDBLCLK) {
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_DPICHANGED) {
        OnDpiChangedDefault(uMsg, wParam, lParam, bHandled);
        // Set back after the default handling, so the message still counts as unhandled whatever
        // that call left in the flag.
        bHandled = false;
        return 0;
    }
    bHandled = false;
    return 0;
}

QString CMessageBox::QueryControlText(const QString &, const QString &)
{
    return QString();
}

// The low four bits of `style` choose the buttons and a first icon, the remaining bits may then
// replace the icon. A style of 52 is 4 + 48: the 4 sets both labels and the question icon, the 48
// changes the icon to the warning.
void CMessageBox::SetIcon(quint32 style, const QString &text, const QString &caption, const QString &okText,
                          const QString &noText)
{
    if (m_close) {
        m_close->SetVisible(false);
        m_close->SetEnabled(false);
    }
    QString icon = m_icon ? m_icon->GetBkImage() : QString();
    switch (style & 0xF) {
    case 0:
        // Tests for null, not for empty: a null text keeps the label from the skin, while an empty
        // one blanks the button.
        if (m_ok && !okText.isNull())
            m_ok->SetText(okText);
        icon = QStringLiteral("msg_icon_ok.png");
        if (m_no)
            m_no->SetVisible(false);
        break;
    case 4:
        icon = QStringLiteral("msg_icon_question.png");
        if (!okText.isNull() && !noText.isNull()) {
            if (m_ok)
                m_ok->SetText(okText);
            if (m_no)
                m_no->SetText(noText);
        }
        break;
    default: break;
    }
    // The remaining bits are compared as a whole, so a combination such as 48 + 256 fits no case
    // and keeps the icon chosen so far.
    switch (style & ~quint32(0xF)) {
    case 16: icon = QStringLiteral("msg_icon_error.png"); break;
    case 32: icon = QStringLiteral("msg_icon_question.png"); break;
    case 48: icon = QStringLiteral("msg_icon_warning.png"); break;
    case 64:
    case 256: icon = QStringLiteral("msg_icon_ok.png"); break;
    default: break;
    }
    m_iconFile = icon;
    if (m_icon)
        m_icon->SetBkImage(icon);
    if (m_caption) {
        m_caption->SetText(caption);
        m_caption->SetVisible(!caption.isEmpty());
    }
    if (!m_tips)
        return;
    m_tips->SetText(text);
    const int width = CRenderEngine::GetTextSize(&m_pm, text, m_tips->GetFont(), m_tips->GetTextStyle()).width();
    // The text is measured as one line and divided by the line width, which estimates the wrapped
    // lines. A width of 650 gives 3 lines, so `extra` is 18: the box grows from 168 to 186, the
    // text from 40 to 58 and the row from 78 to 96.
    m_lines = qMax(1, int(std::ceil(width / double(kTipsWidth))));
    if (m_lines > 2) {
        const int extra = kLineHeight * (m_lines - 2);
        m_pm.SetInitSize(QSize(kBoxWidth, kBoxHeight + extra));
        ResizeClient(m_pm.Scale(QSize(kBoxWidth, kBoxHeight + extra)));
        m_tips->SetFixedHeight(kTipsHeight + extra);
        // The row that holds the icon and the texts grows with the text.
        if (CControlUI *row = m_icon ? m_icon->GetParentControl() : nullptr)
            row->SetFixedHeight(kIconRowHeight + extra);
    }
    m_pm.NeedUpdate();
}

namespace {

int showOnGuiThread(WindowHandle ownerHandle, const QString &text, const QString &caption, quint32 style,
                    const QString &okText, const QString &noText)
{
    CWindowWnd *owner = ownerHandle ? CWindowWnd::FromHandle(ownerHandle) : nullptr;
    CMessageBox box;
    const QString title =
        CurrentSetupProgram() == SetupProgram::Updater ? QStringLiteral("MessageBox") : QString();
    box.Create(owner, title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0,
               QRect(0, 0, 400, 168));
    // Follows `Create`, since it works on the controls that `InitWindow` looks up. Centring comes
    // last, when the text and the DPI have settled the size.
    box.SetIcon(style, text, caption, okText, noText);
    SetWindowDpi(&box, GetMainMonitorDPI());
    box.CenterWindow();
    if (MessageBoxScript *script = MessageBoxScript::Current()) {
        QPointer<CMessageBox> guard(&box);
        // The zero timer fires only once an event loop runs, here that of `ShowModal`, so the
        // script answers a box that is already open. The guard and the context object keep the
        // call from reaching a destroyed box.
        QTimer::singleShot(0, &box, [guard, script, style, text, caption] {
            if (guard)
                script->Answer(*guard, style, text, caption);
        });
    }
    box.ShowModal();
    return box.Result();
}

} // namespace

int ShowMessageBox(WindowHandle owner, const QString &text, const QString &caption, quint32 style,
                   const QString &okText, const QString &noText)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object nothing can be shown, and the caller gets the same answer as
    // for a closed box.
    if (!app)
        return CMessageBox::ResultClosed;
    // The GUI thread must call directly: a blocking queued call to its own thread would deadlock.
    if (QThread::currentThread() == app->thread())
        return showOnGuiThread(owner, text, caption, style, okText, noText);
    // A worker waits while the GUI thread shows the box.
    int result = CMessageBox::ResultClosed;
    // Capturing by reference works because the worker stays blocked until the lambda has run. The
    // GUI thread must be processing events; if it is itself waiting for this worker, neither goes
    // on.
    QMetaObject::invokeMethod(
        app, [&] { result = showOnGuiThread(owner, text, caption, style, okText, noText); },
        Qt::BlockingQueuedConnection);
    return result;
}

int ShowMessageBox(CWindowWnd *owner, const QString &text, const QString &caption, quint32 style,
                   const QString &okText, const QString &noText)
{
    return ShowMessageBox(owner ? owner->GetHWND() : WindowHandle(0), text, caption, style, okText, noText);
}

int ShowMessageBox(CWindowWnd *owner, const QString &text, const QString &caption, quint32 style)
{
    // The second label matters only for styles whose low four bits are 4; with 0 that button is
    // hidden.
    return ShowMessageBox(owner, text, caption, style, GetLangString(QStringLiteral("ok")),
                          GetLangString(QStringLiteral("cancel")));
}
