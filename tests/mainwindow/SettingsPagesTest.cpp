// The desktop-settings and preferences pages: each control writes its key
// once and its signal goes out once, the inverted rows, the eye-protection
// filter values, a refused hot key and the two "恢复默认" links.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/InstallDir.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewDesktop.h"
#include "mainwindow/QViewSetting.h"
#include "platform/base/registry.h"
#include "tests/support/Screenshots.h"
#include "tools/quickaccess/QDialogQuickAccess.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRadioButtonKx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSliderKx.h"
#include "widgets/QSpinBoxKx.h"
#include "widgets/edits/QHotkeyEditKx.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QMetaMethod>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>
#include <vector>

namespace {

// Records every signal of the settings object.
class SettingsSignals
{
public:
    // Attaches one spy to each signal that the settings class itself declares. Emissions count
    // from this moment, so create the object after any setup whose signals should not be seen.
    SettingsSignals()
    {
        const QMetaObject *meta = QSettingManager::instance()->metaObject();
        // Starting at the class's own method offset leaves out the signals inherited from QObject,
        // such as destroyed.
        for (int i = QSettingManager::staticMetaObject.methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // Qt's SIGNAL() macro puts the digit 2 before a signature to mark it as a signal, and
            // the string constructor of QSignalSpy expects that form.
            const QByteArray signature = "2" + method.methodSignature();
            m_spies.emplace_back(method.name(),
                                 std::make_unique<QSignalSpy>(QSettingManager::instance(), signature.constData()));
        }
    }
    // "name" once per emission, in no particular order.
    QStringList emitted() const
    {
        // A signal that went out twice appears twice, so comparing with a one-element list also
        // catches double emissions.
        QStringList names;
        for (const auto &spy : m_spies)
            for (int i = 0; i < spy.second->count(); ++i)
                names << QString::fromLatin1(spy.first);
        return names;
    }
    // One inner list per emission of the named signal, oldest first. An unknown name gives an
    // empty list, so a misspelt name looks the same as a signal that never went out.
    QList<QVariantList> arguments(const char *name) const
    {
        for (const auto &spy : m_spies)
            if (spy.first == name)
                return *spy.second;
        return {};
    }
    void clear()
    {
        for (auto &spy : m_spies)
            spy.second->clear();
    }

private:
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved when
    // the vector grows.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> m_spies;
};

// Reads by raw key rather than through a typed getter, so a test proves which key a control really
// writes.
QVariant stored(const char *key)
{
    return QSettingManager::instance()->value(QLatin1String(key));
}

class SettingsPages : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp so that it is in place when that runs. With the organiser
        // off, the other rows of the desktop page would be disabled and could not be tried.
        m_extraSettings = "[Desktop]\nEnable=true\n";
        MainWindowTest::SetUp();
        // Replaces the shell menu registration by two functions over plain members: the first
        // reports the state, the second is asked to change it. Every request is recorded, even one
        // that is then refused.
        QViewSetting::setShellMenu({[this] { return m_shellRegistered; },
                                    [this](bool on) {
                                        m_shellCalls << on;
                                        if (!m_shellRefuses)
                                            m_shellRegistered = on;
                                    }});
    }
    void TearDown() override
    {
        // The hot key test installs a binder that refers to its local variables. Those are gone by
        // now, so the binder is dropped before the base class tears down the rest.
        QSettingManager::setShortcutBinder({});
        MainWindowTest::TearDown();
    }

    bool m_shellRegistered = false;
    // When true, a request leaves m_shellRegistered as it was, which plays a registration that
    // fails.
    bool m_shellRefuses = false;
    QList<bool> m_shellCalls;
};

} // namespace

