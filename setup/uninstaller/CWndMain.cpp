/*
 * Drives the uninstaller's window from the first confirmation to the finished page. Notify turns
 * clicks into page changes; the second confirmation first deals with a running main program and
 * then enters StartUninstall, which may refuse, or gathers the form into an UninstallJob and
 * starts an UninstallWorker with this window's handle. From then on HandleCustomMessage moves the
 * progress bar and shows the last page as window messages arrive. Leave ends the message loop and,
 * from the finished page, sets a process-wide flag that outlives the window.
 */
#include "CWndMain.h"

#include "UninstallRegistry.h"
#include "UninstallSurvey.h"
#include "UninstallWorker.h"
#include "UninstallerMessages.h"

#include "core/InstallRecord.h"
#include "setup/common/CMessageBox.h"
#include "setup/common/SetupLogging.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"

#include "platform/base/process.h"
#include "platform/base/userfolders.h"
#include "platform/duilib/UICheckBox.h"
#include "platform/duilib/UICombo.h"
#include "platform/duilib/UIHorizontalLayout.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIProgress.h"
#include "platform/duilib/UIRichEdit.h"
#include "platform/duilib/UITabLayout.h"
#include "platform/duilib/UIVerticalLayout.h"

#include <QFileInfo>

#include <atomic>

using namespace DuiLib;

