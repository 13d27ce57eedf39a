/*
 * Gives both setup programs' main windows their shared behaviour, choosing names and hit-test
 * rules by the program kind fixed at construction. Closing runs in stages: OnClose sets the flag
 * for the uninstaller and posts the quit, default handling goes on, and OnFinalMessage schedules
 * the object's deletion. The closing flag belongs to the process, not to a window, and is atomic,
 * so another thread can read it even after the window object is gone.
 */
#include "CSetupWindowFrame.h"

#include "platform/duilib/UIControl.h"

#include <atomic>

using namespace DuiLib;

namespace {

std::atomic<int> g_closing{0};

} // namespace

int SetupWindowClosingFlag()
{
    return g_closing.load();
}

void SetSetupWindowClosing()
{
    g_closing = 1;
}

void ResetSetupWindowClosing()
{
    g_closing = 0;
}

CSetupWindowFrame::CSetupWindowFrame(SetupProgram program)
    : m_program(program)
{}

QString CSetupWindowFrame::GetWindowClassName() const
{
    return m_program == SetupProgram::Uninstaller ? QStringLiteral("NorvoUninstaller")
                                                  : QStringLiteral("NorvoUpdater");
}

UINT CSetupWindowFrame::GetClassStyle() const
{
    return CS_DBLCLKS;
}

QString CSetupWindowFrame::GetSkinFile()
{
    return m_program == SetupProgram::Uninstaller ? QStringLiteral("wnd_main_%1.xml").arg(SetupLanguageCode())
                                                  : QStringLiteral("wnd_main.xml");
}

LRESULT CSetupWindowFrame::ResponseDefaultKeyEvent(WPARAM)
{
    return 0;
}

LRESULT CSetupWindowFrame::OnClose(UINT, WPARAM, LPARAM, bool &bHandled)
{
    if (m_program == SetupProgram::Uninstaller)
        SetSetupWindowClosing();
    CPaintManagerUI::PostQuitMessage(0);
    // Left unhandled so that the default close handling still runs after the quit is posted.
    bHandled = false;
    return 0;
}

bool CSetupWindowFrame::IsDragControlAt(const QPoint &clientPoint) const
{
    CControlUI *control = m_pm.FindControl(clientPoint);
    if (!control)
        return false;
    // The test goes by class name, so a control that reports another name, such as CircleLabelUI,
    // counts as a drag area.
    const QString c = control->GetClass();
    return c.compare(QLatin1String("ButtonUI"), Qt::CaseInsensitive) != 0
           && c.compare(QLatin1String("OptionUI"), Qt::CaseInsensitive) != 0
           && c.compare(QLatin1String("TextUI"), Qt::CaseInsensitive) != 0;
}

LRESULT CSetupWindowFrame::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    const QPoint pt = ScreenToClient(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    const QRect client(QPoint(0, 0), GetClientRect().size());
    const int L = client.left();
    const int R = client.left() + client.width();
    const int B = client.top() + client.height();
    if (m_program == SetupProgram::Uninstaller) {
        // In a 600 x 400 client area this strip covers x 100 to 599 and y 370 to 399.
        if (pt.x() >= L + 100 && pt.x() < R && pt.y() >= B - 30 && pt.y() < B && IsDragControlAt(pt)) {
            bHandled = true;
            return HTCAPTION;
        }
    } else {
        // Tested before the drag rule, which would otherwise claim this corner too.
        if (pt.x() <= L + 30 && pt.y() > B - 100) {
            bHandled = true;
            return HTCLIENT;
        }
        if (client.contains(pt) && IsDragControlAt(pt)) {
            bHandled = true;
            return HTCAPTION;
        }
    }
    return WindowImplBase::OnNcHitTest(uMsg, wParam, lParam, bHandled);
}

LRESULT CSetupWindowFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // The system uses the low four bits of wParam itself, so they are masked off: 0xF032 is still
    // SC_MAXIMIZE (0xF030).
    if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
        bHandled = true;
        return 0;
    }
    return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

LRESULT CSetupWindowFrame::OnDpiChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    WindowImplBase::OnDpiChangedDefault(uMsg, wParam, lParam, bHandled);
    bHandled = false;
    return 0;
}

LRESULT CSetupWindowFrame::OnDpiChangedDefault(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // Forwards to the virtual OnDpiChanged so that an override there takes effect. OnDpiChanged
    // names the base class in its call, which keeps the two from calling each other forever.
    return OnDpiChanged(uMsg, wParam, lParam, bHandled);
}

QString CSetupWindowFrame::QueryControlText(const QString &, const QString &)
{
    return QString();
}

void CSetupWindowFrame::OnFinalMessage()
{
    WindowImplBase::OnFinalMessage();
    // Deletion waits for the event loop because the object is still running its own handler. It
    // must therefore be created with new.
    deleteLater();
}
