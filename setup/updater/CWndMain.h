#pragma once

// The updater's main window: the page shown while the update runs (0,
// "page_start") and the finished page (1, "page_finished"). It starts the
// update engine's thread when it initialises and shows what the engine
// posts (UpdaterMessages.h). While the engine moves files or undoes moves,
// a request to quit (WM_QUIT from another updater, a close from the window
// manager) is put off; the engine closes the window once the files are
// consistent.

#include "UpdateEngine.h"
#include "UpdaterSettings.h"

#include "setup/common/CSetupWindowFrame.h"

namespace DuiLib {
class CLabelUI;
class CProgressUI;
class CTabLayoutUI;
} // namespace DuiLib

class CWndMain : public CSetupWindowFrame
{
    Q_OBJECT
public:
    // `exePath`: the updater's program file (empty: the running one).
    explicit CWndMain(const UpdaterSettings &settings, UpdateEngine::Options options = {},
                      const QString &exePath = QString());

    void InitWindow() override;
    DuiLib::LRESULT HandleCustomMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                        bool &bHandled) override;
    void Notify(DuiLib::TNotifyUI &msg) override;
    DuiLib::CControlUI *CreateControl(const QString &pstrClass) override;
    DuiLib::LRESULT OnClose(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                            bool &bHandled) override;

    void SetProgress(int value, bool installing);
    void RunProgramAndClose();
    // The folder of the updater's program file.
    QString UpdaterFolder() const;

    DuiLib::CTabLayoutUI *Tab() const { return m_tab; }
    DuiLib::CLabelUI *PercentLabel() const { return m_percent; }
    DuiLib::CProgressUI *ProgressBar() const { return m_progress; }

private:
    // Closes the window and ends the program unless the engine is moving
    // files (a close from the user or another updater); stops the engine.
    void CloseAndQuit();
    // The same, asked for by the engine itself (it goes on to its end).
    void CloseForEngine();
    // True when the engine lets the window quit now.
    bool EngineAllowsQuit();

    UpdaterSettings m_settings;
    UpdateEngine::Options m_options;
    QString m_exePath;
    DuiLib::CTabLayoutUI *m_tab = nullptr;
    DuiLib::CLabelUI *m_percent = nullptr;
    DuiLib::CProgressUI *m_progress = nullptr;
    bool m_quitAllowed = false;
};

// Starts `path` without arguments; on failure a box names the system's
// error code. True when it started.
bool StartProgramProcess(const QString &path, DuiLib::CWindowWnd *owner);
