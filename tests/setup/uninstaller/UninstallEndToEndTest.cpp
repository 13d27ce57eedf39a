// The uninstaller on a fake root, from the first page to the last: it
// removes the menu, desktop and autostart entries, the registry values,
// every listed file and the shell extension's registration, sends the
// survey to the API host, and its own file vanishes after it has ended.

#include "UninstallerFixture.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"
#include "setup/uninstaller/SelfDelete.h"

#include "platform/base/process.h"
#include "platform/dataprotection.h"
#include "platform/duilib/UIButton.h"
#include "platform/duilib/UICheckBox.h"
#include "platform/duilib/UIRichEdit.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QThread>

using namespace DuiLib;
using platform::Registry;
using platform::RegistryHive;

namespace {

void click(CWndMain *w, const char *name)
{
    // The button of that name on the page that is shown.
    for (CControlUI *c : w->PaintManager().FindControlsByClass(QStringLiteral("ButtonUI"))) {
        auto *b = static_cast<CButtonUI *>(c);
        if (b->GetName() == QLatin1String(name) && b->IsVisible() && b->IsEnabled() && b->GetParentControl()
            && b->GetParentControl()->IsVisible()) {
            b->Activate();
            return;
        }
    }
    ADD_FAILURE() << "no button " << name << " on the page shown";
}

} // namespace

TEST(UninstallerEndToEnd, RemovesTheInstallationAndSendsTheSurvey)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktopLayer;
    desktopLayer.addDesktop(10, 11);
    desktopLayer.windows[11].mapped = false;
    SurveyServer survey;
    ASSERT_TRUE(survey.start());
    UninstallRoot root;
    root.pointAt(survey.server);
    root.install();
    const QString client = GetLangString(QStringLiteral("ClientName"));
    const QString desktopEntry = InstallRecord::DesktopShortcut(client);
    ASSERT_TRUE(desktopEntry.startsWith(root.desktop())) << qPrintable(desktopEntry);
    ASSERT_TRUE(QFileInfo::exists(desktopEntry));
    ASSERT_TRUE(QFileInfo::exists(InstallRecord::MenuUninstallShortcut(client, QStringLiteral("卸载"))));
    // The account's sealing key, as the main program made it.
    QByteArray sealed;
    platform::setSecretServiceAllowed(false);
    ASSERT_TRUE(platform::protectForCurrentUser("token", &sealed));
    ASSERT_TRUE(QFileInfo::exists(platform::userDataKeyFilePath()));
    // Not the suite's: stays.
    root.write(QStringLiteral("notes-of-the-user.txt"), "mine");
    // What a killed updater left: in no delete list, and the suite's own.
    root.write(QStringLiteral("update-journal.lock"),
               "999999999\nupdater\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    root.write(QStringLiteral(".update-journal.json.Xa81Qz.tmp"), "{\"format\":1,");
    root.write(QStringLiteral("update-journal.json.broken"), "{\"format\":1,");

    QPointer<CWndMain> w = makeUninstallerWindow(root);
    UninstallRecorder recorder;
    w->PaintManager().AddMessageFilter(&recorder);
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page0"));
    click(w, "btn_uninstall_1");
    settle();
    ASSERT_EQ(w->Tab()->GetCurSel(), 1);
    w->FindControl<CCheckBoxUI>(QStringLiteral("check_1"))->SetCheck(true);
    w->FindControl<CCheckBoxUI>(QStringLiteral("check_4"))->SetCheck(true);
    w->FindControl<CRichEditUI>(QStringLiteral("richedit_user_contact"))
        ->SetText(QStringLiteral("me@example.org"));
    w->FindControl<CRichEditUI>(QStringLiteral("richedit_user_input"))
        ->SetText(QStringLiteral("太慢了\n\"再见\""));
    settle();
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page1"));
    click(w, "btn_uninstall_2");
    settle();
    EXPECT_EQ(w->Tab()->GetCurSel(), 2);
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page2"));
    ASSERT_TRUE(runUntil([&] { return w && w->Tab()->GetCurSel() == 3; }));
    saveShot(w->grab().toImage(), QStringLiteral("uninstaller_page3"));
    EXPECT_TRUE(UninstallWorker::Finish(5000));

    // Entries.
    EXPECT_FALSE(QFileInfo::exists(desktopEntry));
    EXPECT_FALSE(QFileInfo::exists(InstallRecord::MenuFolder(client)));
    EXPECT_FALSE(QFileInfo::exists(platform::logonTaskPath(InstallRecord::AutostartTaskName())));
    // Registry values, the machine id (once the survey has sent it) and
    // every key left empty: no registry file remains.
    for (const QString &value : InstallRecord::UninstallEntryValues())
        EXPECT_FALSE(
            Registry::value(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(), value).isValid())
            << qPrintable(value);
    EXPECT_FALSE(
        Registry::value(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath")).isValid());
    EXPECT_FALSE(
        Registry::value(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("Version")).isValid());
    EXPECT_FALSE(Registry::value(RegistryHive::LocalMachine, InstallRecord::MachineKey(), QStringLiteral("GUID"))
                     .isValid());
    EXPECT_FALSE(Registry::keyExists(RegistryHive::CurrentUser, InstallRecord::UserKey()));
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey()));
    EXPECT_FALSE(QFileInfo::exists(Registry::rootPath())) << qPrintable(Registry::rootPath());
    // The key that sealed the login token, and its folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(platform::userDataKeyFilePath()).absolutePath()));
    // The extension's registration.
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, QString::fromLatin1(kExtensionHandlerKey)));
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, QString::fromLatin1(kExtensionClassKey)));
    // Files: every listed one and the run-time folders; the lists too.
    for (const char *gone :
         {"norvo", "norvoSearch", "updater", "regsvr32", "NorvoMenuShellExtension_1.4.so", "norvo.svg", "plugins",
          "config", "cache", "data", "apps", "Uninstall.xml", "Uninstall-Default.xml", "update-journal.lock",
          ".update-journal.json.Xa81Qz.tmp", "update-journal.json.broken"})
        EXPECT_FALSE(root.exists(QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(root.exists(QStringLiteral("Uninstall")));             // removed by itself after it ends
    EXPECT_TRUE(root.exists(QStringLiteral("notes-of-the-user.txt"))); // not listed
    EXPECT_TRUE(desktopLayer.log.contains(QStringLiteral("show 11")));

    // Progress only rises: the fixed steps, then by halves, then 100.
    ASSERT_GE(recorder.progress.size(), 10);
    EXPECT_EQ(recorder.progress.mid(0, 8), (QList<int>{0, 5, 10, 15, 20, 25, 30, 35}));
    EXPECT_EQ(recorder.progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
    EXPECT_TRUE(recorder.done);

    // The survey.
    const QList<QByteArray> bodies = survey.received();
    ASSERT_EQ(bodies.size(), 1);
    const QByteArray json = QByteArray::fromBase64(bodies[0]);
    EXPECT_TRUE(json.endsWith("}\n"));
    EXPECT_TRUE(
        json.startsWith("{\"clientid\":1,\"context\":{\"OSx64\":false,\"comment\":\"太慢了\\n\\\"再见\\\"\","
                        "\"contact\":\"me@example.org\",\"reason\":\"没有我想要的功能;其他;\"},"
                        "\"eventId\":101002,\"pcguid\":\"{0F8E0D21-3C7B-4E55-9A5F-6B2C1D0E9F11}\",\"pcos\":\""))
        << json.constData();
    EXPECT_TRUE(json.contains(",\"pcvs\":\"3.07.009\"}"));
    EXPECT_FALSE(QJsonDocument::fromJson(json).isNull());

    // Leaving the finished page asks for the uninstaller's own removal.
    CWndMain::ResetSelfDeleteRequest();
    click(w, "btn_complate");
    settle();
    EXPECT_TRUE(CWndMain::SelfDeleteRequested());
    drainQuitRequests();
    CWndMain::ResetSelfDeleteRequest();
}

TEST(UninstallerEndToEnd, ItsOwnFileVanishesAfterItHasEnded)
{
    UninstallRoot root;
    root.write(QStringLiteral("keep.txt"), "x");
    QDir().mkpath(root.scratch() + QStringLiteral("/Norvo"));
    const QString uninstaller = root.scratch() + QStringLiteral("/Norvo/Uninstall");
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_UNINSTALL_PROGRAM), uninstaller));
    // A process that plays the uninstaller that has just shown its last page.
    qint64 ending = 0;
    ASSERT_TRUE(platform::startDetached(QStringLiteral("/bin/sleep"), {QStringLiteral("1")}, QString(), &ending));
    qint64 helper = 0;
    ASSERT_TRUE(platform::startDetached(uninstaller,
                                        {QString::fromLatin1(kSelfDeleteOption), QString::number(ending)},
                                        QDir::tempPath(), &helper));
    QThread::msleep(300);
    EXPECT_TRUE(QFileInfo::exists(uninstaller)) << "removed before the uninstaller ended";
    EXPECT_TRUE(WaitForProcessEnd(helper, 10000));
    EXPECT_FALSE(IsProcessRunning(ending));
    EXPECT_FALSE(QFileInfo::exists(uninstaller));
    EXPECT_FALSE(QFileInfo::exists(root.scratch() + QStringLiteral("/Norvo"))); // empty, so removed too
}

