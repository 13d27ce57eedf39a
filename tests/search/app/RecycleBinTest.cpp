/*
 * Checks moving files to the trash through the confirmation box, with the box answered by a
 * callback. The fixture redirects HOME, captures Qt's messages and installs the confirmation; a
 * test then sets an answer, calls moveToRecycleBin and compares its result with the disk, the
 * trash, the recorded questions or the log. HOME, the message handler and the hooks are
 * process-wide, so TearDown restores or clears them.
 */
#include "SearchAppFixture.h"

#include "platform/base/trash.h"
#include "search/app/RecycleBin.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDirIterator>
#include <QMutex>

namespace {

// Guards g_log, since Qt calls the message handler on whichever thread logs.
QMutex g_logMutex;
QStringList g_log;

void recordMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + text);
}

// The trash of the test's own home.
class RecycleBin : public SearchAppTest
{
protected:
    void SetUp() override
    {
        SearchAppTest::SetUp();
        m_savedHome = qgetenv("HOME");
        // cleanPath folds the "..", so an install folder /t/install gives /t/home, beside it and
        // not inside.
        qputenv("HOME", QFile::encodeName(QDir::cleanPath(m_install.path() + QStringLiteral("/../home"))));
        {
            // The inner block releases the lock before the handler goes in. QMutex is not
            // recursive, so a message logged by this thread while holding it would block in
            // recordMessage.
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        m_previousHandler = qInstallMessageHandler(recordMessage);
        searchapp::installRecycleConfirmation();
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        // Drops the callback from answerWith, which captures this and must not outlive the
        // fixture.
        QDialogEx::setExecAnswer({});
        platform::setTrashConfirmation({});
        qputenv("HOME", m_savedHome);
        SearchAppTest::TearDown();
    }

    static QStringList log()
    {
        QMutexLocker lock(&g_logMutex);
        return g_log;
    }

    // Names of the items in the home trash.
    static QStringList trashedNames()
    {
        // Hidden and System bring in dot files and broken links, so an empty list really means an
        // empty folder.
        return QDir(platform::homeTrashFolder() + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Answers the confirmation with the given button and records its text.
    void answerWith(int result)
    {
        // Any other kind of dialog gets the same answer but leaves no entry, so m_questions counts
        // message boxes only.
        QDialogEx::setExecAnswer([this, result](QDialogEx *dialog) {
            if (auto *box = qobject_cast<MessageDialog *>(dialog))
                m_questions << box->messagePlainText();
            return result;
        });
    }

    QByteArray m_savedHome;
    QtMessageHandler m_previousHandler = nullptr;
    QStringList m_questions;
};

} // namespace

TEST_F(RecycleBin, AMissingPathIsReportedAndTheOthersStillGo)
{
    answerWith(QDialogEx::ResultYes);
    const QString missing = m_tree + QStringLiteral("/gone.txt");
    const QString file = m_tree + QStringLiteral("/bar.txt");
    const QString folder = m_tree + QStringLiteral("/docs");

    // The missing path comes first, so the call also has to carry on after a failure.
    EXPECT_TRUE(searchapp::moveToRecycleBin({missing, file, folder}));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("bar.txt")));
    EXPECT_TRUE(trashedNames().contains(QStringLiteral("docs")));
    // One question for the two items that could be queued.
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains(QStringLiteral("2"))) << m_questions.first().toStdString();

    const QStringList messages = log();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString &m) {
        return m.startsWith(QStringLiteral("norvo.searchapp: 无法创建Shell项: ")) && m.contains(missing);
    })) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecycleBin, DecliningTheQuestionTouchesNothing)
{
    answerWith(QDialogEx::ResultNo);
    const QString file = m_tree + QStringLiteral("/bar.txt");
    EXPECT_FALSE(searchapp::moveToRecycleBin({file}));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(trashedNames().isEmpty());
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains(QStringLiteral("“bar.txt”"))) << m_questions.first().toStdString();

    // Closing the box by the window system is no "yes" either.
    answerWith(QDialogEx::ResultClosed);
    // The same file can be offered again because the first refusal left it in place.
    EXPECT_FALSE(searchapp::moveToRecycleBin({file}));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(RecycleBin, NothingToQueueAsksNothingAndReportsFailure)
{
    answerWith(QDialogEx::ResultYes);
    const QString previous = QDir::currentPath();
    // Puts the real bar.txt into the current folder: if the relative name were resolved there, a
    // file would be found and the checks below would fail.
    ASSERT_TRUE(QDir::setCurrent(m_tree));
    EXPECT_FALSE(searchapp::moveToRecycleBin({}));
    EXPECT_FALSE(
        searchapp::moveToRecycleBin({m_tree + QStringLiteral("/none"), QString(), QStringLiteral("bar.txt")}));
    QDir::setCurrent(previous);
    EXPECT_TRUE(m_questions.isEmpty());
    // A relative name is never taken against the current folder.
    EXPECT_TRUE(QFileInfo::exists(m_tree + QStringLiteral("/bar.txt")));
}
