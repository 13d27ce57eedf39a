#pragma once

// The uninstaller's main window with its four pages: 0 confirm, 1 the
// reasons, 2 progress while the worker runs, 3 finished. Leaving page 3
// asks for the uninstaller's own file to be removed after the program
// ends (SelfDeleteRequested).

#include "setup/common/CSetupWindowFrame.h"

namespace DuiLib {
class CComboUI;
class CHorizontalLayoutUI;
class CLabelUI;
class CProgressUI;
class CRichEditUI;
class CTabLayoutUI;
class CVerticalLayoutUI;
} // namespace DuiLib

struct UninstallerOptions
{
    QString uninstallerPath;    // the uninstaller's program file; empty: the running one
    int quitWaitMs = 5000;      // for the main program to end after the quit request
    int terminateWaitMs = 5000; // for an ended main program to be gone
};

class CWndMain : public CSetupWindowFrame
{
    Q_OBJECT
public:
    explicit CWndMain(UninstallerOptions options = {});

    void InitWindow() override;
    void Notify(DuiLib::TNotifyUI &msg) override;
    DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                        bool &bHandled) override;

    // Why the suite of this uninstaller is not removed here: the system's
    // package manager installed it (its program folder or the recorded
    // install folder lies where only that manager installs), or the user may
    // not write the install folder. Empty when it may be removed.
    QString RemovalRefusal() const;
    // Shows RemovalRefusal(), when there is one, in a box of this window and
    // ends the program without removing anything; true when it did.
    bool RefuseRemoval();

    void SetProgress(int percent);
    void StartUninstall();
    QByteArray CollectReasons() const;
    void OnAdvanceCheckChanged();

    QString InstallFolder() const { return m_installFolder; }
    DuiLib::CTabLayoutUI *Tab() const { return m_tab; }
    DuiLib::CLabelUI *PercentLabel() const { return m_percent; }
    DuiLib::CProgressUI *ProgressBar() const { return m_progress; }

    // The window was left from its finished page (process-wide).
    static bool SelfDeleteRequested();
    static void ResetSelfDeleteRequest();

private:
    void OnUninstallConfirmed();
    void Leave(bool hide);
    int CurrentPage() const;

    UninstallerOptions m_options;
    bool m_mainProgram64Bit = true;
    QString m_installFolder;
    DuiLib::CTabLayoutUI *m_tab = nullptr;
    DuiLib::CRichEditUI *m_contact = nullptr;
    DuiLib::CRichEditUI *m_comment = nullptr;
    DuiLib::CLabelUI *m_percent = nullptr;
    DuiLib::CProgressUI *m_progress = nullptr;
    DuiLib::CHorizontalLayoutUI *m_advance = nullptr;
    DuiLib::CComboUI *m_tools = nullptr;
    DuiLib::CVerticalLayoutUI *m_commentFrame = nullptr;
};
