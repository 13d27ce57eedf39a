#pragma once

// The setup programs' modal message box, built from "messagebox_zh_CN.xml"
// (uninstaller) or "messagebox.xml" (updater): an icon, a caption, a text
// that may take several lines, and the buttons btn_ok and btn_no.
//
// Results: 6 btn_ok, 7 btn_no, 8 closed any other way (also btn_close).
// Style: the low four bits choose the buttons (0: OK only, 4: yes/no), the
// rest the icon (16 error, 32 question, 48 warning, 64 or 256 success);
// see SetIcon.

#include "platform/duilib/UIWindowImplBase.h"

namespace DuiLib {
class CButtonUI;
class CLabelUI;
class CTextUI;
} // namespace DuiLib

class CMessageBox : public DuiLib::WindowImplBase, public DuiLib::IQueryControlText
{
    Q_OBJECT
public:
    enum Result { ResultOk = 6, ResultNo = 7, ResultClosed = 8 };

    CMessageBox();

    QString GetWindowClassName() const override;
    QString GetSkinFile() override;
    void InitWindow() override;
    void Notify(DuiLib::TNotifyUI &msg) override;
    DuiLib::LRESULT ResponseDefaultKeyEvent(DuiLib::WPARAM wParam) override;
    DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                        bool &bHandled) override;
    QString QueryControlText(const QString &textId, const QString &controlType) override;

    // Sets the icon, the buttons, the texts and the height (96-DPI pixels)
    // for `style`. A null button text keeps the skin's text.
    void SetIcon(quint32 style, const QString &text, const QString &caption, const QString &okText,
                 const QString &noText);

    int Result() const { return m_result; }
    // The icon file that SetIcon chose.
    QString IconFile() const { return m_iconFile; }
    // The number of lines the text was measured to take.
    int TextLines() const { return m_lines; }

    DuiLib::CLabelUI *Caption() const { return m_caption; }
    DuiLib::CLabelUI *Icon() const { return m_icon; }
    DuiLib::CTextUI *Tips() const { return m_tips; }
    DuiLib::CButtonUI *OkButton() const { return m_ok; }
    DuiLib::CButtonUI *NoButton() const { return m_no; }
    DuiLib::CButtonUI *CloseButton() const { return m_close; }

private:
    int m_result = ResultClosed;
    int m_lines = 1;
    QString m_iconFile;
    DuiLib::CLabelUI *m_caption = nullptr;
    DuiLib::CLabelUI *m_icon = nullptr;
    DuiLib::CTextUI *m_tips = nullptr;
    DuiLib::CButtonUI *m_ok = nullptr;
    DuiLib::CButtonUI *m_no = nullptr;
    DuiLib::CButtonUI *m_close = nullptr;
};

// Shows a box over `owner` (may be null) and returns 6, 7 or 8. Callable
// from any thread: from a worker the GUI thread shows the box while the
// worker waits for the answer. The four-argument form takes the button
// texts "ok" and "cancel" of the string bundle.
int ShowMessageBox(DuiLib::CWindowWnd *owner, const QString &text, const QString &caption, quint32 style);
int ShowMessageBox(DuiLib::CWindowWnd *owner, const QString &text, const QString &caption, quint32 style,
                   const QString &okText, const QString &noText);
int ShowMessageBox(DuiLib::WindowHandle owner, const QString &text, const QString &caption, quint32 style,
                   const QString &okText, const QString &noText);
