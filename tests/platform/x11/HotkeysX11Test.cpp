#include "core/QShortcutManager.h"
#include "core/QxtGlobalShortcut.h"
#include "platform/hotkeys.h"
#include "tests/support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

using testsupport::X11TestClient;

namespace {

constexpr int Wait = 10000; // generous: the X server answers in milliseconds

struct HotkeyFixture
{
    X11TestClient other; // another program on the same display
    std::unique_ptr<QShortcutManager> manager = std::make_unique<QShortcutManager>();

    HotkeyFixture()
    {
        manager->setShortcutSource([](int kind) {
            switch (kind) {
            case QShortcutManager::QuickSearch: return QKeySequence(QStringLiteral("Alt+Space"));
            case QShortcutManager::FrequentPanel: return QKeySequence(QStringLiteral("Alt+X"));
            default: return QKeySequence(int(Qt::ControlModifier) | Qt::Key_Space);
            }
        });
    }
};

// The test display is a plain X server even when the tests are started from
// a Wayland session.
bool onX11Display()
{
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    return QX11Info::isPlatformX11();
}

#define REQUIRE_X11()                                                                                             \
    if (!onX11Display())                                                                                          \
    GTEST_SKIP() << "needs an X11 display"

} // namespace

TEST(X11Hotkeys, DefaultKeysAreGrabbedAndFire)
{
    REQUIRE_X11();
    HotkeyFixture f;
    ASSERT_TRUE(f.other.isValid());
    QSignalSpy conflicts(f.manager.get(), &QShortcutManager::sigRegisterConflict);
    QSignalSpy quick(f.manager.get(), &QShortcutManager::sigShortcutQuickSearch);
    QSignalSpy panel(f.manager.get(), &QShortcutManager::sigShortcutFrequentPanel);
    QSignalSpy peek(f.manager.get(), &QShortcutManager::sigShortcutDesktopPeek);

    f.manager->setDesktopPeekActive(true);
    f.manager->registerShortcuts();
    EXPECT_EQ(conflicts.count(), 0);

    // The keys are held now: another program cannot grab them.
    EXPECT_FALSE(f.other.grabKey(XK_space, XCB_MOD_MASK_1));
    EXPECT_FALSE(f.other.grabKey(XK_x, XCB_MOD_MASK_1));
    EXPECT_FALSE(f.other.grabKey(XK_space, XCB_MOD_MASK_CONTROL));

    const struct
    {
        xcb_keysym_t modifier;
        xcb_keysym_t key;
        QSignalSpy *spy;
    } cases[] = {
        {XK_Alt_L, XK_space, &quick},
        {XK_Alt_L, XK_x, &panel},
        {XK_Control_L, XK_space, &peek},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        f.other.type({c.modifier}, c.key);
        ASSERT_TRUE(c.spy->count() == 1 || c.spy->wait(Wait)) << std::hex << c.key;
        EXPECT_EQ(c.spy->count(), 1);
    }
    EXPECT_EQ(quick.count() + panel.count() + peek.count(), 3) << "each press fires its own signal only";

    // Caps Lock on does not hide a hot key.
    f.other.type({}, XK_Caps_Lock);
    f.other.type({XK_Alt_L}, XK_space);
    EXPECT_TRUE(quick.count() == 2 || quick.wait(Wait));
    f.other.type({}, XK_Caps_Lock);

    // Released with the manager: another program may take them now.
    f.manager.reset();
    EXPECT_TRUE(f.other.grabKey(XK_space, XCB_MOD_MASK_1));
}

TEST(X11Hotkeys, AKeyGrabbedByAnotherClientIsOneConflict)
{
    REQUIRE_X11();
    HotkeyFixture f;
    ASSERT_TRUE(f.other.isValid());
    ASSERT_TRUE(f.other.grabKey(XK_x, XCB_MOD_MASK_1));
    QSignalSpy conflicts(f.manager.get(), &QShortcutManager::sigRegisterConflict);
    QSignalSpy quick(f.manager.get(), &QShortcutManager::sigShortcutQuickSearch);
    QSignalSpy panel(f.manager.get(), &QShortcutManager::sigShortcutFrequentPanel);

    f.manager->registerShortcuts();
    ASSERT_EQ(conflicts.count(), 1);
    EXPECT_EQ(conflicts[0][0].toString(), QStringLiteral("检测到以下快捷键冲突：<br>打开快捷访问面板（Alt+X）"));

    // The other client keeps its grab; ours of Alt+Space works. Events
    // arrive in order, so once Alt+Space is seen, an Alt+X for us would
    // have been seen too.
    f.other.type({XK_Alt_L}, XK_x);
    f.other.type({XK_Alt_L}, XK_space);
    ASSERT_TRUE(quick.count() == 1 || quick.wait(Wait));
    EXPECT_EQ(panel.count(), 0);

    // A change to the held key is refused and reported; the old key stays.
    conflicts.clear();
    EXPECT_FALSE(
        f.manager->setShortcut(QShortcutManager::QuickSearch, QKeySequence(QStringLiteral("Alt+X")), true));
    EXPECT_EQ(conflicts.count(), 1);
    f.other.type({XK_Alt_L}, XK_space);
    EXPECT_TRUE(quick.count() == 2 || quick.wait(Wait));
}

