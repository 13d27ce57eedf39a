/*
 * Exercises global hotkeys from the single shortcut up to the settings that store them.
 * FakeHotkeys stands in for the system: it records what is bound, refuses pairs listed in
 * heldElsewhere and plays key presses back to the shortcut that owns them. The manager takes its
 * key sequences from a source function or from the settings, binds them in registerShortcuts() and
 * forwards presses as signals. Registration has to come before a change of the quick-search or
 * panel key, since until then such a change is refused. The fake must exist before the first bind
 * and outlive the shortcuts that use it; one test leaves it out to run the real backend.
 */
#include "core/QShortcutManager.h"
#include "core/QxtGlobalShortcut.h"
#include "tests/core/FakeHotkeys.h"
#include "tests/support/SettingsTestFixture.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using testsupport::FakeHotkeys;

namespace {

constexpr unsigned Alt = platform::HotkeyAlt;
constexpr unsigned Ctrl = platform::HotkeyControl;
// Travels with a bind request but does not identify the hotkey: a key with and without it is the
// same pair.
constexpr unsigned NoRepeat = platform::HotkeyNoRepeat;

// Parses the portable form, so a text such as "Ctrl+Space" means the same keys whatever the
// platform or language.
QKeySequence seq(const char *text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// A manager over the fake backend, with settings a test may change.
struct ManagerFixture
{
    // Declared first, so it is constructed before the manager and destroyed after it.
    FakeHotkeys keys;
    // Indexed by the shortcut kind: quick search, frequent panel, desktop peek.
    QKeySequence settings[3] = {seq("Alt+Space"), seq("Alt+X"), seq("Ctrl+Space")};
    std::unique_ptr<QShortcutManager> manager = std::make_unique<QShortcutManager>();

    ManagerFixture()
    {
        // The lambda holds this and reads the array when it is called, so a test can edit settings
        // later and the next registration sees it. For the same reason the fixture must stay where
        // it was built.
        manager->setShortcutSource([this](int kind) { return settings[kind]; });
    }
    ~ManagerFixture() { manager.reset(); } // unbinds while the fake is still installed
};

} // namespace

TEST(QxtGlobalShortcut, VirtualKeyTable)
{
    // A code of 0 means that the key cannot be mapped. Function keys count up from 0x70, so F13 is
    // 0x70 + 12 = 0x7C and F24 is 0x70 + 23 = 0x87, where the range ends and F25 gives 0. Tab and
    // Backtab share a code, as do Return and Enter.
    const struct
    {
        int key;
        unsigned vk;
    } cases[] = {
        {Qt::Key_A, 0x41},        {Qt::Key_Z, 0x5A},
        {Qt::Key_0, 0x30},        {Qt::Key_9, 0x39},
        {Qt::Key_Space, 0x20},    {Qt::Key_Asterisk, 0x6A},
        {Qt::Key_Plus, 0x6B},     {Qt::Key_Comma, 0x6C},
        {Qt::Key_Minus, 0x6D},    {Qt::Key_Slash, 0x6F},
        {Qt::Key_Escape, 0x1B},   {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09},  {Qt::Key_Backspace, 0x08},
        {Qt::Key_Return, 0x0D},   {Qt::Key_Enter, 0x0D},
        {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},
        {Qt::Key_Pause, 0x13},    {Qt::Key_Print, 0x2A},
        {Qt::Key_Clear, 0x0C},    {Qt::Key_Home, 0x24},
        {Qt::Key_End, 0x23},      {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},     {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22}, {Qt::Key_F1, 0x70},
        {Qt::Key_F13, 0x7C},      {Qt::Key_F24, 0x87},
        {Qt::Key_F25, 0},         {Qt::Key_Launch0, 0},
        {Qt::Key_Period, 0},      {int(Qt::KeypadModifier) | Qt::Key_5, 0}, // keypad keys need an override
    };
    for (const auto &c : cases)
        EXPECT_EQ(qtKeyToVirtualKey(c.key), c.vk) << std::hex << c.key;
}

TEST(QxtGlobalShortcut, BindsThePairOnceAndRefusesUnmappableKeys)
{
    FakeHotkeys keys;
    QxtGlobalShortcut a, b;

    ASSERT_TRUE(a.setShortcut(seq("Alt+Space")));
    ASSERT_EQ(keys.bound.size(), 1);
    EXPECT_EQ(keys.bound[0].id, 0x21);
    EXPECT_EQ(keys.bound[0].virtualKey, 0x20u);
    // Exactly Alt: without a request to the contrary the key is bound with auto-repeat left on.
    EXPECT_EQ(keys.bound[0].modifiers, Alt);
    EXPECT_EQ(a.shortcut(), seq("Alt+Space"));

    // The same pair a second time in this process fails like a conflict.
    EXPECT_FALSE(b.setShortcut(seq("Alt+Space")));
    EXPECT_FALSE(b.isBound());

    // A key without a virtual-key code is refused, never bound as code 0.
    const int callsBefore = keys.registerCalls;
    EXPECT_FALSE(b.setShortcut(QKeySequence(int(Qt::AltModifier) | Qt::Key_Launch0)));
    EXPECT_FALSE(b.setShortcut(QKeySequence()));
    // An unchanged count shows that both sequences were turned down before the backend was asked,
    // not by the backend.
    EXPECT_EQ(keys.registerCalls, callsBefore);
    EXPECT_FALSE(keys.isBound(0, Alt));

    ASSERT_TRUE(b.setShortcut(seq("F13")));
    EXPECT_TRUE(keys.isBound(0x7C, 0));
    // Through an override only the modifiers are kept in the sequence.
    ASSERT_TRUE(b.setShortcut(seq("Ctrl+Num+5"), 0x65, true));
    EXPECT_FALSE(keys.isBound(0x7C, 0)) << "rebinding releases the old key";
    // Fatal, because the next line dereferences the result. The code 0x65 comes from the override
    // and not from the sequence, and the third argument adds the no-repeat flag.
    ASSERT_NE(keys.find(0x65, Ctrl), nullptr);
    EXPECT_EQ(keys.find(0x65, Ctrl)->modifiers, Ctrl | NoRepeat);
    EXPECT_EQ(b.shortcut(), QKeySequence(int(Qt::ControlModifier)));

    // Once the first one is gone, the pair is free again.
    a.unsetShortcut();
    // b still holds the keypad key here and moves to the freed pair.
    EXPECT_TRUE(b.setShortcut(seq("Alt+Space")));
}

TEST(QxtGlobalShortcut, PressesReachOnlyTheirEnabledOwner)
{
    FakeHotkeys keys;
    // Held by pointer so that it can be destroyed halfway through the test while second lives on.
    auto first = std::make_unique<QxtGlobalShortcut>();
    QxtGlobalShortcut second;
    ASSERT_TRUE(first->setShortcut(seq("Alt+X")));
    ASSERT_TRUE(second.setShortcut(seq("Alt+Space")));
    QSignalSpy firstSpy(first.get(), &QxtGlobalShortcut::activated);
    QSignalSpy secondSpy(&second, &QxtGlobalShortcut::activated);

    keys.press(0x58, Alt);
    keys.press(0x58, Alt | NoRepeat); // the flag is not part of the pair
    keys.press(0x58, Ctrl);           // not bound
    keys.press(0x41, Alt);
    // Of the four presses two count: Alt with 0x58, once plain and once with the no-repeat flag.
    // Ctrl with the same key and Alt with 0x41 belong to nobody.
    EXPECT_EQ(firstSpy.count(), 2);
    EXPECT_EQ(secondSpy.count(), 0);

    first->setDisabled(true);
    // A disabled shortcut drops the press and does not save it up: after enabling, one more press
    // takes the count from 2 to 3.
    keys.press(0x58, Alt);
    EXPECT_EQ(firstSpy.count(), 2);
    first->setEnabled(true);
    keys.press(0x58, Alt);
    EXPECT_EQ(firstSpy.count(), 3);

    // Destroying one shortcut leaves the others working.
    first.reset();
    EXPECT_FALSE(keys.isBound(0x58, Alt));
    keys.press(0x20, Alt);
    EXPECT_EQ(secondSpy.count(), 1);
}

TEST(QShortcutManager, WithoutAnX11DisplayNothingIsBoundOrReported)
{
    // With an X11 display the real backend could bind the keys, so the expectations below would
    // not hold.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs where no X11 display is used";
    // The real backend, on a platform without X11 (as under Wayland).
    QxtGlobalShortcut shortcut;
    EXPECT_FALSE(shortcut.setShortcut(seq("Alt+Space")));
    EXPECT_FALSE(shortcut.isBound());

    QShortcutManager manager;
    manager.setShortcutSource([](int) { return seq("Alt+Space"); });
    QSignalSpy conflicts(&manager, &QShortcutManager::sigRegisterConflict);
    // Set before registration so that the third key takes part as well and is shown to stay
    // silent.
    manager.setDesktopPeekActive(true);
    manager.registerShortcuts();
    EXPECT_TRUE(manager.isRegistered());
    // Reports success although nothing gets bound. With no hotkeys available at all, a missing
    // bind is not a conflict, and a false here would keep the settings from storing the new key.
    EXPECT_TRUE(manager.setShortcut(QShortcutManager::QuickSearch, seq("Alt+Q"), true));
    EXPECT_FALSE(manager.shortcutObject(QShortcutManager::QuickSearch)->isBound());
    EXPECT_EQ(conflicts.count(), 0);
}

TEST(QShortcutManager, BeforeRegistrationNothingIsBound)
{
    ManagerFixture f;
    EXPECT_FALSE(f.manager->setShortcut(QShortcutManager::QuickSearch, seq("Alt+Q"), true));
    EXPECT_FALSE(f.manager->setShortcut(QShortcutManager::FrequentPanel, seq("Alt+W"), true));
    // The peek key is accepted this early because it may be waiting for the organiser anyway,
    // whereas the other two kinds and the unknown kind 7 are refused. None of the four calls
    // reaches the backend.
    EXPECT_TRUE(f.manager->setShortcut(QShortcutManager::DesktopPeek, seq("Ctrl+Q"), true));
    EXPECT_FALSE(f.manager->setShortcut(7, seq("Alt+Q"), true));
    EXPECT_EQ(f.keys.registerCalls, 0);
    // The shortcut objects do not exist before registration, so a caller has to check for null.
    EXPECT_EQ(f.manager->shortcutObject(QShortcutManager::QuickSearch), nullptr);
}

TEST(QShortcutManager, RegistersTheDefaultsAndForwardsPresses)
{
    ManagerFixture f;
    QSignalSpy conflicts(f.manager.get(), &QShortcutManager::sigRegisterConflict);
    QSignalSpy quick(f.manager.get(), &QShortcutManager::sigShortcutQuickSearch);
    QSignalSpy panel(f.manager.get(), &QShortcutManager::sigShortcutFrequentPanel);
    QSignalSpy peek(f.manager.get(), &QShortcutManager::sigShortcutDesktopPeek);

    f.manager->registerShortcuts();
    EXPECT_TRUE(f.keys.isBound(0x20, Alt));
    EXPECT_TRUE(f.keys.isBound(0x58, Alt));
    EXPECT_FALSE(f.keys.isBound(0x20, Ctrl)) << "the peek key waits for the desktop organiser";

    // Binds the peek key at once because registration has already happened; set earlier, the flag
    // takes effect during registration.
    f.manager->setDesktopPeekActive(true);
    ASSERT_NE(f.keys.find(0x20, Ctrl), nullptr);
    EXPECT_EQ(f.keys.find(0x20, Ctrl)->id, 0x22);
    // Holding the peek key down must not send it repeatedly, so it carries the no-repeat flag,
    // which the quick-search key lacks.
    EXPECT_EQ(f.keys.find(0x20, Ctrl)->modifiers, Ctrl | NoRepeat);
    EXPECT_EQ(f.keys.find(0x20, Alt)->modifiers, Alt) << "the quick-search key repeats";

    f.keys.press(0x20, Alt);
    f.keys.press(0x58, Alt);
    f.keys.press(0x58, Alt);
    f.keys.press(0x20, Ctrl);
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(panel.count(), 2);
    EXPECT_EQ(peek.count(), 1);
    EXPECT_EQ(conflicts.count(), 0);

    f.manager->setDesktopPeekActive(false);
    EXPECT_FALSE(f.keys.isBound(0x20, Ctrl));

    // A second registration binds the two keys again, still once each.
    f.manager->registerShortcuts();
    // Two and not four: the old bindings are released first. The peek key stays out because it was
    // switched off above.
    EXPECT_EQ(f.keys.bound.size(), 2);
}

TEST(QShortcutManager, ConflictsAtStartAreReportedOnce)
{
    ManagerFixture f;
    f.keys.heldElsewhere = {qMakePair(0x20u, Alt), qMakePair(0x58u, Alt), qMakePair(0x20u, Ctrl)};
    // Switched on before registration so that the third conflict joins the same report instead of
    // causing one of its own.
    f.manager->setDesktopPeekActive(true);
    QSignalSpy conflicts(f.manager.get(), &QShortcutManager::sigRegisterConflict);

    f.manager->registerShortcuts();
    ASSERT_EQ(conflicts.count(), 1);
    // One signal carries the whole list, one entry per line break. The peek entry is built with
    // the native form of its sequence, which differs between platforms, so the expected text is
    // computed the same way.
    EXPECT_EQ(conflicts[0][0].toString(),
              QStringLiteral("检测到以下快捷键冲突：<br>打开快捷搜索框（Alt+Space）<br>打开快捷访问面板（Alt+X）"
                             "<br>切换桌面分区置顶 (%1)")
                  .arg(seq("Ctrl+Space").toString(QKeySequence::NativeText)));
    EXPECT_TRUE(f.keys.bound.isEmpty());
}

TEST(QShortcutManager, RefusedChangeKeepsThePreviousKey)
{
    ManagerFixture f;
    f.manager->registerShortcuts();
    f.manager->setDesktopPeekActive(true);
    // Filled after registration, so the defaults are bound first and there is a working key to
    // lose. 0x51 is Q and 0x57 is W.
    f.keys.heldElsewhere = {qMakePair(0x51u, Alt), qMakePair(0x57u, Ctrl)};
    QSignalSpy conflicts(f.manager.get(), &QShortcutManager::sigRegisterConflict);
    QSignalSpy quick(f.manager.get(), &QShortcutManager::sigShortcutQuickSearch);

    // A single refused change is worded differently from the report at start: there is no line
    // break, and the peek key has its own opening.
    const struct
    {
        int kind;
        const char *refused;
        unsigned oldKey, oldMods;
        QString message;
    } cases[] = {
        {QShortcutManager::QuickSearch, "Alt+Q", 0x20, Alt,
         QStringLiteral("检测到以下快捷键冲突：打开快捷搜索框（Alt+Q）")},
        {QShortcutManager::FrequentPanel, "Alt+Q", 0x58, Alt,
         QStringLiteral("检测到以下快捷键冲突：打开快捷访问面板（Alt+Q）")},
        {QShortcutManager::DesktopPeek, "Ctrl+W", 0x20, Ctrl,
         QStringLiteral("快捷键冲突：切换桌面分区置顶（%1）")
             .arg(seq("Ctrl+W").toString(QKeySequence::NativeText))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // Needed because the spy counts across cases, and each must show exactly one report.
        conflicts.clear();
        EXPECT_FALSE(f.manager->setShortcut(c.kind, seq(c.refused), true)) << c.kind;
        ASSERT_EQ(conflicts.count(), 1) << c.kind;
        EXPECT_EQ(conflicts[0][0].toString(), c.message);
        EXPECT_TRUE(f.keys.isBound(c.oldKey, c.oldMods)) << "kind " << c.kind << " lost its working key";
    }
    // The count of 1 is left over from the last case; a further report would make it 2.
    EXPECT_FALSE(f.manager->setShortcut(QShortcutManager::QuickSearch, seq("Alt+Q"), false));
    EXPECT_EQ(conflicts.count(), 1) << "no report when not asked";

    // A real press confirms that the retained binding still reaches the manager's signal and is
    // more than a record in the fake.
    f.keys.press(0x20, Alt);
    EXPECT_EQ(quick.count(), 1);

    // An accepted change moves the key; an empty one unbinds.
    EXPECT_TRUE(f.manager->setShortcut(QShortcutManager::QuickSearch, seq("Alt+S"), true));
    EXPECT_FALSE(f.keys.isBound(0x20, Alt));
    EXPECT_TRUE(f.keys.isBound(0x53, Alt));
    // Clearing a key counts as success here, although QxtGlobalShortcut::setShortcut() returns
    // false for an empty sequence. The manager has to treat this case separately, or a user could
    // not remove a hotkey.
    EXPECT_TRUE(f.manager->setShortcut(QShortcutManager::FrequentPanel, QKeySequence(), true));
    EXPECT_FALSE(f.keys.isBound(0x58, Alt));
}

TEST(QShortcutManager, KeypadKeysUseTheirOwnCodes)
{
    ManagerFixture f;
    f.manager->registerShortcuts();
    // Keypad digits start at 0x60, so Num+5 is 0x60 + 5 = 0x65 and not the 0x35 of the main row.
    // The manager supplies these codes itself, since the plain key table gives 0 for a keypad
    // digit.
    const struct
    {
        QKeySequence sequence;
        unsigned vk;
        unsigned mods;
    } cases[] = {
        {seq("Num+5"), 0x65, 0},
        {seq("Alt+Num+0"), 0x60, Alt},
        {QKeySequence(int(Qt::KeypadModifier) | Qt::Key_Plus), 0x6B, 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(f.manager->setShortcut(QShortcutManager::QuickSearch, c.sequence, true))
            << c.sequence.toString().toStdString();
        EXPECT_TRUE(f.keys.isBound(c.vk, c.mods)) << c.sequence.toString().toStdString();
    }
    // A keypad key without a code is refused rather than bound as another key.
    EXPECT_FALSE(f.manager->setShortcut(QShortcutManager::QuickSearch,
                                        QKeySequence(int(Qt::KeypadModifier) | Qt::Key_Period), false));
    // 0x60 is keypad 0, the code a faulty offset for the unmapped key could land on.
    EXPECT_FALSE(f.keys.isBound(0x60, 0));
}

class ShortcutSettings : public SettingsTest
{
protected:
    void TearDown() override
    {
        // The binder is static and would otherwise stay in place for later tests when a failed
        // ASSERT ends one early. It is cleared before the base class takes down the settings.
        QSettingManager::setShortcutBinder(nullptr);
        SettingsTest::TearDown();
    }
};

TEST_F(ShortcutSettings, SettersStoreOnlyKeysTheManagerBound)
{
    FakeHotkeys keys;
    auto manager = std::make_unique<QShortcutManager>();
    // Links both directions: the settings supply the sequences to bind, and their setters ask this
    // manager before storing a new one.
    manager->bindToSettings();
    QSettingManager *settings = QSettingManager::instance();
    QSignalSpy conflicts(manager.get(), &QShortcutManager::sigRegisterConflict);

    settings->setQuickOpenShortcut(seq("Alt+Q"));
    EXPECT_EQ(settings->quickOpenShortcut(), seq("Alt+Space")) << "refused before registration";

    manager->registerShortcuts();
    EXPECT_TRUE(keys.isBound(0x20, Alt));
    EXPECT_TRUE(keys.isBound(0x58, Alt));

    keys.heldElsewhere = {qMakePair(0x51u, Alt)};
    settings->setQuickOpenShortcut(seq("Alt+Q"));
    EXPECT_EQ(settings->quickOpenShortcut(), seq("Alt+Space"));
    // The change refused before registration came without a report that this spy would have
    // counted, so the single conflict belongs to the attempt on the held Alt+Q.
    EXPECT_EQ(conflicts.count(), 1);
    EXPECT_TRUE(keys.isBound(0x20, Alt));

    // Created after the two refused attempts, so its count covers the accepted Alt+S alone.
    QSignalSpy changed(settings, &QSettingManager::sigHotkeyChanged);
    settings->setQuickOpenShortcut(seq("Alt+S"));
    EXPECT_EQ(settings->quickOpenShortcut(), seq("Alt+S"));
    EXPECT_EQ(stored(QStringLiteral("Shortcut/QuickOpen")).toString(), QStringLiteral("Alt+S"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(keys.isBound(0x53, Alt));

    // Without a manager the panel keys are refused again.
    manager.reset();
    // With the manager gone nobody can bind the key, so the setter keeps Alt+X and does not store
    // a hotkey that would not work.
    settings->setFrequentPanelShortcut(seq("Alt+F"));
    EXPECT_EQ(settings->frequentPanelShortcut(), seq("Alt+X"));
}
