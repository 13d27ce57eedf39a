// Figures for the cards over a large desktop folder:
//  - listing the folder as the desktop monitor does (entries and sort),
//    beside `ls -f` of the same folder;
//  - a documents card taking the listing until its view has painted rows;
//  - frame times while the icons load in the background, scrolling;
//  - the start: from the program's start to the built-in cards painted, with
//    the desktop host, the monitor thread and the partition set of a first
//    start (the desktop folder is the XDG desktop folder of a scratch HOME).
//
// Usage: bench_cardlisting [items]            (default 10000; offscreen is fine)
//        bench_cardlisting startup [items]    (default 1000)

#include "cards/QDialogDesktopCard.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardHost.h"
#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "core/QSettingManager.h"
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/IconLoaderPool.h"
#include "desktop/monitor/QDesktopManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Both runs fill a scratch folder, point the environment at it and then drive the card classes
// through a live event loop. A PaintWatch filters the paint events of the views while waitFor
// keeps that loop turning, so a figure ends once the awaited paints have been handled. This clock
// is started in main and read only by the startup run; the listing run uses timers of its own. In
// both, the environment has to be set before the first use of the settings.
QElapsedTimer g_sinceStart;

void makeFolder(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const char *suffixes[] = {".txt", ".pdf", ".docx", ".png", ".mp4", ".zip", ".xlsx", ".md"};
    const char *names[] = {"报告", "Report", "photo", "照片", "notes", "Setup", "会议纪要", "项目计划"};
    // Names step with i and suffixes with i / 8, so 64 items pass before a pair repeats; the
    // number itself keeps each name unique. Item 9 is "Report 9.pdf".
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2%3")
                                 .arg(QString::fromUtf8(names[i % 8]))
                                 .arg(i)
                                 .arg(QString::fromLatin1(suffixes[(i / 8) % 8]));
        const QString path = folder + QLatin1Char('/') + name;
        // One item in fifty is a folder, and it keeps its suffix: item 50 becomes a folder named
        // "photo 50.xlsx". A count of 10000 gives 200 folders and 9800 files.
        if (i % 50 == 0) {
            QDir().mkpath(path);
        } else {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }
}

// Waits until every given view has painted with rows in its model.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QList<DesktopFileView *> &views)
    {
        for (DesktopFileView *v : views) {
            m_pending.append(v);
            // A scroll area paints on its viewport, so the paint events arrive there and not at
            // the view itself.
            v->viewport()->installEventFilter(this);
        }
    }
    bool done() const { return m_pending.isEmpty(); }

protected:
    // Runs just before the viewport handles the paint. done() can thus turn true before the
    // drawing, but waitFor asks again only after processEvents has returned, so the drawing is
    // still inside the measured time.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (int i = 0; i < m_pending.size(); ++i) {
                // A paint of a still empty model does not count; the view stays pending until a
                // later paint finds rows.
                if (m_pending[i]->viewport() == watched && m_pending[i]->fileModel()->rowCount() > 0) {
                    m_pending.removeAt(i);
                    break;
                }
            }
        }
        // The event is only observed and goes on to the view, which still has to draw.
        return false;
    }

private:
    QList<DesktopFileView *> m_pending;
};

// Runs the event loop until the condition holds or ms have passed. A condition that is always
// false makes it a fixed pause during which events are still handled.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so that a condition met by the last round of events counts even when the
    // time is up.
    return condition();
}

// A plain host window that registers itself as the card host on construction and answers with
// neutral values, so it is made before the card.
class BenchHost : public QWidget, public QCardHost
{
public:
    BenchHost() { QCardHost::setInstance(this); }
    QPoint snapCardGeometry(QDialogSkinBase *, const QRect &, int) override { return QPoint(); }
    void hideSnapGuides(QDialogSkinBase *) override {}
    bool isCleanMode() const override { return false; }
    bool isPinnedTop() const override { return false; }
    QPixmap desktopPicture() override { return QPixmap(); }
};

