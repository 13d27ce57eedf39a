// The quick-search view of the search program over a synthetic catalogue
// (the one of bench_catalog, 1,000,000 entries by default), in a shown
// window, warm: the time from a keystroke that completes a query in the box
// to the end of the first paint of the result rows in the list. The
// debounce of 280 ms is part of it; the goal is the debounce plus 20 ms.
// Between two queries the box is cleared and the engine's idle upkeep of
// the name index, which a cleared box schedules, is let run first (--settle).
//
//   bench_quick_search [--entries N] [--runs R] [--settle MS] [--query TEXT]...
//
// Output ends with "figure <name> <value> <unit>" lines.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/SyntheticEntries.h"
#include "search/app/QSettingManager.h"
#include "search/app/QTableViewKxEx.h"
#include "search/app/QViewQuickSearch.h"
#include "search/engine/IndexVolumes.h"
#include "search/engine/SearchWorker.h"
#include "widgets/QLineEditKx.h"
#include "widgets/WidgetOptions.h"

namespace {

// One volume whose reading fills the synthetic catalogue.
class SyntheticVolumes : public seek::IndexVolumes
{
public:
    explicit SyntheticVolumes(std::uint32_t entries)
        : m_entries(entries)
    {}

    std::vector<seek::VolumeRoot> listRoots(const std::vector<seek::VolumeState> &) override
    {
        return {{'C', "/"}};
    }
    bool indexRoot(seek::Database &catalogue, const seek::VolumeRoot &, const Cancel &, const Progress &) override
    {
        benchdata::fillSyntheticCatalogue(catalogue, m_entries);
        return true;
    }
    bool applyChanges(seek::Database &, const seek::VolumeRoot &, seek::VolumeState *, bool *changed,
                      bool *rebuildRequired) override
    {
        *changed = false;
        *rebuildRequired = false;
        return true;
    }
    std::unique_ptr<seek::VolumeMonitorHandle> startMonitor(seek::Database &, const seek::VolumeRoot &,
                                                            const QString &, std::uint32_t, std::uint32_t, bool,
                                                            PollCallback) override
    {
        return nullptr;
    }
    std::unique_ptr<seek::TreeChangeNotification> watchTree(const seek::VolumeRoot &) override { return nullptr; }

private:
    std::uint32_t m_entries;
};

void figure(const std::string &name, double value, const char *unit)
{
    std::printf("figure %s %.2f %s\n", name.c_str(), value, unit);
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t k = size_t(std::max(0.0, double(v.size()) * p - 1e-9));
    return v[std::min(k, v.size() - 1)];
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // The view's own timing line: worker, received and total times of a search.
    if ((type != QtDebugMsg && type != QtInfoMsg) || message.startsWith(QLatin1String("[search] UI ready")))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

template<typename Pred>
bool spin(Pred done, int limitMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Notes when a paint of the result rows ends: the first screen is then on
// the window.
class PaintClockApp : public QApplication
{
public:
    using QApplication::QApplication;

    QWidget *rowsViewport = nullptr;
    const QAbstractItemModel *rows = nullptr;
    QElapsedTimer *clock = nullptr;
    double paintedAtMs = -1;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool rowsPaint =
            event->type() == QEvent::Paint && receiver == rowsViewport && rows && rows->rowCount() > 0;
        const bool result = QApplication::notify(receiver, event);
        if (rowsPaint && clock && paintedAtMs < 0)
            paintedAtMs = double(clock->nsecsElapsed()) / 1e6;
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir install;
    qputenv("NORVO_INSTALL_DIR", QFile::encodeName(install.path()));
    PaintClockApp app(argc, argv);
    qInstallMessageHandler(quietMessages);
    setWidgetOptions(searchProgramWidgetOptions());
    std::uint32_t entries = 1000000;
    int runs = 7;
    int settleMs = 1000;
    std::vector<std::string> queries;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--entries"))
            entries = std::uint32_t(std::stoul(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--settle"))
            settleMs = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--query"))
            queries.emplace_back(argv[i + 1]);
    }
    if (queries.empty())
        queries = {"report", "img", "notes.md", "合同", "a"};

    searchapp::QViewQuickSearch::setVolumesFactory(
        [entries] { return std::make_unique<SyntheticVolumes>(entries); });
    searchapp::QViewQuickSearch view;
    view.resize(640, 720);
    view.show();
    QElapsedTimer build;
    build.start();
    view.beginSilentIndex();
    if (!spin([&] { return view.isIndexReady() && !view.isBusy(); })) {
        std::fprintf(stderr, "bench_quick_search: the index was not ready\n");
        return 1;
    }
    std::printf("index of %u entries ready in %lld ms\n", entries, static_cast<long long>(build.elapsed()));
    QTableViewKx *local = view.flatList()->localTable();
    // The worker's own time of each search, as it reports it.
    std::atomic<qint64> workerMs{0};
    QObject::connect(
        view.searchWorker(), &SearchWorker::searchFinished, view.searchWorker(),
        [&workerMs](SearchResultDataPtr, qlonglong elapsedMs, qulonglong) { workerMs = elapsedMs; },
        Qt::DirectConnection);
    QLineEditKx *box = view.queryEdit();

    std::vector<double> all;
    for (const std::string &query : queries) {
        const QString text = QString::fromStdString(query);
        std::vector<double> times;
        std::vector<double> workerTimes;
        for (int run = 0; run < runs + 1; ++run) {
            box->clear();
            spin([&] { return !view.isBusy() && view.resultModel()->rowCount() == 0; });
            // The engine's idle upkeep after a cleared box (500 ms later) is over before the next query.
            QElapsedTimer settle;
            settle.start();
            spin([&] { return settle.elapsed() > settleMs; });
            box->setText(text.left(text.size() - 1));
            // The last keystroke, as the keyboard delivers it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.right(1));
            QElapsedTimer clock;
            app.rowsViewport = local->viewport();
            app.rows = view.resultModel();
            app.clock = &clock;
            app.paintedAtMs = -1;
            clock.start();
            QCoreApplication::sendEvent(box, &press);
            const bool shown = spin([&] { return app.paintedAtMs >= 0 || view.flatList()->noResults(); }, 30000);
            const double ms = app.paintedAtMs >= 0 ? app.paintedAtMs : double(clock.nsecsElapsed()) / 1e6;
            app.clock = nullptr;
            if (!shown) {
                std::fprintf(stderr, "bench_quick_search: no answer for %s\n", query.c_str());
                return 1;
            }
            if (run == 0)
                std::printf("%-10s %d rows\n", query.c_str(), view.resultModel()->rowCount());
            else {
                times.push_back(ms); // the first run warms the caches
                workerTimes.push_back(double(workerMs.load()));
            }
        }
        std::printf(
            "%-10s keystroke to first screen: median %.1f ms, worst %.1f ms (search worker median %.1f ms)\n",
            query.c_str(), percentile(times, 0.5), percentile(times, 1.0), percentile(workerTimes, 0.5));
        figure("keystroke_to_first_screen_" + query + "_median", percentile(times, 0.5), "ms");
        all.insert(all.end(), times.begin(), times.end());
    }
    figure("keystroke_to_first_screen_median", percentile(all, 0.5), "ms");
    figure("keystroke_to_first_screen_p90", percentile(all, 0.9), "ms");
    figure("keystroke_to_first_screen_worst", percentile(all, 1.0), "ms");
    figure("after_debounce_worst", percentile(all, 1.0) - 280.0, "ms");
    view.shutdown();
    return 0;
}