TEST_F(SettingsPages, EveryDesktopRowWritesItsKeyOnceAndSignalsOnce)
{
    QViewDesktop page;
    const struct
    {
        const char *name;
        const char *key;
        const char *signal; // null: the key has no signal
        // True where the switch says the opposite of the key. For obj_hidecardshadow a stored true
        // shows as off; a click turns the switch on and stores false.
        bool inverted;
    } rows[] = {
        {"obj_newfiles", "Desktop/AutoCollect", "sigDesktopAutoCollect", false},
        {"obj_todo", "Desktop/TodoEnabled", "sigDesktopTodoEnabled", false},
        {"obj_hideemptytype", "Desktop/HideEmptyTypePartitions", "sigHideEmptyTypePartitionsChanged", false},
        {"obj_dblclick_hide_partitions", "Desktop/DoubleClickHidePartitions",
         "sigDesktopDoubleClickHidePartitionsChanged", false},
        {"obj_blur", "Desktop/BlurBackground", "sigDesktopBlurChanged", false},
        {"obj_hidecardshadow", "Desktop/CardShadowVisible", "sigDesktopCardShadowVisible", true},
        {"obj_fastdir", "Desktop/FastOpenDir", nullptr, false},
        {"obj_fold", "Desktop/CardAutoFold", "sigDesktopCardAutoFoldChanged", false},
        {"obj_deskext", "Desktop/ShowFileExt", "sigShowFileExtChanged", true},
        {"obj_link", "Desktop/HideLinkIcon", "sigHideLinkIconChanged", false},
        {"obj_desktop", "Desktop/Enable", "sigDesktopManagerStateChanged", false},
    };
    // All rows share one page, so their order matters: obj_desktop comes last because switching
    // the organiser off disables the other rows, and a disabled row ignores clicks.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The card and the switch inside it carry the same object name, so each is looked up by
        // its type as well, the switch only within its card.
        auto *card = page.findChild<QCardWidgetKx *>(QLatin1String(row.name));
        ASSERT_NE(card, nullptr);
        QSettingSwitchKx *onOff = card->findChild<QSettingSwitchKx *>(QLatin1String(row.name));
        ASSERT_NE(onOff, nullptr);
        const bool before = onOff->isChecked();
        // The switch shows the stored value, inverted where the row is.
        EXPECT_EQ(before, stored(row.key).toBool() != row.inverted);

        // A fresh set of spies per row keeps the signals of earlier rows out of the comparison.
        SettingsSignals spies;
        // A click on the row's text flips the switch as the switch does.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_EQ(onOff->isChecked(), !before);
        EXPECT_EQ(stored(row.key).toBool(), (!before) != row.inverted);
        // The whole list is compared, so a missing signal, a repeated one and one that belongs to
        // another row all fail.
        EXPECT_EQ(spies.emitted(), row.signal ? QStringList{QLatin1String(row.signal)} : QStringList());
    }
}

TEST_F(SettingsPages, SwitchChangeToTheStoredValueWritesNothing)
{
    QViewDesktop page;
    QSettingManager *s = QSettingManager::instance();
    auto *blur = page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_blur"));
    auto *ext = page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_deskext"));
    // Changed behind the page's back: the switches are stale.
    s->setBlurBackground(false);
    s->setShowFileExt(true);
    // Created after the two direct setters, whose own signals must not count here.
    SettingsSignals spies;
    blur->setChecked(false);
    ext->setChecked(false); // off = show the extensions, as already stored
    EXPECT_TRUE(spies.emitted().isEmpty());
    EXPECT_FALSE(s->blurBackground());
    EXPECT_TRUE(s->showFileExt());

    // The radius box writes and signals a change once; the depth box has no signal.
    auto *radius = page.findChild<QSpinBoxKx *>(QStringLiteral("obj_cardradius"));
    auto *deep = page.findChild<QSpinBoxKx *>(QStringLiteral("obj_fastdir_deep"));
    // The stored radius and the signal's argument must both be the clamped 20, not the 30 that was
    // asked for.
    radius->setValue(30); // clamped to 20
    deep->setValue(0);    // clamped to 1
    EXPECT_EQ(s->cardRadius(), 20);
    EXPECT_EQ(s->fastOpenDeep(), 1);
    // The spies have run since before the two switches were touched, so this one entry also shows
    // that the depth box added none.
    EXPECT_EQ(spies.emitted(), QStringList{QStringLiteral("sigDesktopCardRadiusChanged")});
    // value() falls back to an empty result when there was no emission, so the check fails with 0
    // instead of reading out of range.
    EXPECT_EQ(spies.arguments("sigDesktopCardRadiusChanged").value(0).value(0).toInt(), 20);
}