TEST(UninstallerEndToEnd, TheRemovalIsStartedWithAnArgumentList)
{
    struct Recorder final : platform::ProcessBackend
    {
        Recorder() { platform::setProcessBackend(this); }
        ~Recorder() override { platform::setProcessBackend(nullptr); }
        QString program;
        QStringList arguments;
        QString folder;
        bool startDetached(const QString &p, const QStringList &a, const QString &w, qint64 *) override
        {
            program = p;
            arguments = a;
            folder = w;
            return true;
        }
        QList<platform::ProcessInfo> runningProcesses() override { return {}; }
        bool terminate(qint64, bool) override { return false; }
    } recorder;
    EXPECT_TRUE(ScheduleSelfDelete(QStringLiteral("/opt/诺沃 宝盒/Uninstall")));
    EXPECT_EQ(recorder.program, QStringLiteral("/opt/诺沃 宝盒/Uninstall"));
    EXPECT_EQ(recorder.arguments, (QStringList{QStringLiteral("--remove-after-exit"),
                                               QString::number(QCoreApplication::applicationPid())}));
    EXPECT_EQ(recorder.folder, GetTempFolder());
    // The helper removes only the file it runs from: a wrong argument list does nothing.
    EXPECT_NE(RunSelfDeleteHelper({QStringLiteral("--remove-after-exit")}), 0);
    EXPECT_NE(RunSelfDeleteHelper({QStringLiteral("--remove-after-exit"), QStringLiteral("x")}), 0);
}