int listingAndPainting(int count)
{
    QTemporaryDir tmp;
    // Set before the settings are first asked for their cache folder; the path lies in tmp, which
    // removes its contents when the function returns.
    qputenv("NORVO_INSTALL_DIR", QFile::encodeName(tmp.filePath(QStringLiteral("install"))));
    const QString folder = tmp.filePath(QStringLiteral("Desktop"));
    makeFolder(folder, count);

    QElapsedTimer t;
    t.start();
    QProcess ls;
    // With the output discarded, no time goes into passing it through a pipe to this process.
    ls.setStandardOutputFile(QProcess::nullDevice());
    ls.start(QStringLiteral("ls"), {QStringLiteral("-f"), folder});
    ls.waitForFinished();
    const double lsMs = t.nsecsElapsed() / 1e6;

    t.restart();
    QList<QFileData> listing;
    appendFolderItems(folder, listing);
    const double listMs = t.nsecsElapsed() / 1e6;
    t.restart();
    sortFileDataList(listing);
    const double sortMs = t.nsecsElapsed() / 1e6;
    std::printf("ls -f: %.1f ms (process included); listing %d entries: %.1f ms, sorting: %.1f ms\n", lsMs,
                listing.size(), listMs, sortMs);

    BenchHost host;
    host.resize(1200, 1000);
    host.show();
    const QString ini = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_docs.ini");
    {
        // The inner scope ends this settings object before the card is made from the same ini
        // path.
        QDeskSettingManger s(ini);
        s.setFilterType(64);
        s.setSize(QSize(600, 900));
        s.setPos(QPoint(10, 10));
        s.setJsonPath(QSettingManager::desktopCacheDir() + QStringLiteral("desktop_docs.json"));
    }
    auto *card = new QDialogDesktopCard(ini, &host);
    card->show();
    // Lets the events of showing the card run out before the clock starts.
    waitFor([] { return false; }, 100);

    // Installed before the listing is handed over, so that the first paint with rows cannot be
    // missed.
    PaintWatch watch({card->listView()});
    t.restart();
    QDesktopManager::instance()->slotDesktopChanged(listing);
    const double applyMs = t.nsecsElapsed() / 1e6;
    waitFor([&watch] { return watch.done(); }, 5000);
    // The timer was not restarted, so this includes applyMs: 20 ms to apply and 130 ms more until
    // the paint give 150. The sum printed below therefore leaves applyMs out.
    const double paintMs = t.nsecsElapsed() / 1e6;
    std::printf("card: rows made in %.1f ms, view painted %.1f ms after the listing arrived "
                "(of which 100 ms is the card's layout delay)\n",
                applyMs, paintMs);
    std::printf("listed and painted: %.1f ms\n", listMs + sortMs + paintMs);

    // Frames while the icons load: repaint and scroll a little each frame.
    DesktopFileView *view = card->listView();
    double worst = 0, total = 0;
    int frames = 0;
    QElapsedTimer loading;
    loading.start();
    // True once each visible row has its icon in the cache, and also when no row is visible.
    const auto visibleLoaded = [view] {
        for (DesktopFileRow *r : view->visibleRows()) {
            if (!view->iconCache().contains(r->serial()))
                return false;
        }
        return true;
    };
    // Stays -1 when the first screen was not complete within the frames checked.
    double firstScreenMs = -1;
    while (loading.elapsed() < 4000) {
        // Scrolls at frames 10, 30, 50 and so on, before the frame timer starts, so the call
        // itself is not part of the frame time.
        if (frames % 20 == 10)
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 300);
        QElapsedTimer frame;
        frame.start();
        // repaint() draws at once, where update() would only queue the paint and leave nothing to
        // time.
        view->viewport()->repaint();
        const double ms = frame.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        total += ms;
        ++frames;
        // Only frames 1 to 9 are checked, because the scroll after the tenth brings other rows
        // into view.
        if (firstScreenMs < 0 && frames < 10 && visibleLoaded())
            firstScreenMs = loading.nsecsElapsed() / 1e6;
        // The pause between frames lets queued events run; it counts towards loading but not
        // towards the frame time.
        waitFor([] { return false; }, 16);
    }
    std::printf("while icons load (%d frames, scrolling every 20): frame %.2f ms on average, %.2f ms at worst; "
                "first screen of icons after %.0f ms\n",
                frames, total / frames, worst, firstScreenMs);
    delete card;
    QSettingManager::resetInstanceForTests();
    return 0;
}

int startup(int count)
{
    QTemporaryDir tmp;
    const QString home = tmp.filePath(QStringLiteral("home"));
    const QString folder = home + QStringLiteral("/Desktop");
    makeFolder(folder, count);
    QDir().mkpath(tmp.filePath(QStringLiteral("config")));
    QFile dirs(tmp.filePath(QStringLiteral("config/user-dirs.dirs")));
    dirs.open(QIODevice::WriteOnly);
    // Qt looks up the desktop folder in user-dirs.dirs under XDG_CONFIG_HOME, so this line leads
    // it to the scratch folder.
    dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(folder) + "\"\n");
    // Closing writes out the buffered line before anything reads the file.
    dirs.close();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));
    qputenv("NORVO_INSTALL_DIR", QFile::encodeName(tmp.filePath(QStringLiteral("install"))));
    QSettingManager::instance()->setDesktopManagerEnabled(true);

    // Includes making the folder's items. With 600 ms here and 900 ms at the paint, 300 ms belong
    // to the monitor, the host and the cards.
    const double before = g_sinceStart.nsecsElapsed() / 1e6;
    QDesktopManager::instance()->startMonitor();
    auto *host = new QDialogDesktopManager;
    host->attachToDesktop();
    QList<DesktopFileView *> views;
    for (QDialogSkinBase *c : host->cards()) {
        // Cards of other classes give null and are passed over, as is card type 16; exactly two
        // views must remain for the run to go on.
        if (auto *card = qobject_cast<QDialogDesktopCard *>(c)) {
            if (card->cardType() != 16)
                views << card->listView();
        }
    }
    if (views.size() != 2) {
        std::printf("the host did not attach (needs an X display): %d cards\n", int(views.size()));
        return 1;
    }
    PaintWatch watch(views);
    // Ends with the slower of the two views, or after ten seconds.
    waitFor([&watch] { return watch.done(); }, 10000);
    const double painted = g_sinceStart.nsecsElapsed() / 1e6;
    std::printf("start with %d desktop items: built-in cards painted %.0f ms after main() "
                "(%.0f ms of it before the host was made)\n",
                count, painted, before);
    host->closeManager();
    QDesktopManager::instance()->shutdown();
    // The worker threads are waited for before the host is deleted.
    host->waitWorkerThreads();
    delete host;
    // The settings are written before their folder goes with the scratch HOME.
    QSettingManager::resetInstanceForTests();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Started ahead of QApplication, so that its construction counts as part of the start.
    g_sinceStart.start();
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "startup") == 0)
        return startup(argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000);
    // Text that is no number reads as 0 and is raised to 10, like any smaller count.
    return listingAndPainting(argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000);
}