TEST_F(SettingsPages, OrganiserSwitchDrivesTheOtherRowsAndTheStatus)
{
    // Set before the page is built, so that the depth row starts disabled for its own reason while
    // the organiser is on.
    QSettingManager::instance()->setFastOpenDir(false);
    QViewDesktop page;
    // Looks for a plain QWidget because the names used below belong to spin boxes as well as to
    // cards.
    auto row = [&](const char *name) { return page.findChild<QWidget *>(QLatin1String(name)); };
    EXPECT_EQ(page.statusText(), QStringLiteral("当前：自动整理运行中"));
    EXPECT_TRUE(row("obj_link")->isEnabled());
    EXPECT_FALSE(row("obj_fastdir_deep")->isEnabled());

    page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_desktop"))->setChecked(false);
    EXPECT_EQ(page.statusText(), QStringLiteral("当前：桌面整理未开启"));
    for (const char *name :
         {"obj_newfiles", "obj_todo", "obj_blur", "obj_cardradius", "obj_fastdir_deep", "obj_link"})
        EXPECT_FALSE(row(name)->isEnabled()) << name;
    // The organiser's own row has to stay usable, or it could not be switched on again from this
    // page.
    EXPECT_TRUE(row("obj_desktop")->isEnabled());

    page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_desktop"))->setChecked(true);
    EXPECT_TRUE(row("obj_fold")->isEnabled());
    // The depth row needs two conditions, the organiser and folder quick access. Switching the
    // organiser back on must not enable it by itself.
    EXPECT_FALSE(row("obj_fastdir_deep")->isEnabled()); // folder quick access is off
    page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_fastdir"))->setChecked(true);
    EXPECT_TRUE(row("obj_fastdir_deep")->isEnabled());

    // The third status text: the organiser runs, but new files are not collected. The other two,
    // running with collection and switched off, were checked above.
    page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_newfiles"))->setChecked(false);
    EXPECT_EQ(page.statusText(), QStringLiteral("当前：已开启，新文件归入「桌面 · 未分类」"));

    // The to-do state changed elsewhere flips the page's switch.
    QSettingManager::instance()->setTodoEnabled(false);
    EXPECT_FALSE(page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_todo"))->isChecked());
}

TEST_F(SettingsPages, EyeProtectionFilterValues)
{
    // Off gives -1 whatever the strength. When on, the expected values are the strength plus 4600
    // for tone 0 (1000 gives 5600) and plus 6600 for tone 1 (1000 gives 7600).
    EXPECT_EQ(QViewSetting::eyeFilterValue(false, 0, 1000), -1);
    EXPECT_EQ(QViewSetting::eyeFilterValue(true, 0, 1000), 5600);
    EXPECT_EQ(QViewSetting::eyeFilterValue(true, 1, 1000), 7600);

    QSettingManager *s = QSettingManager::instance();
    // A known strength, stored before the page reads it; the values expected at the end are worked
    // out from it.
    s->setEyeColorValue(1000);
    QViewSetting page;
    auto *eye = page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_eye"));
    auto *tone = page.findChild<QWidget *>(QStringLiteral("obj_eye_color"));
    auto *strength = page.findChild<QWidget *>(QStringLiteral("obj_eye_value"));
    EXPECT_FALSE(tone->isEnabled());
    EXPECT_FALSE(strength->isEnabled());

    QSignalSpy values(s, &QSettingManager::sigDesktopEyeGuardValueChanged);
    eye->setChecked(true);
    EXPECT_TRUE(s->eyeGuard());
    EXPECT_TRUE(tone->isEnabled());
    QList<QRadioButtonKx *> radios = tone->findChildren<QRadioButtonKx *>();
    // Fatal, because the clicks below index both buttons; the first found is the warm tone, the
    // second the cool one.
    ASSERT_EQ(radios.size(), 2);
    radios[0]->click(); // warm, already stored: nothing
    radios[1]->click(); // cool
    EXPECT_EQ(s->eyeColorMode(), 1);
    auto *slider = strength->findChild<QSliderKx *>();
    slider->setValue(1500);
    // The same value a second time must not send another filter value.
    slider->setValue(1500);
    eye->setChecked(false);
    QList<int> got;
    for (const QVariantList &args : values)
        got << args.at(0).toInt();
    // In order: switching on sends 1000 + 4600 = 5600, the warm click nothing, the cool click 1000
    // + 6600 = 7600, the slider 1500 + 6600 = 8100 once, and switching off -1.
    EXPECT_EQ(got, (QList<int>{5600, 7600, 8100, -1}));
    // Switching the filter off sends -1 but keeps the stored strength for the next time.
    EXPECT_EQ(s->eyeColorValue(), 1500);
    EXPECT_FALSE(tone->isEnabled());
}

TEST_F(SettingsPages, RefusedHotKeyIsNotStoredAndThePeekEditShowsTheKeyInForce)
{
    const QKeySequence refused(QStringLiteral("Ctrl+Alt+K"));
    QList<int> asked;
    // The binder decides whether a sequence can be taken. Returning false is the refusal, and the
    // list keeps the kind of every hot key it was asked about.
    QSettingManager::setShortcutBinder([&](int kind, const QKeySequence &sequence) {
        asked << kind;
        return sequence != refused;
    });
    QSettingManager *s = QSettingManager::instance();
    QViewSetting page;
    auto *search = page.findChild<QHotkeyEditKx *>(QStringLiteral("obj_search_hotkey"));
    auto *peek = page.findChild<QHotkeyEditKx *>(QStringLiteral("obj_desktop_peek_hotkey"));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(peek, nullptr);
    EXPECT_TRUE(peek->isEnabled()); // the organiser is on

    // Counts accepted changes only: it must stay at 0 through both refusals and reach 1 with the
    // free sequence.
    QSignalSpy hotkeys(s, &QSettingManager::sigHotkeyChanged);
    search->setKeySequence(refused);
    EXPECT_EQ(s->quickOpenShortcut(), QKeySequence(QStringLiteral("Alt+Space")));
    EXPECT_EQ(search->keySequence(), refused); // the edit keeps what was typed
    peek->setKeySequence(refused);
    EXPECT_EQ(s->desktopPeekShortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
    // Unlike the search edit, this one goes back to the sequence still in force after a refusal.
    EXPECT_EQ(peek->keySequence(), QKeySequence(QStringLiteral("Ctrl+Space")));
    EXPECT_EQ(hotkeys.count(), 0);

    const QKeySequence taken(QStringLiteral("Ctrl+Alt+J"));
    peek->setKeySequence(taken);
    EXPECT_EQ(s->desktopPeekShortcut(), taken);
    EXPECT_EQ(hotkeys.count(), 1);
    // Kind 0 is the search edit's refused try; the two 2s are the peek edit's refused and accepted
    // ones. Putting Ctrl+Space back into the peek edit asked nothing, or there would be a further
    // 2.
    EXPECT_EQ(asked, (QList<int>{0, 2, 2}));

    // The organiser switched off elsewhere disables the peek row at once.
    s->setDesktopManagerEnabled(false);
    EXPECT_FALSE(peek->isEnabled());
    // Searched under the edit's parent, so that the label found is the one of the peek row.
    auto *hint = peek->parentWidget()->findChild<QLabel *>(QStringLiteral("shortcutDescription"));
    EXPECT_EQ(hint->text(), QStringLiteral("启用桌面管理后可用"));
}

TEST_F(SettingsPages, RestoreDefaults)
{
    QSettingManager *s = QSettingManager::instance();
    // These values differ from the ones expected after the two resets, so a reset that skipped one
    // of the restored keys would show.
    s->setQuitWhenClose(true);
    s->setEnableHighDpi(false);
    s->setAutoInitSearchIndex(false);
    s->setQuickOpenShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    s->setDesktopPeekShortcut(QKeySequence(QStringLiteral("Ctrl+F2")));
    QViewSetting page;
    // Has to be set before the slot runs, because the question comes up and is answered inside it.
    messageAnswer = 7; // "稍后再说": no restart
    page.slotResetGeneralClicked();
    EXPECT_TRUE(s->isAutoRun());
    EXPECT_TRUE(s->enableHighDpi());
    EXPECT_FALSE(s->quitWhenClose());
    EXPECT_FALSE(s->autoInitSearchIndex()); // not a general default to restore
    // value(0) gives false when no call was made, so a missing registration fails the check
    // instead of reading past the end.
    EXPECT_EQ(m_shellCalls.value(0), true);
    EXPECT_TRUE(page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_shell_menu"))->isChecked());
    EXPECT_TRUE(page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_highdpi"))->isChecked());
    EXPECT_FALSE(page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_quit"))->isChecked());
    // High DPI was off: the restart question came up once.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("高分屏设置需要重启程序才能生效，是否立即重启？"));

    // The hot keys have a reset of their own. The panel's Alt+X was not changed above; it is
    // checked to stay at its default.
    page.slotResetShutcutClicked();
    EXPECT_EQ(s->quickOpenShortcut(), QKeySequence(QStringLiteral("Alt+Space")));
    EXPECT_EQ(s->frequentPanelShortcut(), QKeySequence(QStringLiteral("Alt+X")));
    EXPECT_EQ(s->desktopPeekShortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
    // The edit has to follow the stored value, as the page was built while Ctrl+F2 was in force.
    EXPECT_EQ(page.findChild<QHotkeyEditKx *>(QStringLiteral("obj_desktop_peek_hotkey"))->keySequence(),
              QKeySequence(QStringLiteral("Ctrl+Space")));
}

TEST_F(SettingsPages, ShellMenuSwitchShowsTheRealRegistration)
{
    m_shellRefuses = true;
    QViewSetting page;
    auto *menu = page.findChild<QSettingSwitchKx *>(QStringLiteral("obj_shell_menu"));
    EXPECT_FALSE(menu->isChecked());
    // The page asks for the registration, which is refused, then reads the state again and turns
    // the switch back off.
    menu->setChecked(true);
    EXPECT_FALSE(menu->isChecked()); // corrected to the real state
    // Exactly one request: turning the switch back must not itself ask for an unregistration,
    // which would add a false here.
    EXPECT_EQ(m_shellCalls, QList<bool>{true});
}

TEST_F(SettingsPages, OpenQuickAccessButtonShowsThePanel)
{
    // Starts without a panel, so that the one found after the click was made by the button.
    QDialogQuickAccess::resetInstanceForTests();
    QViewSetting page;
    QPushButtonKx *open = nullptr;
    // The button is found by its visible text, so a change of the wording has to be made here too.
    for (QPushButtonKx *button : page.findChildren<QPushButtonKx *>())
        if (button->text() == QStringLiteral("打开快捷访问面板"))
            open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    QDialogQuickAccess *panel = QDialogQuickAccess::existingInstance();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The instance is shared by the whole process; without this a later test would find the panel
    // already there.
    QDialogQuickAccess::resetInstanceForTests();
}

TEST_F(SettingsPages, Screenshots)
{
    QViewDesktop desktop;
    // Both pages get the same fixed size, so pictures from different runs can be laid side by
    // side.
    desktop.resize(852, 644);
    desktop.show();
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&desktop), "page-desktop-general.png");
    // The second tab is rendered on its own, after another settle() so that the switch has taken
    // effect.
    desktop.tabWidget()->setCurrentIndex(1);
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&desktop), "page-desktop-partitions.png");
    QViewSetting settings;
    settings.resize(852, 644);
    settings.show();
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&settings), "page-settings-general.png");
    settings.tabWidget()->setCurrentIndex(1);
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&settings), "page-settings-eye.png");
    // The one check of this test: after both tabs were shown, the page still holds a single widget
    // of this name.
    EXPECT_EQ(desktop.findChildren<QWidget *>(QStringLiteral("ScrollAreaWidget")).size(), 1);
}

