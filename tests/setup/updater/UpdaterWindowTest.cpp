// The updater program around the engine: its command line, the marker
// file, the window's pages and labels, and its buttons.

#include "UpdaterFixture.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/CircleLabelUI.h"
#include "setup/updater/UpdaterApp.h"

#include "platform/duilib/UIButton.h"

#include <QTest>

namespace {

// A window whose engine waits (it never gets past its first pause).
CWndMain *idleWindow(const UpdaterFolder &folder)
{
    UpdateEngine::Options options = quickOptions();
    // Ten minutes outlast any test, so the messages a test sends by hand are not mixed with the
    // engine's own.
    options.passDelayMs = 600000;
    auto *window = new CWndMain(folder.settings(), options, folder.exePath());
    window->Create(nullptr, testWindowTitle(), DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW, 0,
                   QRect(0, 0, 600, 400));
    settle();
    // The caller should hold the window in a QPointer, since closing it may also delete it.
    return window;
}

QString percentText(CWndMain *w)
{
    return w->PercentLabel()->GetText();
}

} // namespace

// An argument that starts with a slash is never taken as the value of the option before it, option
// names are case sensitive, and a repeated option keeps its last value.
TEST(UpdaterCommandLine, OptionsAndTheirValues)
{
    struct Case
    {
        QStringList args;
        int mode;
        bool useConfig;
        const char *config;
        const char *tmp;
        const char *dest;
        const char *version;
    };
    const QString p = QStringLiteral("/opt/norvo/updater");
    // In "/config /tmpfolder /tmp/dl" the path of /config stays empty and /tmpfolder still gets
    // its value. "/Config" matches nothing, so "x.xml" is ignored with it, and an /open after
    // /replace sets the mode back to 0.
    const Case cases[] = {
        // What the main program passes: the bare version is ignored.
        {{p, "/replace", "/config", "/opt/norvo/cache/update_temp/updateconfig.xml", "3.07.009"},
         1,
         true,
         "/opt/norvo/cache/update_temp/updateconfig.xml",
         "",
         "",
         ""},
        {{p}, 0, false, "", "", "", ""},
        {{p, "/config"}, 0, true, "", "", "", ""},
        {{p, "/config", "/tmpfolder", "/tmp/dl"}, 0, true, "", "/tmp/dl", "", ""},
        {{p, "/Config", "x.xml", "/OPEN"}, 0, false, "", "", "", ""},
        {{p, "/replace", "/open", "/destfolder", "/srv/n", "/version", "3.08"},
         0,
         false,
         "",
         "",
         "/srv/n",
         "3.08"},
        {{p, "/tmpfolder", "a", "/tmpfolder", "b"}, 0, false, "", "b", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const UpdaterSettings s = UpdaterSettings::FromArguments(c.args);
        EXPECT_EQ(s.mode, c.mode);
        // Checked apart from the path, because /config without a value is valid and only the flag
        // shows that it was given.
        EXPECT_EQ(s.useConfig, c.useConfig);
        EXPECT_EQ(s.configPath, QString::fromLatin1(c.config));
        EXPECT_EQ(s.tmpFolder, QString::fromLatin1(c.tmp));
        EXPECT_EQ(s.destFolder, QString::fromLatin1(c.dest));
        EXPECT_EQ(s.version, QString::fromLatin1(c.version));
    }
}

// The engine without /config has to go first: the one that loads the description also deletes it,
// and the first check needs the file still there.
TEST(UpdaterCommandLine, WhereTheDescriptionComesFrom)
{
    UpdaterFolder folder;
    folder.describe({folder.newFile(QStringLiteral("a.txt"), "a")});
    UpdateJob job;
    job.exePath = folder.exePath();
    // Without /config nothing is read, and nothing is deleted.
    UpdateEngine none(job, UpdaterSettings::FromArguments({folder.exePath()}), 0, quickOptions());
    EXPECT_EQ(none.LoadUpdateConfig(), UPDATE_CONFIG_INVALID);
    EXPECT_TRUE(QFileInfo::exists(folder.descriptionPath()));
    // "/config" alone takes the description the main program saved.
    UpdateEngine local(job, UpdaterSettings::FromArguments({folder.exePath(), QStringLiteral("/config")}), 0,
                       quickOptions());
    EXPECT_EQ(local.LoadUpdateConfig(), UPDATE_OK);
    // The description is used up by a successful load, so a later run cannot apply it a second
    // time.
    EXPECT_FALSE(QFileInfo::exists(folder.descriptionPath()));
    EXPECT_TRUE(folder.read(QStringLiteral("cache/updater.log"))
                    .contains("LocalConfig.xml already download, load it directly.\n"));
    // /tmpfolder and /destfolder move both ends.
    const UpdaterSettings moved =
        UpdaterSettings::FromArguments({folder.exePath(), QStringLiteral("/tmpfolder"), QStringLiteral("/srv/dl"),
                                        QStringLiteral("/destfolder"), QStringLiteral("/srv/app/")});
    // Neither folder has to exist, as this engine is only asked for its paths and never loads
    // anything.
    UpdateEngine elsewhere(job, moved, 0, quickOptions());
    // The temporary folder always ends in a slash and the destination never does, whatever was
    // given: "/srv/dl" gains one and "/srv/app/" loses one. Code that joins names to them relies
    // on this.
    EXPECT_EQ(elsewhere.TempFolder(), QStringLiteral("/srv/dl/"));
    EXPECT_EQ(elsewhere.DestinationFolder(), QStringLiteral("/srv/app"));
    EXPECT_EQ(none.TempFolder(), folder.root() + QStringLiteral("/cache/update_temp/"));
    EXPECT_EQ(none.DestinationFolder(), folder.root());
}

// Both functions take the install folder and find the marker beside the downloads by themselves.
TEST(UpdaterProgram, SilentDeniedMarker)
{
    UpdaterFolder folder;
    CreateSilentDeniedMarker(folder.root());
    EXPECT_TRUE(folder.exists(QStringLiteral("cache/update_temp/silent.denied")));
    DeleteSilentDeniedMarker(folder.root());
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp/silent.denied")));
    // Without the folder nothing is made.
    QDir(folder.path(QStringLiteral("cache/update_temp"))).removeRecursively();
    // The marker must not bring back a download folder that has been removed, so the call does
    // nothing here.
    CreateSilentDeniedMarker(folder.root());
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp")));
}

// The engine is paused, so the test plays its part and sends the messages it would post, then
// reads what the window shows.
TEST(UpdaterWindow, PagesLabelsAndProgress)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    UpdaterFolder folder;
    QPointer<CWndMain> w = idleWindow(folder);
    ASSERT_FALSE(w->SkinFailed());
    EXPECT_EQ(w->Tab()->GetCurSel(), 0);
    EXPECT_EQ(percentText(w), QStringLiteral("正在更新 0%"));
    auto *close = w->FindControl<DuiLib::CButtonUI>(QStringLiteral("btn_close"));
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->IsEnabled()); // the update cannot be abandoned from page 0

    // The first value picks the wording, 0 for verifying and 1 for updating, and the second is the
    // percentage for both label and bar.
    w->SendMessage(WM_UPDATE_PROGRESS, 0, 66);
    EXPECT_EQ(percentText(w), QStringLiteral("正在校验 66%"));
    EXPECT_EQ(w->ProgressBar()->GetValue(), 66);
    settle();
    saveShot(w->grab().toImage(), QStringLiteral("updater_verifying"));
    w->SendMessage(WM_UPDATE_PROGRESS, 1, 40);
    EXPECT_EQ(percentText(w), QStringLiteral("正在更新 40%"));
    settle();
    saveShot(w->grab().toImage(), QStringLiteral("updater_page0"));

    QList<int> bar;
    // The bar runs backwards during a rollback and shows the share still to be undone, rounded
    // down: after one of three steps 2 * 100 / 3 gives 66, after two 100 / 3 gives 33.
    for (int k = 0; k <= 3; ++k) {
        w->SendMessage(WM_ROLLBACK_PROGRESS, DuiLib::WPARAM(k), 3);
        bar.append(w->ProgressBar()->GetValue());
    }
    EXPECT_EQ(bar, (QList<int>{100, 66, 33, 0}));
    EXPECT_EQ(percentText(w), QStringLiteral("正在回滚，请稍后..."));

    w->SendMessage(WM_SHOW_FINISHED_PAGE, 0, 2);
    settle();
    EXPECT_EQ(w->Tab()->GetCurSel(), 1);
    saveShot(w->grab().toImage(), QStringLiteral("updater_page1"));
    delete w.data();
    // The engine is still in its ten minute pause, so finishing within five seconds also shows
    // that the pause can be interrupted.
    EXPECT_TRUE(UpdateThread::Finish(5000));
}

