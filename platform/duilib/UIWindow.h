#pragma once

// CWindowWnd: a top-level window of the toolkit, a frameless Qt widget
// that dispatches everything through HandleMessage the way the setup
// programs' windows always have: messages posted from any thread (the
// workers' progress messages) and sent messages, closing (WM_CLOSE then
// OnFinalMessage), system commands, caption hit testing and dragging, the
// Return and Escape keys, DPI changes, and messages from other processes
// (WM_COPYDATA, WM_QUIT) through the platform's window messenger, under the
// window's class name and title.
//
// Lifetime: the caller owns the object. After the window is destroyed
// (closed) the toolkit calls OnFinalMessage once; a window made with new
// deletes itself there (deleteLater).

#include "UIDefines.h"

#include <QPointer>
#include <QWidget>

class QEventLoop;

namespace DuiLib {

using WindowHandle = quint64;

class CWindowWnd : public QWidget
{
    Q_OBJECT
public:
    CWindowWnd();
    ~CWindowWnd() override;

    virtual QString GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }

    // Makes the window: title, owner (may be null), styles, rectangle (the
    // client area, excluding the shadow). False when it already exists.
    bool Create(CWindowWnd *owner, const QString &title, quint32 style, quint32 exStyle, const QRect &rc);
    bool IsCreated() const { return m_created && !m_destroyed; }
    WindowHandle GetHWND() const { return m_handle; }
    CWindowWnd *GetOwner() const { return m_owner; }

    void ShowWindow(bool visible = true, bool takeFocus = true);
    // Shows the window modally (its owner and the others of the program do
    // not take input) and returns the code it was closed with.
    UINT ShowModal();
    // Asks the window to close (a posted WM_CLOSE carrying `ret`).
    void Close(UINT ret = 1);
    // Centres the window on its owner, or on the primary screen.
    void CenterWindow();
    // The client rectangle: the window less its shadow, window coordinates.
    QRect GetClientRect() const;
    // Sets the size of the client area (the shadow is added around it).
    void ResizeClient(const QSize &size);
    void MoveClientTo(const QPoint &screenPos);
    QPoint ClientToScreen(const QPoint &p) const;
    QPoint ScreenToClient(const QPoint &p) const;

    // Handles a message at once on the window's thread; from another thread
    // it waits until the window's thread has handled it.
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues a message for the window's thread; callable from any thread.
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The same through a handle: false when no window has it (any more).
    static bool PostMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static CWindowWnd *FromHandle(WindowHandle window);

    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

    // The hit-test answer for a press at `globalPos` (WM_NCHITTEST).
    LRESULT HitTest(const QPoint &globalPos);
    // Moves the window with the mouse until the button is released.
    void BeginCaptionDrag(const QPoint &globalPos);

    int GetShadowMargin() const { return m_shadowMargin; }

protected:
    // Runs while Create makes the window (the skin is built here).
    virtual void OnCreate() {}
    // Runs once after the window was destroyed.
    virtual void OnFinalMessage() {}
    // Closes for good: hides, ends a modal loop, withdraws the window from
    // other processes, then OnFinalMessage.
    void DestroyWindow(UINT ret);
    void SetShadowMargin(int margin);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void PublishToOtherProcesses(const QString &title);
    void ScreenChanged();

    WindowHandle m_handle = 0;
    quint64 m_published = 0;
    QPointer<CWindowWnd> m_owner;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_finalSent = false;
    UINT m_closeCode = 0;
    int m_shadowMargin = 0;
    QEventLoop *m_modalLoop = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
    int m_screenDpi = 0;
};

} // namespace DuiLib