TEST(X11Hotkeys, HeldKeysRepeatOnlyWhenAllowed)
{
    REQUIRE_X11();
    X11TestClient client;
    ASSERT_TRUE(client.isValid());
    QxtGlobalShortcut repeating, once;
    ASSERT_TRUE(repeating.setShortcut(QKeySequence(QStringLiteral("Alt+Space")), 0, false));
    ASSERT_TRUE(once.setShortcut(QKeySequence(int(Qt::ControlModifier) | Qt::Key_Space), 0, true));
    QSignalSpy repeats(&repeating, &QxtGlobalShortcut::activated);
    QSignalSpy onces(&once, &QxtGlobalShortcut::activated);
    // A key event on the space bar as the server reports it to the root.
    const auto deliver = [&client](uint8_t type, uint16_t state, xcb_timestamp_t time) {
        xcb_key_press_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = type;
        ev.detail = client.keycode(XK_space);
        ev.time = time;
        ev.root = client.root();
        ev.event = client.root();
        ev.state = state;
        platform::hotkeys().nativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &ev);
    };

    // A held key as the server reports it: repeated presses (detectable
    // auto-repeat), or a release and a press with one time stamp.
    const struct
    {
        uint8_t type;
        xcb_timestamp_t time;
    } events[] = {
        {XCB_KEY_PRESS, 10},   {XCB_KEY_PRESS, 20}, {XCB_KEY_RELEASE, 30}, {XCB_KEY_PRESS, 30},
        {XCB_KEY_RELEASE, 40}, {XCB_KEY_PRESS, 50}, {XCB_KEY_RELEASE, 60},
    };
    const struct
    {
        uint16_t state;
        QSignalSpy *spy;
        int expected;
    } cases[] = {
        {XCB_MOD_MASK_1, &repeats, 4},
        {XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK, &onces, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        for (const auto &e : events)
            deliver(e.type, c.state, e.time);
        EXPECT_EQ(c.spy->count(), c.expected);
    }

    // Alt+Space let go and Ctrl+Space typed within one millisecond, as a
    // quick hand or XTest does: the press of the other binding on the same
    // key is a press of its own, not a repeat.
    onces.clear();
    const struct
    {
        uint8_t type;
        uint16_t state;
    } handOver[] = {
        {XCB_KEY_PRESS, XCB_MOD_MASK_1},
        {XCB_KEY_RELEASE, XCB_MOD_MASK_1},
        {XCB_KEY_PRESS, XCB_MOD_MASK_CONTROL},
        {XCB_KEY_RELEASE, XCB_MOD_MASK_CONTROL},
    };
    for (const auto &e : handOver)
        deliver(e.type, e.state, 70);
    EXPECT_EQ(onces.count(), 1);
}

TEST(X11Hotkeys, DestroyingOneShortcutKeepsTheOthersWorking)
{
    REQUIRE_X11();
    X11TestClient client;
    ASSERT_TRUE(client.isValid());
    QxtGlobalShortcut kept;
    auto gone = std::make_unique<QxtGlobalShortcut>();
    ASSERT_TRUE(kept.setShortcut(QKeySequence(QStringLiteral("Alt+Space"))));
    ASSERT_TRUE(gone->setShortcut(QKeySequence(QStringLiteral("Alt+X"))));
    QSignalSpy activated(&kept, &QxtGlobalShortcut::activated);

    gone.reset();
    EXPECT_TRUE(client.grabKey(XK_x, XCB_MOD_MASK_1)) << "its key is released";
    client.type({XK_Alt_L}, XK_space);
    EXPECT_TRUE(activated.count() == 1 || activated.wait(Wait));
}

// Runs in a child process started by the test below; skipped otherwise.
TEST(X11HotkeysChild, RegistersThroughTheSingletonThenLeaves)
{
    if (qEnvironmentVariableIsEmpty("NORVO_TEST_HOTKEY_CHILD"))
        GTEST_SKIP() << "runs only as the child of X11Hotkeys.TheSingletonLeavesCleanlyAtExit";
    ASSERT_TRUE(onX11Display());
    QShortcutManager *m = QShortcutManager::instance();
    m->setShortcutSource([](int kind) {
        return QKeySequence(kind == QShortcutManager::FrequentPanel ? QStringLiteral("Alt+X")
                                                                    : QStringLiteral("Alt+Space"));
    });
    m->setDesktopPeekActive(true);
    m->registerShortcuts();
    ASSERT_TRUE(m->shortcutObject(QShortcutManager::QuickSearch)->isBound());
    // Leaves with the keys bound: the singleton goes after the application.
}

TEST(X11Hotkeys, TheSingletonLeavesCleanlyAtExit)
{
    REQUIRE_X11();
    X11TestClient client;
    ASSERT_TRUE(client.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NORVO_TEST_HOTKEY_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=X11HotkeysChild.RegistersThroughTheSingletonThenLeaves")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    // Its grabs ended with it.
    bool free = false;
    for (int i = 0; i < 100 && !free; ++i) { // the server closes a dead client's connection on its own time
        free = client.grabKey(XK_space, XCB_MOD_MASK_1);
        if (!free)
            QThread::msleep(50);
    }
    EXPECT_TRUE(free);
}