// The switch of the main window's settings page registers through the one
// path every caller takes, and shows what the registry holds.
TEST_F(MainWindowTest, TheMenuSwitchRegistersTheNewestLibraryAndShowsTheRegistry)
{
    // An empty pair takes away any replacement functions, so the switch acts on the registry that
    // is read below.
    QViewSetting::setShellMenu({});
    const QString classServer = QStringLiteral("CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}\\InProcServer32");
    const QString folder = norvo::installDir();
    MainWindow window;
    window.show();
    QViewSetting *page = window.settingsPage();
    auto *onOff = page->findChild<QSettingSwitchKx *>(QStringLiteral("obj_shell_menu"));
    ASSERT_NE(onOff, nullptr);
    // The button's id and the page's index are the same number. A failed assertion in here leaves
    // only this lambda, not the test.
    const auto showPage = [&](int index) {
        window.naviBar()->buttonGroup()->button(index)->click();
        ASSERT_EQ(window.pageStack()->currentIndex(), index);
    };
    showPage(4);
    EXPECT_FALSE(onOff->isChecked());

    // The cases run in order in one folder, and files of the first are still there in the second.
    // There the plain name must lose to the numbered ones, and 1.10 must beat 1.9, which a
    // comparison as text would reverse.
    struct Case
    {
        const char *what;
        QStringList libraries;
        QString registered;
    } cases[] = {
        {"the build's plain name", {"NorvoMenuShellExtension.so"}, "NorvoMenuShellExtension.so"},
        {"1.10 is newer than 1.9",
         {"NorvoMenuShellExtension_1.9.so", "NorvoMenuShellExtension_1.10.so", "NorvoMenuShellExtension.so"},
         "NorvoMenuShellExtension_1.10.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : c.libraries) {
            // QFile::copy refuses to overwrite, and the plain name is already in the folder when
            // the second case copies it again.
            QFile::remove(folder + QLatin1Char('/') + name);
            // Each name is a copy of the same library, so only the file name can decide which one
            // is registered.
            ASSERT_TRUE(QFile::copy(QStringLiteral(NORVO_SHELLEXT_LIBRARY), folder + QLatin1Char('/') + name));
        }
        onOff->setChecked(true);
        EXPECT_TRUE(onOff->isChecked()) << "the switch stays on";
        const QString library = folder + QLatin1Char('/') + c.registered;
        EXPECT_EQ(platform::Registry::stringValue(platform::RegistryHive::ClassesRoot, classServer, QString()),
                  library);

        // Unregistered from outside the program: the page shows it when it
        // is shown again.
        QProcess regsvr32;
        // The /u option unregisters the library in a separate process, so the page gets no word of
        // it through its own switch.
        regsvr32.start(QCoreApplication::applicationDirPath() + QStringLiteral("/regsvr32"),
                       {QStringLiteral("/s"), QStringLiteral("/u"), library});
        ASSERT_TRUE(regsvr32.waitForFinished(30000));
        ASSERT_EQ(regsvr32.exitCode(), 0);
        // Leaves the settings page and comes back, since the switch is brought up to date when the
        // page is shown. It then stands at off, so setChecked(true) in the next case is a real
        // change.
        showPage(0);
        showPage(4);
        EXPECT_FALSE(onOff->isChecked());
    }
}
