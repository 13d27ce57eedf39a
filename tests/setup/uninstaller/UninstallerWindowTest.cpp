// The uninstaller's window and flow: the reasons, the advanced-tool row,
// the install folder (read only from the per-machine entry), a running
// main program (found by its full path, asked to quit, then ended), and
// one uninstaller at a time.

#include "UninstallerFixture.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/CSetupWindowFrame.h"
#include "setup/common/SetupUtils.h"
#include "setup/uninstaller/UninstallRegistry.h"

#include "platform/base/process.h"
#include "platform/duilib/UIButton.h"
#include "platform/duilib/UICheckBox.h"
#include "platform/duilib/UICombo.h"
#include "platform/duilib/UIHorizontalLayout.h"
#include "platform/duilib/UIVerticalLayout.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace DuiLib;
using platform::Registry;
using platform::RegistryHive;

namespace {

// Looks a reason's box up by its skin name: check(w, 4) finds check_4. The tests use the result at
// once, so the number must exist in the skin.
CCheckBoxUI *check(CWndMain *w, int i)
{
    return w->FindControl<CCheckBoxUI>(QStringLiteral("check_%1").arg(i));
}

} // namespace

TEST(UninstallerWindow, ReasonsInTheOrderOfTheirNumbers)
{
    SkinScope skin(SetupProgram::Uninstaller);
    UninstallRoot root;
    // QPointer turns null if the window goes by itself, so the delete at the end holds either way:
    // deleting a null pointer does nothing.
    QPointer<CWndMain> w = makeUninstallerWindow(root);
    EXPECT_EQ(w->CollectReasons(), QByteArray());
    // Box 4 is ticked before box 1, yet the text below names reason 1 first: the order follows the
    // box numbers, not the clicks. Each reason ends in a semicolon, and no tick at all gave an
    // empty result above.
    check(w, 4)->SetCheck(true);
    check(w, 1)->SetCheck(true);
    EXPECT_EQ(QString::fromUtf8(w->CollectReasons()), QStringLiteral("没有我想要的功能;其他;"));
    check(w, 1)->SetCheck(false);
    check(w, 4)->SetCheck(false);
    check(w, 5)->SetCheck(true);
    // Reason 5 carries the combo's text straight after its own. With nothing picked yet that is
    // the combo's "not selected" text.
    EXPECT_EQ(QString::fromUtf8(w->CollectReasons()), QStringLiteral("急救工具不好用，Bug太多未选择;"));
    // Picking an entry changes just the tail of reason 5, and box 3, ticked last, still lands in
    // front of it.
    w->FindControl<CComboUI>(QStringLiteral("combo_advance_tools"))->SelectItem(2);
    check(w, 3)->SetCheck(true);
    EXPECT_EQ(QString::fromUtf8(w->CollectReasons()),
              QStringLiteral("程序响应慢，经常卡死或崩溃;急救工具不好用，Bug太多快捷搜索;"));
    delete w.data();
}

TEST(UninstallerWindow, TheAdvancedToolRowFollowsItsCheckBox)
{
    SkinScope skin(SetupProgram::Uninstaller);
    UninstallRoot root;
    QPointer<CWndMain> w = makeUninstallerWindow(root);
    // Tab pages count from 0, so this is the second page, the one with the reasons.
    w->Tab()->SelectItem(1);
    auto *row = w->FindControl<CHorizontalLayoutUI>(QStringLiteral("layout_advance"));
    auto *frame = w->FindControl<CVerticalLayoutUI>(QStringLiteral("layout_user_input_shell"));
    EXPECT_FALSE(row->IsVisible());
    EXPECT_EQ(frame->GetFixedHeight(), 68);
    check(w, 5)->SetCheck(true); // the "selectchanged" notification does the rest
    // Lets the queued notification run before the layout is read. The row then shows and the frame
    // gives up 20 of its 68 units of height; clearing the box turns both back.
    settle();
    EXPECT_TRUE(row->IsVisible());
    EXPECT_EQ(frame->GetFixedHeight(), 48);
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page1_advanced"));
    check(w, 5)->SetCheck(false);
    settle();
    EXPECT_FALSE(row->IsVisible());
    EXPECT_EQ(frame->GetFixedHeight(), 68);

    w->Tab()->SelectItem(2);
    // Plays the worker: the percentage travels in wParam, so the label can be checked without
    // removing anything.
    w->SendMessage(WM_UNINSTALL_PROGRESS, 57, 0);
    settle();
    EXPECT_EQ(w->PercentLabel()->GetText(), QStringLiteral("正在卸载 57%"));
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page2_progress"));
    delete w.data();
}

