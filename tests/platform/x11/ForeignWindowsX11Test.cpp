// The windows of other programs on a real X server: windows made on a second
// connection, as another program makes them, and this program's own.

#include "platform/foreignwindows.h"
#include "tests/support/x11/X11TestClient.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Checks how the foreign-window backend lists top-level windows and finds their titles, owners and
// process handles. SetUp skips without an X11 display and records this machine's name. The tests
// make windows and properties over a separate X connection, then read them back through the
// backend, so a change must have reached the server before the query. setOwner writes the
// properties that name a window's process, and listed narrows the backend's list to the windows a
// test knows. Where a widget or another process is involved, the tests poll, since those windows
// come and go in their own time.
class ForeignWindowsX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(client.isValid());
        // The buffer starts zeroed and gethostname gets one byte less than its size, so the name
        // stays terminated even if it is cut short.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        host = QByteArray(name);
    }

    platform::ForeignWindowBackend &windows() { return platform::foreignWindows(); }

    // The listed windows among `ids`, in list order.
    QVector<platform::ForeignWindow> listed(const QVector<xcb_window_t> &ids)
    {
        QVector<platform::ForeignWindow> found;
        // The display may hold windows of other programs. Picking by id keeps a test's counts
        // exact, and walking the backend's list rather than `ids` keeps its stacking order.
        for (const platform::ForeignWindow &w : windows().topLevelWindows()) {
            if (ids.contains(xcb_window_t(w.id)))
                found.append(w);
        }
        return found;
    }

    // Names the process and machine that `w` claims as its owner. An empty `machine` leaves
    // WM_CLIENT_MACHINE unset, which is a case of its own and not the same as an empty name.
    void setOwner(xcb_window_t w, qint64 pid, const QByteArray &machine)
    {
        // A format 32 property is sent as 32-bit items, so the 64-bit pid is narrowed first;
        // passing the address of a qint64 would depend on byte order.
        const uint32_t value = uint32_t(pid);
        client.setProperty(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &value);
        if (!machine.isEmpty())
            xcb_change_property(client.connection(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, uint32_t(machine.size()), machine.constData());
        client.sync();
    }

    testsupport::X11TestClient client;
    QByteArray host;
};

} // namespace

TEST_F(ForeignWindowsX11, ListsTheShownWindowsTopmostFirst)
{
    const xcb_window_t bottom = client.createWindow(QRect(10, 20, 300, 200), 0x112233);
    const xcb_window_t middle = client.createWindow(QRect(50, 60, 100, 80), 0x445566);
    const xcb_window_t top = client.createWindow(QRect(400, 300, 64, 48), 0x778899);
    // Never mapped, so it must be missing from the list.
    const xcb_window_t hidden = client.createWindow(QRect(0, 0, 50, 50));
    for (xcb_window_t w : {bottom, middle, top})
        client.map(w);
    // An input-only window takes no part in what the screen shows.
    xcb_connection_t *c = client.connection();
    // X requires depth 0 and border width 0 for an input-only window. At 500 by 500 from the
    // corner it overlaps other windows here, and it must still not be listed.
    const xcb_window_t inputOnly = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, 0, inputOnly, client.root(), 0, 0, 500, 500, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    client.map(inputOnly);
    // A border lies around the window's inside.
    const xcb_window_t bordered = xcb_generate_id(c);
    // The values follow the order of the mask bits, not of the arguments: back pixel first, then
    // override-redirect.
    const uint32_t values[] = {0xFF0000, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, bordered, client.root(), 700, 100, 40, 30, 3,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    client.map(bordered);

    // Six ids are asked for and four expected: `hidden` and `inputOnly` drop out. The rest were
    // mapped in the order they were made, so the list is the reverse of that.
    const QVector<platform::ForeignWindow> found = listed({bottom, middle, top, hidden, inputOnly, bordered});
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found.at(0).id, bordered);
    // The rect takes in the border on both sides: 40 + 2 * 3 = 46 wide and 30 + 2 * 3 = 36 high,
    // while the position is already the border's outer corner.
    EXPECT_EQ(found.at(0).rect, QRect(700, 100, 46, 36));
    EXPECT_EQ(found.at(1).id, top);
    EXPECT_EQ(found.at(1).rect, QRect(400, 300, 64, 48));
    EXPECT_EQ(found.at(2).id, middle);
    EXPECT_EQ(found.at(3).id, bottom);
    EXPECT_EQ(found.at(3).rect, QRect(10, 20, 300, 200));
    // This very process made these windows, but on another connection. The mark therefore can't
    // rest on windowProcessId alone, which gives this process's id for such a window when it names
    // none.
    for (const platform::ForeignWindow &w : found)
        EXPECT_FALSE(w.ownProcess);

    // Raised, the bottom one comes first.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, bottom, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    client.sync();
    EXPECT_EQ(listed({bottom, middle, top}).first().id, bottom);
    xcb_destroy_window(c, inputOnly);
    xcb_destroy_window(c, bordered);
    client.sync();
}

