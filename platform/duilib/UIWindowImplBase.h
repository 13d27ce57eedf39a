#pragma once

// WindowImplBase: a window built from a skin file. OnCreate builds the
// skin (GetSkinFile through CDialogBuilder, with the window as the builder
// callback), takes the skin's size, caption, corners and shadow, registers
// the window for its controls' notifications and as a message filter, and
// runs InitWindow. HandleMessage gives every message to the paint manager's
// filters, then HandleCustomMessage, then the slots below.
//
// Default behaviour of the slots: OnClose leaves the message unhandled (the
// window is then destroyed); OnNcHitTest answers HTCAPTION inside the
// skin's caption rectangle unless a button, option, check box, combo or
// edit lies under the point; OnSysCommand maximises, restores, minimises
// or closes; a double click on the caption maximises or restores through
// WM_SYSCOMMAND; ResponseDefaultKeyEvent leaves Return and Escape to the
// controls (a true answer swallows the key).

#include "UIManager.h"
#include "UIWindow.h"

namespace DuiLib {

class WindowImplBase : public CWindowWnd, public INotifyUI, public IMessageFilterUI, public IDialogBuilderCallback
{
    Q_OBJECT
public:
    WindowImplBase();
    ~WindowImplBase() override;

    CPaintManagerUI &PaintManager() { return m_pm; }
    const CPaintManagerUI &PaintManager() const { return m_pm; }
    // A control of the skin by name; null when there is none.
    CControlUI *FindControl(const QString &name) const { return m_pm.FindControl(name); }
    template<typename T>
    T *FindControl(const QString &name) const
    {
        return qobject_cast<T *>(m_pm.FindControl(name));
    }

    virtual QString GetSkinFile() = 0;
    virtual QString GetSkinFolder() { return QString(); }
    virtual void InitWindow() {}

    void Notify(TNotifyUI &msg) override;
    CControlUI *CreateControl(const QString &pstrClass) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled) override;

    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);
    virtual LRESULT OnNcLButtonDblClk(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);
    // WM_DPICHANGED: the manager takes the DPI of wParam's low word and the
    // window the rectangle that lParam points to.
    virtual LRESULT OnDpiChangedDefault(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled);

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Sets the window's DPI: the manager scales every size and picture and
    // the window takes the skin's size at that DPI.
    void SetDPI(int dpi);
    // The skin could not be built (missing or broken file).
    bool SkinFailed() const { return m_skinFailed; }

protected:
    void OnCreate() override;
    void OnFinalMessage() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    CPaintManagerUI m_pm;

private:
    void PlaceRoot();
    // Without a compositing manager the see-through shadow margin and the
    // corners outside the rounded panel would show black: the window is
    // then opaque, as large as its panel (no shadow margin) and cut to the
    // panel's rounded shape where the window system applies shapes.
    // Asked again whenever the window is shown or activated.
    void RefreshShape();
    void ApplyShape();
    int WantedShadowMargin() const;

    bool m_skinFailed = false;
    bool m_composited;
};

} // namespace DuiLib
