// The downloader against the local test server: progress, cancellation, a
// stalled transfer, digest checks, and what is left on disk after each.
#include "core/Network/HttpDownloader.h"
#include "core/AtomicFile.h"
#include "core/Crypto.h"
#include "platform/base/atomicfile.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/ServerScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// This comes to 3145851 bytes: large enough that a body does not arrive in one block, so a cancel
// or an abort can strike in mid-transfer. The odd 123 bytes make the last block a partial one.
const int kFileSize = 3 * 1024 * 1024 + 123;

std::string fileContent()
{
    std::string s(size_t(kFileSize), '\0');
    // The first term repeats every 256 bytes, so alone it would make every KiB alike; i / 1024
    // shifts each KiB by one. Byte 0 is 0 and byte 1024 is (7168 + 1) & 0xff = 1, so a KiB that is
    // lost or swapped with its neighbour changes the content and its digest.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char((i * 7 + i / 1024) & 0xff);
    return s;
}

// Gets its calls on the thread that runs download(). It holds back both its answer and the cancel
// until dlNow is above 0, because progress is also reported while connecting and an abort there
// would not test a half-received body.
struct RecordingSink : IDlProgress
{
    int calls = 0;
    double lastTotal = 0;
    double lastNow = 0;
    int answer = 0;                            // returned once data has arrived
    // Points at the downloader's own cancelled flag, so the downloader has to exist before this is
    // set. Null means that the transfer is not cancelled.
    std::atomic<bool> *cancelOnData = nullptr; // set once data has arrived

    int onDownloadProgress(double dlTotal, double dlNow, double, double) override
    {
        ++calls;
        lastTotal = dlTotal;
        lastNow = dlNow;
        if (dlNow > 0 && cancelOnData)
            cancelOnData->store(true);
        // Any value other than 0 tells libcurl to abort the transfer.
        return dlNow > 0 ? answer : 0;
    }
};

class HttpDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Filled before the server starts, because the handlers run on server threads and read it
        // through this without a lock. Nothing changes it afterwards.
        content = fileContent();
        auto &s = server.server();
        s.Get("/file.bin", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(content, "application/octet-stream");
        });
        s.Get("/small.bin", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(8192, 's'), "application/octet-stream");
        });
        s.Get("/moved.bin",
              [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/file.bin", 302); });
        // The port is asked for when the request comes in, since it is not settled while the
        // routes are being registered. The target is plain http, a scheme the downloader must
        // refuse to follow.
        s.Get("/plain.bin", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/file.bin", 302);
        });
        s.Get("/missing.bin", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
        });
        // A few bytes, then one byte every 250 ms: far below 30 bytes per second.
        s.Get("/stall.bin", [](const httplib::Request &, httplib::Response &res) {
            // A chunked answer carries no Content-Length, so the client cannot tell early that
            // bytes are missing.
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink &sink) {
                if (!sink.write("0123456789", 10))
                    return false;
                // About 4 bytes per second for at most 80 x 250 ms = 20 seconds. After that the
                // answer would end normally, so a test that expects an abort needs a low-speed
                // time well below 20 seconds.
                for (int i = 0; i < 80; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    if (!sink.is_writable() || !sink.write("x", 1))
                        return false;
                }
                sink.done();
                return true;
            });
        });
        // A few bytes, then silence until the test lets go.
        s.Get("/silent.bin", [this](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                if (!sink.write("0123456789", 10))
                    return false;
                // The handler occupies a server thread until release is set; TearDown does that,
                // so that the server can shut down afterwards.
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return false;
            });
        });
        ASSERT_TRUE(server.start());
        scope.pointAt(server);
        target = scope.dir.scratchPath() + QStringLiteral("/dl/target.bin");
        // HttpDownloader does not create the folder of its target; only downloadFile() does.
        QDir().mkpath(QFileInfo(target).absolutePath());
    }

    QByteArray url(const char *path) const { return (server.baseUrl() + QString::fromLatin1(path)).toUtf8(); }

    // Leaves an earlier copy at the target, as a previous download would.
    void writeOldCopy()
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old copy");
    }

    // A missing file gives a marker text, so that it cannot be mistaken for an empty one.
    QByteArray targetContent() const
    {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Nothing but the target (if any) is left in its folder.
    QStringList leftovers() const
    {
        // Hidden files are listed too, so a temporary file with a leading dot counts as a
        // leftover.
        QStringList names = QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QFileInfo(target).fileName());
        return names;
    }

    // Runs before the members are destroyed, so a handler still waiting in /silent.bin gets to
    // leave its loop while the server exists.
    void TearDown() override { release = true; }

    std::string content;
    // Declared before server and therefore destroyed after it: handlers read both this and content
    // for as long as the server lives.
    std::atomic<bool> release{false};
    testsupport::TestHttpsServer server;
    ServerScope scope;
    QString target;
};

} // namespace