TEST_F(ForeignWindowsX11, TitlesPreferTheUnicodeName)
{
    const xcb_window_t both = client.createWindow(QRect(0, 0, 20, 20));
    const QByteArray unicode = QStringLiteral("限时特惠 – Ad").toUtf8();
    client.setProperty(both, "_NET_WM_NAME", client.atom("UTF8_STRING"), 8, uint32_t(unicode.size()),
                       unicode.constData());
    client.setProperty(both, "WM_NAME", XCB_ATOM_STRING, 8, 3, "old");
    EXPECT_EQ(windows().windowTitle(both), QStringLiteral("限时特惠 – Ad"));

    const xcb_window_t latin1 = client.createWindow(QRect(0, 0, 20, 20));
    // The STRING type means Latin-1, where the single byte e9 is "é". Read as UTF-8 it would be a
    // broken sequence.
    client.setProperty(latin1, "WM_NAME", XCB_ATOM_STRING, 8, 4, "Caf\xe9");
    EXPECT_EQ(windows().windowTitle(latin1), QStringLiteral("Café"));

    const xcb_window_t none = client.createWindow(QRect(0, 0, 20, 20));
    EXPECT_TRUE(windows().windowTitle(none).isEmpty());
    // Id 0 is no window in X, and the answer is an empty title as for a window without a name.
    EXPECT_TRUE(windows().windowTitle(0).isEmpty());
}

TEST_F(ForeignWindowsX11, TheOwnerIsTakenOnlyFromThisMachine)
{
    const struct
    {
        const char *what;
        qint64 pid;
        QByteArray machine;
        // Zero stands for an unknown process. A pid from another machine must give it, since the
        // same number here could belong to an unrelated process.
        qint64 expected;
    } cases[] = {
        {"this machine", 4321, host, 4321},
        {"no machine named", 4322, QByteArray(), 4322},
        {"another machine", 4323, QByteArrayLiteral("elsewhere.example"), 0},
        // The X server knows which local client made the window: here this
        // test's second connection.
        {"no process named", 0, host, qint64(::getpid())},
    };
    for (const auto &c : cases) {
        const xcb_window_t w = client.createWindow(QRect(0, 0, 20, 20));
        // With pid 0 neither property is written, so the `host` in that row is never used.
        if (c.pid)
            setOwner(w, c.pid, c.machine);
        EXPECT_EQ(windows().windowProcessId(w), c.expected) << c.what;
        client.destroy(w);
        // Neither a remembered property nor the server's knowledge of the client may outlive the
        // window.
        EXPECT_EQ(windows().windowProcessId(w), 0) << c.what << ", gone";
    }
}

TEST_F(ForeignWindowsX11, AWindowWithoutItsProcessIdGetsItFromTheServer)
{
    // Another program's window that does not name its process (as
    // ImageMagick's display does not): xmessage, its _NET_WM_PID taken away
    // should its toolkit have set one.
    const QString xmessage = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    if (xmessage.isEmpty())
        GTEST_SKIP() << "xmessage (x11-utils) is not installed";
    // This process's id in the title keeps a second run on the same display from being taken for
    // this one.
    const QString title = QStringLiteral("norvo-catch-%1").arg(::getpid());
    QProcess program;
    program.start(xmessage, {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                             QStringLiteral("+40+40"), QStringLiteral("no process id")});
    ASSERT_TRUE(program.waitForStarted(5000));
    platform::ForeignWindowId found = 0;
    // The window appears some time after the process has started, so the list is read again until
    // the title turns up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]() {
            for (const platform::ForeignWindow &w : windows().topLevelWindows())
                if (windows().windowTitle(w.id) == title)
                    found = w.id;
            return found != 0;
        },
        10000));
    xcb_delete_property(client.connection(), xcb_window_t(found), client.atom("_NET_WM_PID"));
    client.sync();
    // Reads the property back without deleting it. For a property that doesn't exist the server
    // still sends a reply, with type None; a null reply would mean that the request itself failed.
    const auto reply = xcb_get_property_reply(client.connection(),
                                              xcb_get_property(client.connection(), 0, xcb_window_t(found),
                                                               client.atom("_NET_WM_PID"), XCB_ATOM_ANY, 0, 1),
                                              nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->type, xcb_atom_t(XCB_ATOM_NONE)) << "the property is gone";
    // xcb hands replies over to the caller, who must free them.
    free(reply);

    EXPECT_EQ(windows().windowProcessId(found), program.processId());
    platform::ProcessHandlePtr process = windows().openProcess(windows().windowProcessId(found));
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->executablePath().endsWith(QStringLiteral("/xmessage")))
        << qPrintable(process->executablePath());
    program.kill();
    program.waitForFinished(5000);
    // The server destroys a client's windows once it notices the closed connection, which may be
    // after the process has ended.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return windows().windowProcessId(found) == 0; }, 5000)) << "gone with it";
}