namespace {

// Kept outside the class so that it can still be read after the window is gone.
std::atomic<bool> g_selfDelete{false};

// True when the notification has the given type and comes from the control of that name, both
// compared without regard to case; a notification without a sender never matches.
bool is(const TNotifyUI &msg, const QString &type, const char *name)
{
    return msg.sType.compare(type, Qt::CaseInsensitive) == 0 && msg.pSender
           && msg.pSender->GetName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

CWndMain::CWndMain(UninstallerOptions options)
    : CSetupWindowFrame(SetupProgram::Uninstaller)
    , m_options(std::move(options))
{
    // The path is settled first because the 64-bit test below and RemovalRefusal both work from
    // it.
    if (m_options.uninstallerPath.isEmpty())
        m_options.uninstallerPath = platform::currentExecutablePath();
    m_mainProgram64Bit = IsMainProgram64Bit(m_options.uninstallerPath);
}

bool CWndMain::SelfDeleteRequested()
{
    return g_selfDelete.load();
}

void CWndMain::ResetSelfDeleteRequest()
{
    g_selfDelete = false;
}

void CWndMain::InitWindow()
{
    // Every use of these pointers tests for null, so a control that is not found only loses its
    // own function. Before this call they are all null and CurrentPage gives -1.
    m_tab = FindControl<CTabLayoutUI>(QStringLiteral("tab_main_view"));
    m_contact = FindControl<CRichEditUI>(QStringLiteral("richedit_user_contact"));
    m_comment = FindControl<CRichEditUI>(QStringLiteral("richedit_user_input"));
    m_percent = FindControl<CLabelUI>(QStringLiteral("lab_uninstall_percent"));
    m_progress = FindControl<CProgressUI>(QStringLiteral("pro_uninstall"));
    m_advance = FindControl<CHorizontalLayoutUI>(QStringLiteral("layout_advance"));
    m_tools = FindControl<CComboUI>(QStringLiteral("combo_advance_tools"));
    m_commentFrame = FindControl<CVerticalLayoutUI>(QStringLiteral("layout_user_input_shell"));
}

int CWndMain::CurrentPage() const
{
    return m_tab ? m_tab->GetCurSel() : -1;
}

void CWndMain::Leave(bool hide)
{
    // On the other pages the window just closes and the flag stays unset, so cancelling does not
    // ask for the uninstaller's own file to be removed.
    if (CurrentPage() == 3) {
        if (hide)
            ShowWindow(false);
        g_selfDelete = true;
    }
    Close();
    CPaintManagerUI::PostQuitMessage(0);
}

void CWndMain::Notify(TNotifyUI &msg)
{
    if (is(msg, kNotifyClick, "btn_close") || is(msg, kNotifyClick, "btn_cancel")) {
        Leave(false);
    } else if (is(msg, kNotifyClick, "btn_complate")) {
        Leave(true);
    } else if (is(msg, kNotifyClick, "btn_uninstall_1")) {
        if (m_tab)
            m_tab->SelectItem(1);
    } else if (is(msg, kNotifyClick, "btn_uninstall_2")) {
        OnUninstallConfirmed();
    } else if (is(msg, kNotifySelectChanged, "check_5")) {
        OnAdvanceCheckChanged();
    }
    // The base class sees every notification, including the ones handled above and those sent
    // after Leave has closed the window.
    WindowImplBase::Notify(msg);
}

void CWndMain::OnUninstallConfirmed()
{
    // The main program of this installation, known by its full path.
    const QString folder = ReadInstallDir();
    qint64 pid = 0;
    // Without a recorded folder there is no full path to look for, so the search is skipped and
    // StartUninstall reports the failure.
    if (!folder.isEmpty() && FindProcessIdByPath(folder + InstallRecord::MainProgramName(), &pid)) {
        const int answer = ShowMessageBox(this, GetLangString(QStringLiteral("QUIT_WARNING_MESSAGEBOX_TEXT")),
                                          GetLangString(QStringLiteral("QUIT_WARNING_MESSAGEBOX_CAPTION")), 52,
                                          GetLangString(QStringLiteral("QUIT_WARNING_MESSAGEBOX_OK")),
                                          GetLangString(QStringLiteral("MESSAGEBOX_CANCEL")));
        // Any other answer changes nothing: the main program keeps running and the window stays on
        // its page, from where the user can confirm again.
        if (answer != CMessageBox::ResultOk)
            return;
        RequestMainProgramQuit(pid);
        // Termination is the second resort, tried only when the program outlasts the quit request.
        // With the default options the waits are limited to 5 seconds each. The uninstall goes on
        // afterwards without looking at the result of the last wait.
        if (!WaitForProcessEnd(pid, m_options.quitWaitMs) && platform::processes().terminate(pid, true))
            WaitForProcessEnd(pid, m_options.terminateWaitMs);
    }
    StartUninstall();
}

QString CWndMain::RemovalRefusal() const
{
    using platform::ProgramFolderAccess;
    const QString own = QFileInfo(m_options.uninstallerPath).absolutePath();
    const QString install = ReadInstallDir();
    // Both folders count because the running uninstaller may lie elsewhere than the recorded
    // installation. This test comes before the one for write access, so a package-managed folder
    // gets its own message even when it is also not writable.
    for (const QString &folder : {own, install}) {
        if (!folder.isEmpty() && platform::programFolderAccess(folder) == ProgramFolderAccess::PackageManaged)
            return GetLangString(QStringLiteral("PACKAGE_MANAGED_MESSAGEBOX_TEXT"));
    }
    // Only the recorded folder has to be writable. An empty record is no refusal here;
    // StartUninstall handles it with a message of its own.
    if (!install.isEmpty() && platform::programFolderAccess(install) == ProgramFolderAccess::NotWritable)
        return GetLangString(QStringLiteral("NO_WRITE_ACCESS_MESSAGEBOX_TEXT"));
    return QString();
}

bool CWndMain::RefuseRemoval()
{
    const QString refusal = RemovalRefusal();
    if (refusal.isEmpty())
        return false;
    // The user's own folders and entries stay too: the suite stays installed.
    qCWarning(lcSetup, "nothing is removed: %s", qUtf8Printable(refusal));
    ShowMessageBox(this, refusal, GetLangString(QStringLiteral("UNINST_MESSAGEBOX_CAPTION")), 48,
                   GetLangString(QStringLiteral("MESSAGEBOX_OK")), QString());
    Close();
    CPaintManagerUI::PostQuitMessage(0);
    return true;
}

void CWndMain::StartUninstall()
{
    // Asked again at this point, before the job exists, so a refusal leaves everything in place
    // whichever way the call came.
    if (RefuseRemoval())
        return;
    m_installFolder = ReadInstallDir();
    if (m_installFolder.isEmpty()) {
        ShowMessageBox(this, GetLangString(QStringLiteral("UNINT_FAILED_MESSAGEBOX_TEXT")),
                       GetLangString(QStringLiteral("UNINST_MESSAGEBOX_CAPTION")), 48,
                       GetLangString(QStringLiteral("MESSAGEBOX_OK")), QString());
        CPaintManagerUI::PostQuitMessage(0);
        return;
    }
    UninstallJob job;
    job.installFolder = m_installFolder;
    // The form is read here, before the worker starts, so the job carries plain bytes and not the
    // controls.
    job.reasons = CollectReasons();
    job.contact = m_contact ? WideToUtf8(m_contact->GetText()) : QByteArray();
    job.comment = m_comment ? WideToUtf8(m_comment->GetText()) : QByteArray();
    job.mainProgram64Bit = m_mainProgram64Bit;
    // Read now: the settings that name the API host are deleted on the way.
    job.surveyUrl = SurveyUrl();
    auto *worker = new UninstallWorker(job, GetHWND());
    worker->start();
    if (m_tab)
        m_tab->SelectItem(2);
}

QByteArray CWndMain::CollectReasons() const
{
    QString text;
    // Each ticked box adds its label and a semicolon. With "Slow" on check_1, "Switched to " on
    // check_5 and "X" chosen in the combo, the result is "Slow;Switched to X;"; with no box ticked
    // it is empty.
    for (int i = 1; i <= 5; ++i) {
        auto *check = FindControl<CCheckBoxUI>(QStringLiteral("check_%1").arg(i));
        if (!check || !check->GetCheck())
            continue;
        text += check->GetText();
        if (i == 5 && m_tools)
            text += m_tools->GetText();
        text += QLatin1Char(';');
    }
    return WideToUtf8(text);
}

void CWndMain::OnAdvanceCheckChanged()
{
    auto *check = FindControl<CCheckBoxUI>(QStringLiteral("check_5"));
    const bool on = check && check->GetCheck();
    if (m_advance)
        m_advance->SetVisible(on);
    // The comment frame gives up 20 units of height while the row with the tool list is visible
    // and takes them back when it is hidden.
    if (m_commentFrame)
        m_commentFrame->SetFixedHeight(on ? 48 : 68);
}

void CWndMain::SetProgress(int percent)
{
    if (m_progress)
        m_progress->SetValue(percent);
    // Only "%1" is replaced; the percent sign after it stays, so 40 shows as "40%".
    if (m_percent)
        m_percent->SetText(QStringLiteral("正在卸载 %1%").arg(percent));
}

LRESULT CWndMain::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // Assumed handled at first; the default case takes it back so that other messages go on to
    // their normal handling.
    bHandled = true;
    switch (uMsg) {
    case WM_UNINSTALL_PROGRESS: SetProgress(int(wParam)); return 0;
    case WM_UNINSTALL_DONE:
        if (m_tab)
            m_tab->SelectItem(3);
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(uMsg, wParam, lParam, bHandled);
        // OnDpiChanged receives the flag by reference and may change it, so it is set again.
        bHandled = true;
        return 0;
    default: bHandled = false; return 0;
    }
}