TEST_F(HttpDownloaderTest, DownloadsWithProgressAndChecksTheDigest)
{
    RecordingSink sink;
    HttpDownloader dl(&sink);
    // The address answers with a 302 to /file.bin, so the size, progress and digest checks below
    // all concern the body behind the redirect.
    dl.setTarget(url("/moved.bin"), target);
    ASSERT_TRUE(dl.download());
    EXPECT_EQ(dl.lastResult, CURLE_OK);
    EXPECT_EQ(targetContent(), QByteArray::fromStdString(content));
    EXPECT_GT(sink.calls, 0);
    EXPECT_EQ(sink.lastNow, double(kFileSize));
    EXPECT_EQ(sink.lastTotal, double(kFileSize));
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(','));

    const QString md5 = QString::fromLatin1(md5Hex(QByteArray::fromStdString(content)));
    // The digest is compared without regard to letter case, and an empty expected digest counts as
    // a mismatch, not as "nothing to check".
    EXPECT_TRUE(dl.verifyMd5(md5));
    EXPECT_TRUE(dl.verifyMd5(md5.toUpper()));
    EXPECT_FALSE(dl.verifyMd5(QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_FALSE(dl.verifyMd5(QString()));

    // One-shot download into a folder that does not exist yet.
    const QString deep = scope.dir.scratchPath() + QStringLiteral("/new/sub/file.bin");
    // Unlike HttpDownloader::download(), this call makes the missing folders new/sub itself.
    ASSERT_TRUE(downloadFile(QString::fromUtf8(url("/file.bin")), deep));
    EXPECT_EQ(fileMd5Hex(deep), md5);
}

TEST_F(HttpDownloaderTest, FailedDownloadsNeverReplaceTheTarget)
{
    const struct
    {
        const char *name;
        const char *path;
        int sinkAnswer;
        bool cancel;
        // The libcurl code alone does not decide success. A 404 is a complete transfer for libcurl
        // and leaves CURLE_OK, yet download() must return false. A cancel shows as a write error,
        // a sink that answers 1 as an abort by callback.
        long result;
    } cases[] = {
        {"cancelled", "/file.bin", 0, true, CURLE_WRITE_ERROR},
        {"sink aborts", "/file.bin", 1, false, CURLE_ABORTED_BY_CALLBACK},
        {"status 404", "/missing.bin", 0, false, CURLE_OK},
        {"redirect to http", "/plain.bin", 0, false, CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const auto &c : cases) {
        // Written afresh for each case, so that damage done by one case cannot hide in the next.
        writeOldCopy();
        RecordingSink sink;
        sink.answer = c.sinkAnswer;
        HttpDownloader dl(&sink);
        if (c.cancel)
            sink.cancelOnData = &dl.cancelled;
        dl.setTarget(url(c.path), target);
        EXPECT_FALSE(dl.download()) << c.name;
        EXPECT_EQ(dl.lastResult, c.result) << c.name;
        EXPECT_EQ(targetContent(), QByteArray("old copy")) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << qPrintable(leftovers().join(','));
        EXPECT_FALSE(dl.verifyMd5(QString::fromLatin1(md5Hex(QByteArray::fromStdString(content))))) << c.name;
    }
    EXPECT_FALSE(downloadFile(QString::fromUtf8(url("/missing.bin")), target));

    // A download that cannot even open its target reports it.
    HttpDownloader dl(nullptr);
    dl.setTarget(url("/file.bin"), scope.dir.scratchPath() + QStringLiteral("/no/such/folder/x.bin"));
    EXPECT_FALSE(dl.download());
}

TEST_F(HttpDownloaderTest, StalledTransferIsAborted)
{
    QFile::remove(target);
    HttpDownloader dl(nullptr);
    EXPECT_EQ(dl.lowSpeedLimit, 30);
    EXPECT_EQ(dl.lowSpeedTime, 180);
    // /stall.bin sends about 4 bytes per second, under the limit of 30, so the abort is due after
    // some 2 seconds, long before that handler finishes by itself.
    dl.lowSpeedTime = 2; // seconds, so that the test does not wait three minutes
    dl.setTarget(url("/stall.bin"), target);
    EXPECT_FALSE(dl.download());
    EXPECT_EQ(dl.lastResult, CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(HttpDownloaderTest, CancelFromAnotherThreadEndsASilentTransfer)
{
    writeOldCopy();
    // The callback runs on the worker thread while the test waits on its own, so gotData is read
    // and written under the mutex.
    struct Sink : IDlProgress
    {
        std::mutex mutex;
        std::condition_variable arrived;
        bool gotData = false;
        int onDownloadProgress(double, double dlNow, double, double) override
        {
            if (dlNow > 0) {
                std::lock_guard<std::mutex> lock(mutex);
                gotData = true;
                arrived.notify_all();
            }
            return 0;
        }
    } sink;
    HttpDownloader dl(&sink);
    dl.setTarget(url("/silent.bin"), target);
    // Starts as true, so the check for false below proves that the worker stored a result.
    bool result = true;
    std::thread worker([&] { result = dl.download(); });
    bool gotData = false;
    {
        std::unique_lock<std::mutex> lock(sink.mutex);
        // The predicate covers data that arrived before the wait began, when the notification
        // would already be lost. The result is only stored here and checked after join(): leaving
        // the test with a joinable thread would end the whole program.
        gotData = sink.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return sink.gotData; });
    }
    // No further block arrives: the cancel must not wait for one.
    dl.cancelled = true;
    // Returns only if the downloader notices the flag without new data, because the handler stays
    // silent until TearDown. The join also makes result and lastResult readable here without a
    // lock.
    worker.join();
    EXPECT_TRUE(gotData);
    EXPECT_FALSE(result);
    EXPECT_EQ(dl.lastResult, CURLE_WRITE_ERROR);
    EXPECT_EQ(targetContent(), QByteArray("old copy"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(HttpDownloaderTest, ADiskTooFullForTheDownloadKeepsTheOldTarget)
{
    // Differs in length and in letter from the 8192 bytes of 's' that /small.bin sends, so even a
    // partly replaced target is noticed.
    const QByteArray good(40000, 'g');
    auto expectRefused = [&](const QString &path, const char *why) {
        const QString folder = QFileInfo(path).absolutePath();
        HttpDownloader dl(nullptr);
        dl.setTarget(url("/small.bin"), path);
        EXPECT_FALSE(dl.download()) << why;
        EXPECT_EQ(dl.lastResult, CURLE_WRITE_ERROR) << why;
        QFile f(path);
        // A failed ASSERT leaves only this lambda, so the caller still goes on to switch the write
        // fault off.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << why;
        // Compared inside EXPECT_TRUE, so that a failure does not print 40000 bytes.
        EXPECT_TRUE(f.readAll() == good) << why << ": the old target was replaced";
        QStringList others = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        others.removeAll(QFileInfo(path).fileName());
        others.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(others, QStringList()) << why;
    };

    // A write refused part-way, and bytes that never reached the file.
    for (const platform::WriteFault fault : {platform::WriteFault::DiskFull, platform::WriteFault::LostWrite}) {
        // The old target has to be written before the fault is set, or the fault would strike this
        // write instead of the download.
        ASSERT_TRUE(writeFileAtomically(target, good));
        platform::setWriteFaultForTesting(fault, 4096);
        expectRefused(target, fault == platform::WriteFault::DiskFull ? "disk full" : "lost write");
        // The fault outlasts the downloader and would also hit later writes, such as the next
        // round's old target, so each round clears it.
        platform::setWriteFaultForTesting(platform::WriteFault::None);
    }

    // A real full file system.
    testsupport::ScratchMount disk(64 * 1024);
    // Skips only the part that needs a mount; failures from the fault loop above still count.
    if (!disk.isMounted())
        GTEST_SKIP() << qPrintable(disk.skipReason());
    const QString onDisk = disk.path() + QStringLiteral("/target.bin");
    ASSERT_TRUE(writeFileAtomically(onDisk, good));
    // Without this the download would fit: 65536 - 40000 leaves 25536 bytes, and the body needs
    // 8192.
    ASSERT_TRUE(disk.fill());
    expectRefused(onDisk, "full tmpfs");
}