TEST(UninstallerWindow, TheInstallFolderComesOnlyFromThePerMachineEntry)
{
    UninstallRoot root;
    const QString uninstaller = root.path(QStringLiteral("Uninstall"));
    // The one accepted case below points at this file, so it has to be there.
    root.write(QStringLiteral("Uninstall"), "x");
    // Only a per-user value: not taken.
    Registry::setValue(RegistryHive::CurrentUser, QStringLiteral("SOFTWARE\\Norvo\\"),
                       QStringLiteral("UninstallString"), uninstaller);
    // The per-user value names a good path, so the empty answer can come only from where it is
    // stored.
    EXPECT_EQ(ReadInstallDir(), QString());
    struct Case
    {
        QString value;
        QString folder;
    };
    // An accepted value gives its folder: the path of Uninstall in the root becomes the root with
    // a closing slash. An empty folder means the value was refused.
    const Case cases[] = {
        {uninstaller, root.folder()},
        {QStringLiteral("Uninstall"), QString()}, // no folder
        {QStringLiteral("relative/Uninstall"), QString()},
        {root.path(QStringLiteral("missing/Uninstall")), QString()},
        {QStringLiteral("/Uninstall"), QString()}, // never the root
    };
    // The same registry value is overwritten each time, so a refusal after the accepted first case
    // also shows that no earlier answer is kept.
    for (const Case &c : cases) {
        Registry::setValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                           QStringLiteral("UninstallString"), c.value);
        EXPECT_EQ(ReadInstallDir(), c.folder) << qPrintable(c.value);
    }
}

TEST(UninstallerWindow, WithoutAnEntryTheProgramFolderHoldingTheDeleteListIsTheInstall)
{
    UninstallRoot root;
    // No user has started the main program: no entry, only what the install step wrote.
    EXPECT_EQ(ReadInstallDir(root.folder()), QString()) << "a folder without the delete list";
    root.write(InstallRecord::InternalListName(), "<Uninstall><Internal/></Uninstall>");
    // The folder passed in is taken now, with still no entry: the delete list written just before
    // makes the difference.
    EXPECT_EQ(ReadInstallDir(root.folder()), root.folder());
    EXPECT_EQ(ReadInstallDir(QStringLiteral("relative")), QString());
    // A recorded entry that is not usable is not replaced by the program folder.
    Registry::setValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                       QStringLiteral("UninstallString"), root.path(QStringLiteral("missing/Uninstall")));
    // The delete list is still in the folder, so the empty answer is due to the bad entry alone.
    // Falling back here would remove a folder other than the recorded one.
    EXPECT_EQ(ReadInstallDir(root.folder()), QString());
}

TEST(UninstallerWindow, WithoutAnInstallFolderNothingIsChanged)
{
    SkinScope skin(SetupProgram::Uninstaller);
    UninstallRoot root;
    // A program file and a list naming it are present, but no registry entry. The file must
    // survive the click, although the list would have it deleted.
    root.write(QStringLiteral("norvo"), "x");
    root.write(QStringLiteral("Uninstall.xml"),
               "<Uninstall><Internal><File path=\"norvo\"/></Internal></Uninstall>");
    QPointer<CWndMain> w = makeUninstallerWindow(root);
    // The box opens inside Activate(), so its answer has to be scripted before the click.
    MessageBoxScript script({CMessageBox::ResultOk});
    w->Tab()->SelectItem(1);
    w->FindControl<CButtonUI>(QStringLiteral("btn_uninstall_2"))->Activate();
    // ASSERT rather than EXPECT, because the lines below index the first box.
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("读取安装信息失败，您可以手动删除安装文件！"));
    EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("卸载诺沃宝盒"));
    EXPECT_EQ(script.Shown()[0].style, 48u);
    EXPECT_FALSE(script.Shown()[0].noVisible);
    // No worker was started, the listed file is still there and the window stays on the page of
    // the click.
    EXPECT_EQ(UninstallWorker::Current(), nullptr);
    EXPECT_TRUE(root.exists(QStringLiteral("norvo")));
    EXPECT_EQ(w->Tab()->GetCurSel(), 1);
    drainQuitRequests();
    delete w.data();
}

