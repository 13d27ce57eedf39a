// The real program in subprocesses: a later start hands its keyword to the
// running instance and leaves; a silent start builds the index without a
// window. Every process gets its own install, runtime and home folders (so
// the channel never meets an instance the user runs) and a small folder tree
// as its only catalogued volume.
#include "core/QtLocalPeer.h"
#include "search/app/SearchProgram.h"
#include "tests/support/ProgramSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class SearchProcesses : public testsupport::ProgramProcesses
{
protected:
    SearchProcesses()
        : ProgramProcesses(QStringLiteral("norvoSearch"))
    {}

    void SetUp() override
    {
        ProgramProcesses::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("tree/docs"));
        for (const char *file : {"tree/docs/foo-report.txt", "tree/docs/food.pdf", "tree/bar.txt"}) {
            SCOPED_TRACE(file);
            QFile f(root.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        m_env.insert(QStringLiteral("NORVO_SEARCH_ROOTS"), root.filePath(QStringLiteral("tree")));
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("norvo.searchapp.debug=true"));
        m_socket = root.filePath(QStringLiteral("run/"))
                   + QtLocalPeer::pipeName(QString::fromLatin1(searchapp::applicationId()));
        m_data = root.filePath(QStringLiteral("install/data"));
    }

    // Collects what `p` wrote to its error stream until `text` appears.
    bool waitForOutput(QProcess *p, const QString &text, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_output[p] += QString::fromUtf8(p->readAllStandardError());
            if (m_output[p].contains(text))
                return true;
            p->waitForReadyRead(100);
        }
        return false;
    }

    QString output(QProcess *p)
    {
        m_output[p] += QString::fromUtf8(p->readAllStandardError());
        return m_output[p];
    }

    QStringList indexFiles() const
    {
        return QDir(m_data).entryList({QStringLiteral("searchIndex*.db")}, QDir::Files);
    }

    QString m_socket;
    QString m_data;
    QHash<QProcess *, QString> m_output;
};

} // namespace

TEST_F(SearchProcesses, ASecondStartWithAKeywordRaisesTheRunningWindowAndSearches)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitForOutput(first, QStringLiteral("window shown"))) << output(first).toStdString();
    ASSERT_TRUE(QFileInfo::exists(m_socket));

    QProcess *second = start({QStringLiteral("-k"), QStringLiteral("foo")});
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(output(second).contains(QStringLiteral("window shown")));

    ASSERT_TRUE(waitForOutput(first, QStringLiteral("search finished: \"foo\" 2 matches")))
        << output(first).toStdString();
    EXPECT_TRUE(output(first).contains(QStringLiteral("another start asks to search \"foo\"")));

    // A keyword of a first start is searched once the window is up.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000));
    QProcess *third = start({QStringLiteral("--query=report")});
    ASSERT_TRUE(waitForOutput(third, QStringLiteral("search finished: \"report\" 1 matches")))
        << output(third).toStdString();
}

TEST_F(SearchProcesses, ASilentStartStaysHiddenWritesTheIndexAndShowsOnlyWhenAsked)
{
    QProcess *silent = start({QStringLiteral("-silentinit")});
    ASSERT_TRUE(waitForOutput(silent, QStringLiteral("index ready"))) << output(silent).toStdString();
    QElapsedTimer t;
    t.start();
    while (indexFiles().isEmpty() && t.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_EQ(indexFiles().size(), 1);
    EXPECT_GT(QFileInfo(m_data + QLatin1Char('/') + indexFiles().first()).size(), 0);
    EXPECT_FALSE(output(silent).contains(QStringLiteral("window shown")));

    // Another silent start sends nothing; the hidden instance stays hidden.
    QProcess *again = start({QStringLiteral("-silentinit"), QStringLiteral("foo")});
    ASSERT_TRUE(again->waitForFinished(15000));
    EXPECT_EQ(again->exitCode(), 0);
    QThread::msleep(200);
    EXPECT_FALSE(output(silent).contains(QStringLiteral("window shown")));

    // A plain start brings it up.
    QProcess *plain = start({});
    ASSERT_TRUE(plain->waitForFinished(15000));
    EXPECT_EQ(plain->exitCode(), 0);
    ASSERT_TRUE(waitForOutput(silent, QStringLiteral("window shown"))) << output(silent).toStdString();
}

// Under a Wayland session without XWayland the search program says why it
// cannot start and ends with 1, before it writes anything.
TEST_F(SearchProcesses, AWaylandSessionWithoutXWaylandEndsWithOne)
{
    m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-norvo-test"));
    m_env.remove(QStringLiteral("DISPLAY"));
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess *p = start({QStringLiteral("-silentinit")});
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("诺沃搜索需要 X11 显示"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_env.value(QStringLiteral("NORVO_INSTALL_DIR")) + QStringLiteral("/data")));
}