TEST_F(ForeignWindowsX11, AFramedClientGivesItsTitleAndOwner)
{
    // A window manager's frame, holding the program's window one level down
    // inside a decoration window.
    const xcb_window_t frame = client.createWindow(QRect(200, 150, 420, 330), 0x333333);
    const xcb_window_t decoration = client.createWindow(QRect(0, 0, 420, 330), 0x444444, frame);
    // Positions are relative to the parent, so the program's window lies at 210, 180 on the
    // screen.
    const xcb_window_t program = client.createWindow(QRect(10, 30, 400, 300), 0x555555, decoration);
    const uint32_t state[] = {1, 0};
    client.setProperty(program, "WM_STATE", client.atom("WM_STATE"), 32, 2, state);
    client.setProperty(program, "WM_NAME", XCB_ATOM_STRING, 8, 5, "Popup");
    setOwner(program, 5555, host);
    // Mapped from the inside out: the inner windows become viewable when the frame is mapped last,
    // so the frame never shows without its content.
    for (xcb_window_t w : {program, decoration, frame})
        client.map(w);

    const QVector<platform::ForeignWindow> found = listed({frame, decoration, program});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, frame);
    EXPECT_EQ(found.first().rect, QRect(200, 150, 420, 330));
    EXPECT_EQ(windows().windowTitle(frame), QStringLiteral("Popup"));
    // The frame carries no owner property itself. A result of this process's id instead of 5555
    // would mean that the server was asked about the frame's maker before the window inside was
    // looked at.
    EXPECT_EQ(windows().windowProcessId(frame), 5555);
}

TEST_F(ForeignWindowsX11, ThisProgramsWindowsAreMarkedAsItsOwn)
{
    QWidget own;
    own.setGeometry(300, 300, 120, 90);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    // Listed by its top-level window: a window manager's frame holds it.
    const xcb_window_t id = client.topLevelOf(xcb_window_t(own.winId()));
    // Another program's window that claims a process of this machine.
    const xcb_window_t other = client.createWindow(QRect(0, 0, 30, 30));
    // Any pid but this one will do; the process needn't exist, as no handle is opened.
    setOwner(other, ::getpid() + 1, host);
    client.map(other);

    bool ownSeen = false, otherSeen = false;
    for (const platform::ForeignWindow &w : windows().topLevelWindows()) {
        if (w.id == id) {
            ownSeen = true;
            EXPECT_TRUE(w.ownProcess);
        } else if (w.id == other) {
            otherSeen = true;
            EXPECT_FALSE(w.ownProcess);
        }
    }
    EXPECT_TRUE(ownSeen);
    EXPECT_TRUE(otherSeen);

    own.hide();
    // Hides the fixture's function of the same name for the rest of this test, and looks for the
    // widget's top-level window alone.
    const auto listed = [&] {
        for (const platform::ForeignWindow &w : windows().topLevelWindows()) {
            if (w.id == id)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(); }, 5000)) << "a hidden window is not listed";
}

TEST_F(ForeignWindowsX11, TheOwnersHandleIsOpenedOnlyWhileItRuns)
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint64 childPid = child.processId();
    const xcb_window_t w = client.createWindow(QRect(0, 0, 30, 30));
    setOwner(w, childPid, host);

    qint64 pid = 0;
    platform::ProcessHandlePtr handle = platform::openWindowProcess(w, &pid);
    EXPECT_EQ(pid, childPid);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->pid(), childPid);
    EXPECT_TRUE(handle->terminate());
    // Waiting also reaps the child. Until then its pid would still exist as a zombie, and the next
    // call couldn't count on finding it gone.
    ASSERT_TRUE(child.waitForFinished(5000));

    // The window still names the process, which is gone: no handle.
    handle = platform::openWindowProcess(w, &pid);
    // The pid and the handle are separate results: the pid is still reported from the property
    // when the process can't be opened.
    EXPECT_EQ(pid, childPid);
    EXPECT_FALSE(handle);
    // A window that names nothing: the X server knows the client that made
    // it (here this test's own second connection).
    const xcb_window_t orphan = client.createWindow(QRect(0, 0, 30, 30));
    handle = platform::openWindowProcess(orphan, &pid);
    EXPECT_EQ(pid, qint64(::getpid()));
    ASSERT_TRUE(handle);
    // A window that is gone has no process.
    client.destroy(orphan);
    EXPECT_FALSE(platform::openWindowProcess(orphan, &pid));
    // The pid is reset on failure, not left at the value the previous call stored.
    EXPECT_EQ(pid, 0);
}
