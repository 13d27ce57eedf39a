/*
 * Shows the state of the update engine, which runs in its own thread, and passes the user's wish
 * to quit back to it. InitWindow starts the thread with this window's handle; from then on the
 * engine reports through posted messages, which HandleCustomMessage turns into progress, boxes and
 * pages. Every way out ends in Close and PostQuitMessage, but a user's click or another program's
 * request has to get the engine's consent first.
 */
#include "CWndMain.h"

#include "UpdateThread.h"
#include "UpdaterMessages.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/CircleLabelUI.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"

#include "platform/base/process.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIProgress.h"
#include "platform/duilib/UITabLayout.h"

#include <QFileInfo>
#include <QScopedPointer>

#include <cerrno>

using namespace DuiLib;

CWndMain::CWndMain(const UpdaterSettings &settings, UpdateEngine::Options options, const QString &exePath)
    : CSetupWindowFrame(SetupProgram::Updater)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_exePath(exePath.isEmpty() ? platform::currentExecutablePath() : exePath)
{}

QString CWndMain::UpdaterFolder() const
{
    return QFileInfo(m_exePath).absolutePath();
}

void CWndMain::InitWindow()
{
    m_tab = FindControl<CTabLayoutUI>(QStringLiteral("tab_main_view"));
    m_percent = FindControl<CLabelUI>(QStringLiteral("lab_update_percent"));
    m_progress = FindControl<CProgressUI>(QStringLiteral("pro_update"));
    // The labels show 0% before the thread exists, so its first message cannot be overwritten by
    // this start value.
    SetProgress(0, true);
    auto *thread = new UpdateThread(m_exePath, m_settings, GetHWND(), m_options);
    thread->start();
}

CControlUI *CWndMain::CreateControl(const QString &pstrClass)
{
    if (pstrClass == QLatin1String("CircleLabelUI"))
        return new CircleLabelUI;
    return nullptr;
}

void CWndMain::SetProgress(int value, bool installing)
{
    if (m_progress)
        m_progress->SetValue(value);
    if (m_percent)
        m_percent->SetText(
            (installing ? QStringLiteral("正在更新 %1%") : QStringLiteral("正在校验 %1%")).arg(value));
}

LRESULT CWndMain::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    bHandled = true;
    switch (uMsg) {
    case WM_DPICHANGED:
        OnDpiChangedDefault(uMsg, wParam, lParam, bHandled);
        bHandled = true;
        return 0;
    case WM_UPDATE_PROGRESS: SetProgress(int(lParam), wParam != 0); return 0;
    case WM_ROLLBACK_PROGRESS:
        if (m_percent)
            m_percent->SetText(QStringLiteral("正在回滚，请稍后..."));
        // An undo runs the bar backwards: with 4 moves the messages 1, 2, 3, 4 give 75, 50, 25, 0.
        // A zero count or total shows 100 and also avoids the division by zero.
        if (m_progress)
            m_progress->SetValue(wParam == 0 || lParam <= 0 ? 100 : int((lParam - LPARAM(wParam)) * 100 / lParam));
        return 0;
    case WM_SHOW_ERROR_AND_CLOSE: {
        // The message hands over a QString on the heap; this handler owns it and frees it when the
        // case is left.
        QScopedPointer<QString> text(reinterpret_cast<QString *>(lParam));
        ShowMessageBox(this, text ? *text : QString(), GetLangString(QStringLiteral("update")), 16);
        CloseForEngine();
        return 0;
    }
    case WM_SHOW_FINISHED_PAGE:
        if (m_tab)
            m_tab->SelectItem(1);
        return 0;
    case WM_CLOSE_UPDATER: CloseForEngine(); return 0;
    // Unhandled, the message goes on to the default handling; handled, it is swallowed and the
    // engine remembers the request.
    case WM_QUIT:
        // Another updater asks this one to end; not while files move.
        bHandled = !EngineAllowsQuit();
        return 0;
    default: bHandled = false; return 0;
    }
}

LRESULT CWndMain::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // Once m_quitAllowed is set the engine is not asked again, so the Close calls below pass this
    // test.
    if (!m_quitAllowed && !EngineAllowsQuit()) {
        bHandled = true;
        return 0;
    }
    return CSetupWindowFrame::OnClose(uMsg, wParam, lParam, bHandled);
}

void CWndMain::Notify(TNotifyUI &msg)
{
    if (msg.sType.compare(kNotifyClick, Qt::CaseInsensitive) == 0 && msg.pSender) {
        const QString name = msg.pSender->GetName();
        if (name.compare(QLatin1String("btn_close"), Qt::CaseInsensitive) == 0)
            CloseAndQuit();
        else if (name.compare(QLatin1String("btn_update_run"), Qt::CaseInsensitive) == 0)
            RunProgramAndClose();
    }
    WindowImplBase::Notify(msg);
}

void CWndMain::RunProgramAndClose()
{
    StartProgramProcess(MakeMainProgramPath(UpdaterFolder()), this);
    CloseAndQuit();
}

void CWndMain::CloseAndQuit()
{
    if (!EngineAllowsQuit())
        return;
    // Set before Close, since closing leads to OnClose, which reads it.
    m_quitAllowed = true;
    Close();
    CPaintManagerUI::PostQuitMessage(0);
}

void CWndMain::CloseForEngine()
{
    // The engine asked for it and goes on to its own end (a last box, the
    // clean-up), so it is not stopped here.
    m_quitAllowed = true;
    Close();
    CPaintManagerUI::PostQuitMessage(0);
}

bool CWndMain::EngineAllowsQuit()
{
    UpdateThread *thread = UpdateThread::Current();
    if (!thread || thread->isFinished())
        return true;
    // This is more than a question: a true answer has already told the engine to stop, so ask only
    // when the window is really about to go.
    return thread->Engine().RequestQuit();
}

bool StartProgramProcess(const QString &path, CWindowWnd *owner)
{
    if (platform::startDetached(path, {}))
        return true;
    const QFileInfo info(path);
    // The code is worked out from the file afterwards: missing gives ENOENT, present but not
    // executable EACCES, and EIO stands for the rest.
    const int code = !info.exists() ? ENOENT : (!info.isExecutable() ? EACCES : EIO);
    QString text = GetLangString(QStringLiteral("cmd_open_failed_d"));
    text.replace(QLatin1String("%d"), QString::number(code));
    ShowMessageBox(owner, text, GetLangString(QStringLiteral("update")), 256);
    return false;
}