// A suite of the system's package manager, or one in a folder the user may
// not write, is told and left whole: no file, entry or registry value goes.
TEST(UninstallerWindow, ASuiteItMayNotRemoveIsLeftWhole)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    SurveyServer survey;
    ASSERT_TRUE(survey.start());
    // `text` serves twice: as what RemovalRefusal() returns and as what the box shows after the
    // click.
    const struct
    {
        const char *what;
        bool packaged;
        QString text;
    } cases[] = {
        {"a system package", true,
         QStringLiteral("本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）卸载。")},
        {"a read-only prefix", false,
         QStringLiteral("程序目录没有写入权限，无法卸载。请以有写入权限的用户运行卸载程序。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UninstallRoot root;
        root.pointAt(survey.server);
        root.install();
        const QString client = GetLangString(QStringLiteral("ClientName"));
        UninstallerOptions options;
        // Remembered so that the folder can be made writable again; a read-only folder could not
        // be emptied when the temporary tree is cleared.
        const QFile::Permissions mode = QFile::permissions(root.folder());
        // Just the path changes in this case. The suite itself still lies in a writable temporary
        // folder, so the refusal must come from where the uninstaller is said to be.
        if (c.packaged)
            options.uninstallerPath = QStringLiteral("/usr/lib/norvo/Uninstall");
        else
            ASSERT_TRUE(QFile::setPermissions(root.folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                                 | QFile::ExeOther));
        QPointer<CWndMain> w = makeUninstallerWindow(root, options);
        EXPECT_EQ(w->RemovalRefusal(), c.text);
        MessageBoxScript script({CMessageBox::ResultOk});
        w->Tab()->SelectItem(1);
        w->FindControl<CButtonUI>(QStringLiteral("btn_uninstall_2"))->Activate();
        settle();
        // Put back before the next ASSERT, which could leave the test with the folder still
        // read-only.
        QFile::setPermissions(root.folder(), mode);
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(script.Shown()[0].text, c.text);
        EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("卸载诺沃宝盒"));
        EXPECT_FALSE(script.Shown()[0].noVisible);
        EXPECT_EQ(UninstallWorker::Current(), nullptr);
        // After the message the window closes. It may have deleted itself or merely lost its
        // native window, and either will do.
        EXPECT_TRUE(!w || !w->IsCreated());
        for (const char *kept : {"norvo", "Uninstall", "Uninstall.xml", "Uninstall-Default.xml", "config", "data"})
            EXPECT_TRUE(root.exists(QString::fromLatin1(kept))) << kept;
        EXPECT_TRUE(QFileInfo::exists(InstallRecord::DesktopShortcut(client)));
        EXPECT_TRUE(QFileInfo::exists(platform::logonTaskPath(InstallRecord::AutostartTaskName())));
        // An invalid value means that the registry holds none, so this shows that the user's entry
        // is still recorded.
        EXPECT_TRUE(Registry::value(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath"))
                        .isValid());
        // A refused removal is not reported to the survey either.
        EXPECT_TRUE(survey.received().isEmpty());
        drainQuitRequests();
        delete w.data();
    }
}

TEST(UninstallerWindow, ARunningMainProgramIsAskedToQuitAndThenEnded)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    SurveyServer survey;
    ASSERT_TRUE(survey.start());
    UninstallRoot root;
    root.pointAt(survey.server);
    root.install();
    const QString mainProgram = root.path(QStringLiteral("norvo"));
    // install() left plain text under this name; here it becomes a program that can run.
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_FAKE_MAIN_PROGRAM), mainProgram));
    // A program of the same name elsewhere is not the suite's.
    const QString elsewhere = root.scratch() + QStringLiteral("/norvo");
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_FAKE_MAIN_PROGRAM), elsewhere));
    qint64 other = 0;
    // This second process has the same name but another path and must outlive the whole test. With
    // --stay the fake remains after a quit request, so the main program has to be ended by force.
    ASSERT_TRUE(platform::startDetached(elsewhere, {QStringLiteral("--stay")}, root.scratch(), &other));
    qint64 pid = 0;
    ASSERT_TRUE(platform::startDetached(mainProgram, {QStringLiteral("--stay")}, root.folder(), &pid));
    // The fake writes this file into its working folder once it is ready. A quit request sent
    // earlier might not reach it.
    ASSERT_TRUE(waitFor([&] { return root.exists(QStringLiteral("listening")); }));

    UninstallerOptions options;
    // Keeps the wait before the forced end at half a second.
    options.quitWaitMs = 500;
    QPointer<CWndMain> w = makeUninstallerWindow(root, options);
    w->Tab()->SelectItem(1);
    auto *go = w->FindControl<CButtonUI>(QStringLiteral("btn_uninstall_2"));
    {
        // Each script lives in its own block, so the answer "no" is gone before the second click
        // gets its "yes".
        MessageBoxScript refuse({CMessageBox::ResultNo});
        go->Activate();
        ASSERT_EQ(refuse.Shown().size(), 1);
        EXPECT_EQ(refuse.Shown()[0].text,
                  QStringLiteral("继续卸载会强行退出正在运行的诺沃宝盒，您确定要卸载吗？"));
        EXPECT_EQ(refuse.Shown()[0].okText, QStringLiteral("卸载"));
        EXPECT_EQ(refuse.Shown()[0].noText, QStringLiteral("取消"));
        EXPECT_EQ(refuse.Shown()[0].style, 52u);
    }
    EXPECT_EQ(w->Tab()->GetCurSel(), 1);
    // Refusing leaves the program untouched: it runs on and has not even been asked to quit.
    EXPECT_TRUE(IsProcessRunning(pid));
    EXPECT_FALSE(root.exists(QStringLiteral("quit-requests")));
    {
        MessageBoxScript confirm({CMessageBox::ResultOk});
        go->Activate();
        EXPECT_EQ(confirm.Shown().size(), 1);
    }
    // Asked through its window first, ended after the bounded wait, and
    // only then the uninstall began.
    EXPECT_EQ(w->Tab()->GetCurSel(), 2);
    EXPECT_FALSE(IsProcessRunning(pid));
    // The request is recorded in the install folder, which the worker may be emptying by now. If
    // norvo has gone too, the missing record proves nothing, so that passes as well.
    EXPECT_TRUE(root.exists(QStringLiteral("quit-requests")) || !root.exists(QStringLiteral("norvo")));
    // Page 3 is shown when the work has ended. `w` is tested first because the window could go
    // while the loop runs.
    ASSERT_TRUE(runUntil([&] { return w && w->Tab()->GetCurSel() == 3; }));
    EXPECT_TRUE(UninstallWorker::Finish(5000));
    EXPECT_TRUE(IsProcessRunning(other));
    // A detached process does not end with the test, so it is ended by hand.
    platform::processes().terminate(other, true);
    delete w.data();
}

