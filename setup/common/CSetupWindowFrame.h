#pragma once

// The frame that both setup programs' main windows (CWndMain) share: window
// class and skin file names, the keys, closing, caption hit testing, the
// refused maximise, the DPI change and self-deletion after the window is
// destroyed. A program's CWndMain derives from it and adds its pages,
// notifications and custom messages.
//
// Hit testing (client coordinates, client rectangle L, T, R, B):
// - uninstaller: a press with L + 100 <= x < R and B - 30 <= y < B on a
//   control that is not a button, option or text drags the window;
//   elsewhere the toolkit's caption test decides;
// - updater: within x <= L + 30 and y > B - 100 the press is the client's;
//   elsewhere inside the window a press on anything but a button, option or
//   text drags it.

#include "SetupProgram.h"

#include "platform/duilib/UIWindowImplBase.h"

class CSetupWindowFrame : public DuiLib::WindowImplBase, public DuiLib::IQueryControlText
{
    Q_OBJECT
public:
    explicit CSetupWindowFrame(SetupProgram program);

    SetupProgram Program() const { return m_program; }

    QString GetWindowClassName() const override;
    DuiLib::UINT GetClassStyle() const override;
    QString GetSkinFile() override;
    DuiLib::LRESULT ResponseDefaultKeyEvent(DuiLib::WPARAM wParam) override;
    DuiLib::LRESULT OnClose(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                            bool &bHandled) override;
    DuiLib::LRESULT OnNcHitTest(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                bool &bHandled) override;
    DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                 bool &bHandled) override;
    // WM_DPICHANGED: the manager takes the low word of wParam as its DPI
    // (no bucket), the window the rectangle lParam points to, and the tree
    // is laid out again. The message stays unhandled.
    virtual DuiLib::LRESULT OnDpiChanged(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                         bool &bHandled);
    QString QueryControlText(const QString &textId, const QString &controlType) override;

protected:
    DuiLib::LRESULT OnDpiChangedDefault(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                        bool &bHandled) override;
    // The toolkit's handling, then the object goes (deleteLater).
    void OnFinalMessage() override;

private:
    bool IsDragControlAt(const QPoint &clientPoint) const;

    SetupProgram m_program;
};

// The uninstaller's closing flag: 0 at start, 1 once its main window closed.
// The worker posts nothing to the window once it is set.
int SetupWindowClosingFlag();
void SetSetupWindowClosing();
void ResetSetupWindowClosing();
