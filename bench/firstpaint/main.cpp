// From exec to the cards painted on screen, timed as a user sees it.
//
// The bench starts a private Xvfb (1920x1080), openbox and, when installed,
// `pcmanfm --desktop`, in a throw-away home whose desktop folder holds the
// given number of items. It then starts norvo as a login start does after
// its silent relaunch ("SELF_RESTART_SLIENT": cards, no main window) and
// grabs the screen in a loop until it has not changed for 1.5 s. Figures per
// start, from exec:
//   first change  the first frame that differs from the desktop before it;
//   painted       the first frame that matches the settled screen in at
//                 least 99.5 % of its pixels (the cards with their rows);
//   settled       the last change.
// The first start of a home makes its partitions and is reported apart; the
// median is over the starts after it. The desktop program's own start
// (exec to its icons settled) is timed the same way for comparison.
//
// Usage: bench_firstpaint [--items N] [--runs R] [--norvo <program>] [--wrap "<command>"]
//                         [--shot <file.png>]
//   defaults: 1000 items, 5 runs, the norvo beside this program; --wrap puts
//   a command before norvo's (a profiler: "perf record -g -o perf.data --");
//   --shot writes the settled screen of the last start at full size, to
//   compare what two builds finally show.

#include "bench/common/DesktopItems.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kStableMs = 1500;
constexpr int kTimeoutMs = 30000;
// Frames are kept at a quarter of the screen's size in each direction.
constexpr int kStep = 4;

struct Frame
{
    qint64 ms = 0;
    std::vector<uint32_t> pixels;
};

class Screen
{
public:
    explicit Screen(const QByteArray &display)
    {
        m_conn = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        const xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_root = s->root;
        m_width = s->width_in_pixels;
        m_height = s->height_in_pixels;
    }
    ~Screen()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool isValid() const { return m_conn && !xcb_connection_has_error(m_conn) && m_width > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The whole screen, sampled every `step` pixels. Strips keep each reply
    // below the server's request size.
    std::vector<uint32_t> grab(int step = kStep) const
    {
        std::vector<uint32_t> out;
        out.reserve(size_t(m_width / step + 1) * size_t(m_height / step + 1));
        const int strip = 64;
        for (int y0 = 0; y0 < m_height; y0 += strip) {
            const int h = std::min(strip, m_height - y0);
            xcb_get_image_reply_t *r =
                xcb_get_image_reply(m_conn,
                                    xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, int16_t(y0),
                                                  uint16_t(m_width), uint16_t(h), ~0u),
                                    nullptr);
            if (!r)
                return {};
            const auto *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(r));
            for (int y = (step - y0 % step) % step; y < h; y += step) {
                for (int x = 0; x < m_width; x += step)
                    out.push_back(data[size_t(y) * size_t(m_width) + size_t(x)] & 0xffffffu);
            }
            free(r);
        }
        return out;
    }

private:
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
};

struct Timing
{
    qint64 firstChange = -1;
    qint64 painted = -1;
    qint64 settled = -1;
};

double share(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i];
    return double(same) / double(a.size());
}

// Starts `program` and grabs the screen until it settles.
Timing timeStart(const Screen &screen, QProcess &process, const QString &program, const QStringList &args)
{
    const std::vector<uint32_t> before = screen.grab();
    std::vector<Frame> frames;
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    qint64 lastChange = -1;
    std::vector<uint32_t> last = before;
    while (clock.elapsed() < kTimeoutMs) {
        Frame f;
        f.pixels = screen.grab();
        f.ms = clock.elapsed();
        if (f.pixels != last) {
            lastChange = f.ms;
            last = f.pixels;
            frames.push_back(std::move(f));
        } else if (lastChange >= 0 && f.ms - lastChange > kStableMs) {
            break;
        }
    }
    Timing t;
    if (frames.empty())
        return t;
    t.firstChange = frames.front().ms;
    t.settled = frames.back().ms;
    for (const Frame &f : frames) {
        if (share(f.pixels, frames.back().pixels) >= 0.995) {
            t.painted = f.ms;
            break;
        }
    }
    return t;
}

bool waitForFile(const QString &path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < ms)
        QThread::msleep(10);
    return QFile::exists(path);
}