TEST(UpdaterWindow, StartButtonStartsTheMainProgramAndCloses)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    QPointer<CWndMain> w = idleWindow(folder);
    // The button belongs to the finished page, so that page is brought up first without a real
    // update.
    w->SendMessage(WM_SHOW_FINISHED_PAGE, 0, 2);
    auto *run = w->FindControl<DuiLib::CButtonUI>(QStringLiteral("btn_update_run"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->GetText(), QStringLiteral("立即体验"));
    run->Activate();
    settle();
    ASSERT_EQ(processes.starts().size(), 1);
    EXPECT_EQ(processes.starts()[0].program, folder.path(QStringLiteral("norvo")));
    EXPECT_TRUE(processes.starts()[0].arguments.isEmpty());
    // Closing may delete the window or only destroy its native part, and either counts as closed.
    EXPECT_TRUE(!w || !w->IsCreated());
    // A quit request left over from the closed window would end the message loop of the next test
    // at once.
    drainQuitRequests();
    EXPECT_TRUE(UpdateThread::Finish(5000));
}

// Without FakeProcesses the start is really tried and fails, and the box has to carry the system's
// error code.
TEST(UpdaterWindow, AMainProgramThatCannotStartIsNamedWithItsErrorCode)
{
    SkinScope skin(SetupProgram::Updater);
    MessageBoxScript script({CMessageBox::ResultOk});
    EXPECT_FALSE(StartProgramProcess(QStringLiteral("/nonexistent/norvo"), nullptr));
    ASSERT_EQ(script.Shown().size(), 1);
    // The path does not exist, and 2 is the system's code for a file that was not found.
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("启动程序失败,错误码:(2)"));
    EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("更新"));
    EXPECT_EQ(script.Shown()[0].style, 256u);
}

// The window is never created on screen here; making controls from class names needs only the
// object.
TEST(UpdaterWindow, MakesTheLoadingAnimationForItsSkinClass)
{
    SkinScope skin(SetupProgram::Updater);
    UpdaterFolder folder;
    CWndMain w(folder.settings(), quickOptions(), folder.exePath());
    DuiLib::CControlUI *control = w.CreateControl(QStringLiteral("CircleLabelUI"));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->GetClass(), QStringLiteral("CircleLabelUI"));
    // The control was not added to any parent, so the test has to delete it itself.
    delete control;
    // A null result marks a class name that this window does not know.
    EXPECT_EQ(w.CreateControl(QStringLiteral("Other")), nullptr);
}