TEST(UninstallerWindow, TheQuitRequestReachesTheMainProgram)
{
    UninstallRoot root;
    const QString mainProgram = root.path(QStringLiteral("norvo"));
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_FAKE_MAIN_PROGRAM), mainProgram));
    qint64 pid = 0;
    ASSERT_TRUE(platform::startDetached(mainProgram, {}, root.folder(), &pid));
    ASSERT_TRUE(waitFor([&] { return root.exists(QStringLiteral("listening")); }));
    EXPECT_TRUE(RequestMainProgramQuit(pid));
    // Nothing here ends the process by force, and it was started without --stay, so its end shows
    // that it obeyed the request.
    EXPECT_TRUE(WaitForProcessEnd(pid, 5000));
    // QFile::size() is 0 for a missing file, so this checks both that the record exists and how
    // much was written.
    EXPECT_EQ(QFile(root.path(QStringLiteral("quit-requests"))).size(), 5);
}

TEST(UninstallerProgram, ASecondStartEndsAtOnceWithoutAWindow)
{
    UninstallRoot root;
    // The XDG rules want a runtime folder that only its owner can enter.
    QFile::setPermissions(root.scratch(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both processes share this folder and thus the lock file in it, while an uninstaller running
    // in the user's real session stays out of the way.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.scratch());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(NORVO_UNINSTALL_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted());
    // Without this wait the second process could take the lock first, and the two would swap
    // roles.
    EXPECT_TRUE(
        waitFor([&] { return QFileInfo::exists(root.scratch() + QStringLiteral("/NorvoUnInstaller.lock")); }));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(NORVO_UNINSTALL_PROGRAM), {});
    EXPECT_TRUE(second.waitForFinished(5000));
    // Finding another uninstaller at work is a normal end, not a failure, and the first one runs
    // on undisturbed.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

TEST(UninstallerProgram, TheMainProgramsWordSize)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write(QStringLiteral("Uninstall"), "x");
    // The literal is split because "\x7FE" would be read as one hex escape. The two headers in
    // this test differ only in the fifth byte, the ELF class: 2 stands for 64 bits and 1 for 32.
    write(QStringLiteral("norvo"), QByteArray("\x7F"
                                              "ELF\x02\x01\x01",
                                              7));
    // The argument is the uninstaller's path; the header that decides is that of norvo beside it.
    EXPECT_TRUE(IsMainProgram64Bit(dir.filePath(QStringLiteral("Uninstall"))));
    write(QStringLiteral("norvo"), QByteArray("\x7F"
                                              "ELF\x01\x01\x01",
                                              7));
    EXPECT_FALSE(IsMainProgram64Bit(dir.filePath(QStringLiteral("Uninstall"))));
    EXPECT_FALSE(IsMainProgram64Bit(dir.filePath(QStringLiteral("Other")))); // the uninstaller's own file then
    QFile::remove(dir.filePath(QStringLiteral("norvo")));
    // With norvo gone there is only the one-byte Uninstall to look at. It is no ELF file, so the
    // answer is false.
    EXPECT_FALSE(IsMainProgram64Bit(dir.filePath(QStringLiteral("Uninstall"))));
}

TEST(UninstallerWindow, LeavingBeforeTheEndRemovesNothing)
{
    SkinScope skin(SetupProgram::Uninstaller);
    UninstallRoot root;
    struct Case
    {
        int page;
        const char *button;
    };
    for (const Case c : {Case{0, "btn_cancel"}, Case{0, "btn_close"}, Case{1, "btn_close"}}) {
        SCOPED_TRACE(testing::Message() << c.page);
        // Both flags outlive a window, so what an earlier case or test set has to be cleared
        // first.
        CWndMain::ResetSelfDeleteRequest();
        ResetSetupWindowClosing();
        QPointer<CWndMain> w = makeUninstallerWindow(root);
        w->Tab()->SelectItem(c.page);
        settle();
        // Pages can hold buttons of the same name, so the search takes the one whose parent is
        // visible. It stops right after the click, since closing the window may destroy the
        // controls being walked.
        for (CControlUI *control : w->PaintManager().FindControlsByClass(QStringLiteral("ButtonUI"))) {
            if (control->GetName() == QLatin1String(c.button) && control->GetParentControl()->IsVisible()) {
                static_cast<CButtonUI *>(control)->Activate();
                break;
            }
        }
        settle();
        EXPECT_TRUE(!w || !w->IsCreated()) << c.button;
        // No request to delete the uninstaller itself may remain after leaving early.
        EXPECT_FALSE(CWndMain::SelfDeleteRequested()) << c.button;
        EXPECT_EQ(SetupWindowClosingFlag(), 1);
        drainQuitRequests();
        delete w.data();
    }
    ResetSetupWindowClosing();
}

TEST(UninstallerWindow, AClosedWindowIsToldNothingMore)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    UninstallRoot root;
    root.write(QStringLiteral("a/b.txt"), "x");
    root.write(QStringLiteral("Uninstall.xml"),
               "<Uninstall><Internal><File path=\"a/b.txt\"/></Internal></Uninstall>");
    QPointer<CWndMain> w = makeUninstallerWindow(root);
    UninstallRecorder recorder;
    w->PaintManager().AddMessageFilter(&recorder);
    // Set before the worker starts, so its very first message already meets a closing window.
    SetSetupWindowClosing();
    UninstallJob job;
    job.installFolder = root.folder();
    // Nothing is expected to listen on this port, so the survey cannot be delivered; the file is
    // removed all the same.
    job.surveyUrl = QStringLiteral("https://127.0.0.1:1/client/postLog?type=1");
    auto *worker = new UninstallWorker(job, w->GetHWND());
    worker->start();
    EXPECT_TRUE(UninstallWorker::Finish(30000));
    // Delivers whatever was posted. Without it an empty recorder could just mean messages still
    // waiting in the queue.
    settle();
    EXPECT_TRUE(recorder.progress.isEmpty());
    EXPECT_FALSE(recorder.done);
    EXPECT_FALSE(root.exists(QStringLiteral("a"))); // the work itself was done
    // The window keeps a pointer to this local object, so it is taken out before either of them
    // goes.
    w->PaintManager().RemoveMessageFilter(&recorder);
    delete w.data();
    ResetSetupWindowClosing();
}