qint64 median(std::vector<qint64> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int items = 1000;
    int runs = 5;
    QString norvo = QCoreApplication::applicationDirPath() + QStringLiteral("/norvo");
    QStringList wrap;
    QString shot;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--items"))
            items = a[++i].toInt();
        else if (a[i] == QLatin1String("--runs"))
            runs = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--norvo"))
            norvo = a[++i];
        else if (a[i] == QLatin1String("--wrap"))
            wrap = QProcess::splitCommand(a[++i]);
        else if (a[i] == QLatin1String("--shot"))
            shot = a[++i];
    }
    if (!QFile::exists(norvo)) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(norvo));
        return 1;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString h = home.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), h);
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(QString::fromLatin1(var), h + QLatin1Char('/') + QString::fromLatin1(var).toLower());
    const QString runtime = h + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("NORVO_INSTALL_DIR"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + runtime + "/no-bus");
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    benchdata::makeDesktopItems(h + QStringLiteral("/Desktop"), items, false);

    // No server answers: the online parts fail at once and stay quiet.
    const QString config = h + QStringLiteral("/xdg_config_home/norvo");
    QDir().mkpath(config);
    QFile ini(config + QStringLiteral("/settings.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[Generals]\nFirstClientLaunch=false\nAutoInitSearchIndex=false\n[Desktop]\nEnable=true\n"
              "[Server]\nApiHost=https://127.0.0.1:9\n");
    ini.close();

    int display = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))
           || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    env.insert(QStringLiteral("DISPLAY"), name);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!waitForFile(QStringLiteral("/tmp/.X11-unix/X%1").arg(display), 10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Screen screen(name.toLatin1());
    if (!screen.isValid())
        return 1;

    QFile rc(h + QStringLiteral("/openbox.xml"));
    rc.open(QIODevice::WriteOnly);
    rc.write("<?xml version=\"1.0\"?><openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/><mouse/>"
             "<desktops><number>1</number></desktops></openbox_config>");
    rc.close();
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--config-file"), rc.fileName()});
    QThread::msleep(1000);

    QProcess desktop;
    desktop.setProcessEnvironment(env);
    const QString pcmanfm = QStandardPaths::findExecutable(QStringLiteral("pcmanfm"));
    std::printf("%d desktop items, %d runs, under openbox%s\n", items, runs,
                pcmanfm.isEmpty() ? " with no desktop program" : " with pcmanfm --desktop");
    if (!pcmanfm.isEmpty()) {
        std::vector<qint64> own;
        for (int run = 0; run < std::max(1, runs / 2 + 1); ++run) {
            const Timing t = timeStart(screen, desktop, pcmanfm, {QStringLiteral("--desktop")});
            own.push_back(t.settled);
            std::printf("  pcmanfm --desktop: first change %lld ms, settled %lld ms\n", t.firstChange, t.settled);
            if (run + 1 < std::max(1, runs / 2 + 1))
                stop(desktop);
            QThread::msleep(300);
        }
        std::printf("pcmanfm --desktop, median settled: %lld ms\n", median(own));
    }

    std::vector<qint64> painted, settled, first;
    for (int run = 0; run <= runs; ++run) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = wrap.mid(1);
        args << norvo << QStringLiteral("SELF_RESTART_SLIENT");
        const Timing t = wrap.isEmpty()
                             ? timeStart(screen, program, norvo, {QStringLiteral("SELF_RESTART_SLIENT")})
                             : timeStart(screen, program, wrap.first(), args);
        std::printf("  norvo%s: first change %lld ms, painted %lld ms, settled %lld ms\n",
                    run == 0 ? " (first start of the home)" : "", t.firstChange, t.painted, t.settled);
        if (run > 0) {
            first.push_back(t.firstChange);
            painted.push_back(t.painted);
            settled.push_back(t.settled);
        }
        if (run == runs && !shot.isEmpty()) {
            const std::vector<uint32_t> full = screen.grab(1);
            QImage image(screen.width(), screen.height(), QImage::Format_RGB32);
            for (int y = 0; y < screen.height(); ++y)
                std::copy_n(full.data() + size_t(y) * size_t(screen.width()), screen.width(),
                            reinterpret_cast<uint32_t *>(image.scanLine(y)));
            if (!image.save(shot))
                std::fprintf(stderr, "could not write %s\n", qPrintable(shot));
        }
        stop(program);
        QThread::msleep(500);
    }
    std::printf("norvo, medians of %d starts: first change %lld ms, painted %lld ms, settled %lld ms\n", runs,
                median(first), median(painted), median(settled));
    stop(desktop);
    stop(wm);
    stop(xvfb);
    return 0;
}
