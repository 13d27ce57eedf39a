#pragma once

// Basic types of the window toolkit used by the setup programs: message
// numbers, notification and event records, and the interfaces through which
// windows, skins and controls talk to each other.
//
// The toolkit has the shape of a classic XML-skinned window library (windows
// built from skin files, controls found by name, notifications by type name)
// and is drawn with Qt Widgets. Message numbers are the ones the setup
// programs have always used, so that code written against them reads the
// same; none of them is an operating-system type.

#include <QString>
#include <QtGlobal>

namespace DuiLib {

class CControlUI;

using UINT = quint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

// Window messages that reach WindowImplBase::HandleMessage.
enum : UINT {
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_COPYDATA = 0x004A,
    WM_NCHITTEST = 0x0084,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_KEYDOWN = 0x0100,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_DPICHANGED = 0x02E0,
    WM_USER = 0x0400,
};

// Window styles of CWindowWnd::Create. Only WS_VISIBLE changes what the
// window does (it is shown at once); the others are kept for the caller.
enum : quint32 {
    WS_MAXIMIZEBOX = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_CAPTION = 0x00C00000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
    WS_VISIBLE = 0x10000000,
    WS_EX_STATICEDGE = 0x00020000,
    WS_EX_APPWINDOW = 0x00040000,
    CS_DBLCLKS = 0x0008,
};

// Packs two 16-bit values the way message parameters carry points and DPIs.
constexpr LPARAM MAKELPARAM(int low, int high)
{
    return LPARAM((quint32(quint16(low)) | (quint32(quint16(high)) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM l)
{
    return int(qint16(quint16(quint32(l) & 0xFFFF)));
}
constexpr int GET_Y_LPARAM(LPARAM l)
{
    return int(qint16(quint16((quint32(l) >> 16) & 0xFFFF)));
}
constexpr int LOWORD(quintptr v)
{
    return int(v & 0xFFFF);
}

// Hit-test answers of WindowImplBase::OnNcHitTest.
enum : LRESULT {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
};

// System commands (the low four bits of wParam are not part of the command).
enum : WPARAM {
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
};

// Virtual key codes handed to ResponseDefaultKeyEvent.
enum : WPARAM {
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
};

// The data block of WM_COPYDATA; lParam points to one while the message is
// handled and the pointer is not valid afterwards.
struct COPYDATASTRUCT
{
    quintptr dwData = 0;
    quint32 cbData = 0;
    const void *lpData = nullptr;
};

// Control events delivered to CControlUI::DoEvent.
enum EventType {
    UIEVENT_MOUSEENTER = 9,
    UIEVENT_MOUSELEAVE = 10,
    UIEVENT_BUTTONDOWN = 12,
    UIEVENT_BUTTONUP = 13,
    UIEVENT_SETFOCUS = 21,
    UIEVENT_KILLFOCUS = 22,
    UIEVENT_TIMER = 27,
};

struct TEventUI
{
    int Type = 0;
    CControlUI *pSender = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Notification types sent by the controls.
inline const QString kNotifyClick = QStringLiteral("click");
inline const QString kNotifySelectChanged = QStringLiteral("selectchanged");
inline const QString kNotifySetFocus = QStringLiteral("setfocus");
inline const QString kNotifyKillFocus = QStringLiteral("killfocus");
inline const QString kNotifyItemSelect = QStringLiteral("itemselect");
inline const QString kNotifyTextChanged = QStringLiteral("textchanged");
inline const QString kNotifyWindowInit = QStringLiteral("windowinit");

struct TNotifyUI
{
    QString sType;
    CControlUI *pSender = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Receives the notifications of a window's controls (the window itself, as
// a rule).
class INotifyUI
{
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI &msg) = 0;
};

// Sees every message of a window before the window's own handling; setting
// bHandled stops the message there.
class IMessageFilterUI
{
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled) = 0;
};

// Makes the controls whose class names the toolkit does not know; null
// leaves the element out of the tree.
class IDialogBuilderCallback
{
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI *CreateControl(const QString &pstrClass) = 0;
};

// Gives a control's text at paint time (controls whose text comes from the
// program rather than from the skin).
class IQueryControlText
{
public:
    virtual ~IQueryControlText() = default;
    virtual QString QueryControlText(const QString &textId, const QString &controlType) = 0;
};

} // namespace DuiLib
