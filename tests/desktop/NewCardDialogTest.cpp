// The new-partition dialog: reading what the user types, the name that
// follows the folder, the type summary, loading and saving a partition's
// rules, the debounced preview and which closes count as "create".
#include "desktop/NewCardRules.h"
#include "desktop/QDialogNewCard.h"

#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "core/QSettingManager.h"
#include "desktop/monitor/QTaskScanPartitionPreview.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Repeats are found only after trimming, lower-casing and dotting: "PDF" and " .pdf " both become
// ".pdf" and the first one stays, so the order typed is kept. Empty pieces are dropped. A dot is
// added in front only when it is missing, and inner dots stay, as in ".tar.gz".
TEST(NewCardRules, ExtensionListsAreTrimmedLowerCasedDottedAndUnique)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"PDF; .pdf ;docx;;", {".pdf", ".docx"}},
        {"", {}},
        {" ; ;", {}},
        {".DWG;dwg;.Dwg", {".dwg"}},
        {"tar.gz", {".tar.gz"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(newcard::parseExtensionList(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Unlike extensions, keywords are only trimmed and freed of empty pieces. A space inside a keyword
// belongs to it, so "one two" is one keyword and not two.
TEST(NewCardRules, KeywordsSplitAtAsciiAndFullWidthCommasKeepingCaseAndRepeats)
{
    const struct
    {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"a，b, a", {"a", "b", "a"}},
        {"Report,,  ，报告 ", {"Report", "报告"}},
        {"", {}},
        {"one two", {"one two"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(newcard::parseKeywordList(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(NewCardRules, EachTypeChipHasItsList)
{
    // The sizes and the end entries pin the built-in lists, so an extension added or lost by
    // accident shows up here.
    EXPECT_EQ(newcard::extensionsForType(1).size(), 26);
    EXPECT_EQ(newcard::extensionsForType(2).size(), 16);
    EXPECT_EQ(newcard::extensionsForType(3).size(), 13);
    EXPECT_EQ(newcard::extensionsForType(4).size(), 14);
    EXPECT_EQ(newcard::extensionsForType(5).size(), 12);
    EXPECT_EQ(newcard::extensionsForType(1).first(), QStringLiteral(".doc"));
    EXPECT_EQ(newcard::extensionsForType(5).last(), QStringLiteral(".pkg"));
    // Type 0 filters nothing and type 6 takes the user's own list, so neither has a built-in one.
    // 7 and -1 are no types at all and give an empty list too.
    for (int id : {0, 6, 7, -1})
        EXPECT_TRUE(newcard::extensionsForType(id).isEmpty()) << id;
    // The field shows extensions without their dots. Parsing the text puts them back, so loading
    // and saving a partition leaves its list as it was.
    EXPECT_EQ(newcard::extensionFieldText({".pdf", ".docx"}), QStringLiteral("pdf;docx"));
}

// Gives each test its own install directory with a real folder to organise in it. The settings
// instance is dropped before and after each test, so none works with settings cached from another,
// and the last reset comes while the directory still exists.
class NewCardDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
        m_folder = m_dir.scratchPath() + QStringLiteral("/Projects");
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    // Looks a widget up by its object name, so these names are part of what the tests rely on. A
    // missing one is reported with its name through EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    template<typename T>
    static T *child(QDialogNewCard &d, const char *name)
    {
        T *w = d.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString labelText(QDialogNewCard &d, const char *name) { return child<QLabel>(d, name)->text(); }
    // What typing does to a field: its text changes and it reports a user edit.
    static void typeInto(QLineEditKx *edit, const QString &text)
    {
        // Setting the text alone does not emit textEdited. The dialog tells a typed name from one
        // it filled in itself by that signal, so it is sent by hand.
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // Waits for the preview line to show `text`.
    static bool waitForPreview(QDialogNewCard &d, const QString &text)
    {
        // The wait keeps the event loop running, which the debounce and the arriving scan result
        // need. It ends as soon as the text matches and gives up after 5 s.
        return QTest::qWaitFor([&] { return labelText(d, "previewLabel") == text; }, 5000);
    }

    static void writePartition(const QString &ini, const QString &title, const QCustomsData &rules)
    {
        // The settings object ends with this function, before a dialog opens the same ini.
        QDeskSettingManger s(ini);
        s.setFilterType(CardFilterCustom);
        s.setTitle(title);
        s.setCustoms(rules);
    }

    QString makeFile(const QString &name)
    {
        QFile f(m_folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return f.fileName();
    }

    testsupport::TempInstallDir m_dir;
    QString m_folder;
};

TEST_F(NewCardDialogTest, StartsInCreateModeWithItsDefaults)
{
    QDialogNewCard d;
    EXPECT_EQ(d.mode(), int(QDialogNewCard::ModeCreate));
    EXPECT_EQ(child<QPushButtonKx>(d, "createButton")->text(), QStringLiteral("创建分区"));
    EXPECT_TRUE(child<QPushButton>(d, "typeChip0")->isChecked());
    EXPECT_TRUE(child<QCheckBoxKx>(d, "hideTempCheck")->isChecked());
    EXPECT_FALSE(child<QCheckBoxKx>(d, "recentOnlyCheck")->isChecked());
    // The period only matters for recent files, so its list stays disabled while that box is
    // unchecked. The rules still carry the period it shows.
    EXPECT_FALSE(child<QComboBoxKx>(d, "periodCombo")->isEnabled());
    EXPECT_EQ(labelText(d, "typeSummaryLabel"), QStringLiteral("全部 · 不按扩展名过滤"));
    EXPECT_EQ(labelText(d, "previewLabel"), QStringLiteral("选择整理目录后可预览将显示的文件数量"));
    EXPECT_EQ(labelText(d, "dirLabel"), QStringLiteral("尚未选择"));
    const QCustomsData c = d.customs();
    EXPECT_EQ(c.recentDays, 90) << "the period list starts on 90 days";
    EXPECT_FALSE(c.recentOnly);
    EXPECT_EQ(c.typeId, 0);
    EXPECT_TRUE(c.exts.isEmpty());
}

TEST_F(NewCardDialogTest, TheNameFollowsTheFolderUntilTheUserTypesInIt)
{
    QDialogNewCard d;
    d.setOrganizeDir(m_folder);
    EXPECT_EQ(d.partitionName(), QStringLiteral("Projects"));
    EXPECT_EQ(d.organizeDir(), QDir::toNativeSeparators(m_folder));
    EXPECT_EQ(labelText(d, "dirHintLabel"), QStringLiteral("分区内修改将同步到此文件夹"));

    // Clearing the field counts as typing. If the dialog went by an empty field instead, it would
    // fill the name in again at the next folder.
    typeInto(child<QLineEditKx>(d, "nameEdit"), QString()); // cleared by the user
    d.setOrganizeDir(m_dir.scratchPath());
    EXPECT_EQ(d.partitionName(), QString()) << "a typed (even empty) name stays";

    // A second dialog is needed, because the first one no longer lets its name follow the folder.
    QDialogNewCard root;
    root.setOrganizeDir(QStringLiteral("/"));
    EXPECT_EQ(root.partitionName(), QString()) << "a root folder has no name of its own";
}

TEST_F(NewCardDialogTest, TheTypeSummaryAndTheStoredRulesFollowTheChip)
{
    QDialogNewCard d;
    // The trailing slash is there on purpose: the stored rules drop it by normalising the path,
    // while the preview filter keeps the folder as it was chosen. Both are checked at the end of
    // this test.
    d.setOrganizeDir(m_folder + QStringLiteral("/"));
    child<QPushButton>(d, "typeChip6")->click();
    EXPECT_TRUE(child<QWidget>(d, "customPanel")->isVisibleTo(&d));
    EXPECT_EQ(labelText(d, "typeSummaryLabel"), QStringLiteral("自定义 · 请填写扩展名列表，留空等同「全部」"));
    EXPECT_TRUE(child<QLabel>(d, "typeSummaryLabel")->styleSheet().contains(QStringLiteral("#c0392b")));
    EXPECT_EQ(d.customs().typeId, 6);
    EXPECT_TRUE(d.customs().exts.isEmpty());
    // With an active filter and no extensions no file would match, so an empty own list has to
    // switch the filter off.
    EXPECT_FALSE(d.previewFilter().extFilterActive) << "an empty own list filters nothing";

    typeInto(child<QLineEditKx>(d, "extEdit"), QStringLiteral("PDF; .pdf ;docx;;"));
    EXPECT_EQ(labelText(d, "typeSummaryLabel"), QStringLiteral("自定义 · 将显示：.pdf .docx"));
    EXPECT_EQ(d.customs().exts, (QStringList{".pdf", ".docx"}));
    EXPECT_TRUE(d.previewFilter().extFilterActive);

    // Changing the chip swaps the list as well: the rules now hold the built-in extensions of type
    // 2 and no longer the typed .pdf and .docx.
    child<QPushButton>(d, "typeChip2")->click();
    EXPECT_FALSE(child<QWidget>(d, "customPanel")->isVisibleTo(&d));
    EXPECT_TRUE(labelText(d, "typeSummaryLabel").startsWith(QStringLiteral("图片 · 将显示：.jpg .jpeg")));
    typeInto(child<QLineEditKx>(d, "keywordEdit"), QStringLiteral("a，b, a"));
    const QCustomsData c = d.customs();
    EXPECT_EQ(c.typeId, 2);
    EXPECT_EQ(c.exts, newcard::extensionsForType(2));
    EXPECT_EQ(c.keywords, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(c.organizeDir, normalizeDirPath(m_folder)) << "stored normalised";
    EXPECT_EQ(d.previewFilter().organizeDir, QDir::toNativeSeparators(m_folder + QStringLiteral("/")))
        << "counted as chosen";
}

TEST_F(NewCardDialogTest, EditModeLoadsThePartitionAndSavesUnchangedRulesBack)
{
    const QString ini = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_5.ini");
    // The values differ from the dialog's defaults wherever the first test pins one, for example 7
    // days instead of 90, so a field that is not loaded shows up in the comparison with the stored
    // rules.
    QCustomsData stored;
    // Stored in normalised form, since the dialog hands the folder back normalised and the two are
    // compared as a whole.
    stored.organizeDir = normalizeDirPath(m_folder);
    stored.typeId = 6;
    stored.exts = QStringList{".pdf", ".docx"};
    stored.keywords = QStringList{"a", "b"};
    stored.hideTemp = false;
    stored.recentOnly = true;
    stored.recentDays = 7;
    writePartition(ini, QStringLiteral("我的项目"), stored);
    QDialogNewCard d;
    d.setMode(QDialogNewCard::ModeEdit, ini);
    EXPECT_EQ(child<QPushButtonKx>(d, "createButton")->text(), QStringLiteral("保存"));
    EXPECT_FALSE(d.findChildren<QLabel *>().isEmpty());
    const QList<QLabel *> labels = d.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text() == QStringLiteral("编辑分区");
    })) << "the title bar says what the dialog does";
    EXPECT_EQ(d.partitionName(), QStringLiteral("我的项目"));
    EXPECT_EQ(child<QLineEditKx>(d, "extEdit")->text(), QStringLiteral("pdf;docx"));
    EXPECT_EQ(child<QLineEditKx>(d, "keywordEdit")->text(), QStringLiteral("a,b"));
    // The loaded rules ask for recent files only, so the period list has to be enabled without any
    // click.
    EXPECT_TRUE(child<QComboBoxKx>(d, "periodCombo")->isEnabled());
    // Opening a partition and saving it untouched must not change a single rule. This compares all
    // of them at once, after their way through the ini, the fields and back.
    EXPECT_EQ(d.customs(), stored);
    d.setOrganizeDir(m_dir.scratchPath());
    EXPECT_EQ(d.partitionName(), QStringLiteral("我的项目")) << "a loaded name is never replaced";
}

TEST_F(NewCardDialogTest, APeriodTheListDoesNotOfferStaysUntilThePeriodIsChanged)
{
    const QString ini = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_6.ini");
    QCustomsData stored;
    stored.organizeDir = normalizeDirPath(m_folder);
    stored.recentOnly = true;
    // 14 is a period the list has no entry for, as a settings file may hold one.
    stored.recentDays = 14;
    writePartition(ini, QStringLiteral("近期"), stored);
    QDialogNewCard d;
    d.setMode(QDialogNewCard::ModeEdit, ini);
    auto *period = child<QComboBoxKx>(d, "periodCombo");
    // The list shows its first entry although the rule says 14 days, so what it shows must not be
    // taken for the rule until the user picks something.
    EXPECT_EQ(period->currentIndex(), 0) << "no entry for 14 days: the first stays";
    // Edits in other fields come first, to show that changing them does not make the dialog read
    // the period from the list.
    typeInto(child<QLineEditKx>(d, "nameEdit"), QStringLiteral("改名"));
    child<QCheckBoxKx>(d, "hideTempCheck")->setChecked(false);
    EXPECT_EQ(d.customs().recentDays, 14) << "other fields edited: the stored rule stays";
    EXPECT_EQ(d.previewFilter().recentDays, 14);
    // The index moves from 0 to 2, a real change, and from then on the list decides: its third
    // entry is 7 days.
    period->setCurrentIndex(2);
    EXPECT_EQ(d.customs().recentDays, 7) << "a period chosen by the user is stored";
}

TEST_F(NewCardDialogTest, OnlyTheCreateButtonConfirms)
{
    // A close by another path: the title bar's button, "取消", or the window
    // closed from outside (the window system, the program's quit).
    const struct
    {
        const char *how;
        std::function<void(QDialogNewCard &)> close;
        // A value below 0 means that the exact result is left open and only has to differ from the
        // confirming one.
        int expected;
    } cases[] = {
        {"cancel", [](QDialogNewCard &d) { child<QPushButtonKx>(d, "cancelButton")->click(); }, 0},
        {"title bar",
         [](QDialogNewCard &d) {
             emit d.helper()->sigTitlebarBtnClicked(QFramelessWindowHelper::ChromeCloseButton);
         },
         QDialogNewCard::ResultTitleClose},
        {"closed by the program", [](QDialogNewCard &d) { d.close(); }, -1},
        // The road of a close the window system asks for (a spontaneous close event).
        {"window system", [](QDialogNewCard &d) { d.windowHandle()->close(); }, QDialogEx::ResultClosed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        QDialogNewCard d;
        d.setOrganizeDir(m_folder);
        bool done = false;
        int answer = -100;
        // Both timers are set before exec and fire only once its loop runs. The window handle used
        // by the last case is therefore there by then, and the flag set by the second timer shows
        // that the dialog really ran.
        QTimer::singleShot(0, &d, [&] { c.close(d); });
        QTimer::singleShot(0, &d, [&] { done = true; });
        answer = d.exec();
        EXPECT_TRUE(done);
        if (c.expected >= 0)
            EXPECT_EQ(answer, c.expected) << c.how;
        // This is the rule behind all cases: a caller creates a partition on the confirming
        // result, so no other way out may return it, whatever else it returns.
        EXPECT_NE(answer, int(QDialogEx::ResultOk)) << c.how;
    }
    // A run that ends without any close (its loop left from outside) while
    // the result still holds the base's preset 1.
    {
        QDialogNewCard d;
        // The hook answers in place of a user, without the create button being clicked. Even an
        // answer equal to the confirming result must not come through, as the dialog counts the
        // click and not the number.
        QDialogEx::setExecAnswer([](QDialogEx *) { return int(QDialogEx::ResultOk); });
        EXPECT_NE(d.exec(), int(QDialogEx::ResultOk));
        // The hook is not tied to one dialog. Left in place, it would also answer the exec below,
        // which needs a real loop for its click.
        QDialogEx::setExecAnswer({});
    }
    QDialogNewCard d;
    d.setOrganizeDir(m_folder);
    // The counterpart to the cases above: with a valid folder and the name taken from it, a click
    // on the create button does confirm.
    QTimer::singleShot(0, &d, [&] { child<QPushButtonKx>(d, "createButton")->click(); });
    EXPECT_EQ(d.exec(), int(QDialogEx::ResultOk));
}

TEST_F(NewCardDialogTest, CreateAsksForAValidFolderThenForAName)
{
    QDialogNewCard d;
    // Shown without exec, so the test can go on after a refused click and look at the dialog,
    // which has to stay open.
    d.show();
    auto *create = child<QPushButtonKx>(d, "createButton");
    auto *area = d.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    // Scrolled to the end first, so that the folder hint is out of view and the return to 0 proves
    // something.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    create->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(labelText(d, "dirHintLabel"), QStringLiteral("请先选择有效的整理目录"));
    EXPECT_TRUE(child<QLabel>(d, "dirHintLabel")->styleSheet().contains(QStringLiteral("#c0392b")));
    // The position is waited for and not read at once, because the scrolling need not be finished
    // when the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->value() == 0; }, 10000))
        << "scrolled back to the folder hint";

    d.setOrganizeDir(m_folder + QStringLiteral("/gone"));
    create->click();
    EXPECT_EQ(labelText(d, "dirHintLabel"), QStringLiteral("请先选择有效的整理目录")) << "a missing folder";

    // The root folder is valid but gives no name. It passes the first check and stops at the
    // second, so the name field is marked and the folder hint is back to normal.
    d.setOrganizeDir(QStringLiteral("/"));
    EXPECT_EQ(labelText(d, "dirHintLabel"), QStringLiteral("分区内修改将同步到此文件夹"));
    create->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(child<QLineEditKx>(d, "nameEdit")->warning());
}

TEST_F(NewCardDialogTest, ThePreviewCountsAfterTheLastChangeAndDropsStaleResults)
{
    // Two files and one folder, so the preview has to say 2 and 1: the folder is not counted among
    // the files.
    makeFile(QStringLiteral("a.pdf"));
    makeFile(QStringLiteral("b.txt"));
    QDir(m_folder).mkdir(QStringLiteral("sub"));
    QDialogNewCard d;
    d.setOrganizeDir(m_folder);
    // Choosing a folder only starts the debounce. The generation goes up when a scan starts, so it
    // is still 0 directly after the call.
    EXPECT_EQ(d.previewGeneration(), 0u) << "nothing before the debounce";
    ASSERT_TRUE(waitForPreview(d, QStringLiteral("分区中将显示约 <b>2</b> 个文件（含 <b>1</b> 个文件夹）")));
    EXPECT_EQ(d.previewGeneration(), 1u);
    EXPECT_FALSE(child<QWidget>(d, "emptyWarning")->isVisibleTo(&d));

    // Quick changes make one scan.
    child<QPushButton>(d, "typeChip5")->click();
    // Shorter than the debounce, so the change before it has not started a scan yet and the next
    // one begins the wait anew.
    QTest::qWait(50);
    child<QPushButton>(d, "typeChip6")->click();
    typeInto(child<QLineEditKx>(d, "extEdit"), QStringLiteral("zip"));
    typeInto(child<QLineEditKx>(d, "keywordEdit"), QStringLiteral("nothing-matches"));
    ASSERT_TRUE(waitForPreview(d, QStringLiteral("分区中将显示约 <b>0</b> 个文件（含 <b>0</b> 个文件夹）")));
    // Four changes, one more scan: the generation goes from 1 to 2 and not to 5.
    EXPECT_EQ(d.previewGeneration(), 2u);
    EXPECT_TRUE(child<QWidget>(d, "emptyWarning")->isVisibleTo(&d));

    // The first argument is the generation the result belongs to. Generation 2 is current, so a
    // late result of scan 1 must not overwrite the newer numbers.
    d.slotScanFinished(1, 9, 9, false);
    EXPECT_EQ(labelText(d, "previewLabel"),
              QStringLiteral("分区中将显示约 <b>0</b> 个文件（含 <b>0</b> 个文件夹）"))
        << "a stale result is dropped";
    // The same call with the current generation is accepted. No files but three folders still
    // keeps the warning, which goes by the number of files alone.
    d.slotScanFinished(2, 0, 3, false);
    EXPECT_EQ(labelText(d, "previewLabel"),
              QStringLiteral("分区中将显示约 <b>0</b> 个文件（含 <b>3</b> 个文件夹）"));
    EXPECT_TRUE(child<QWidget>(d, "emptyWarning")->isVisibleTo(&d));

    d.setOrganizeDir(m_folder + QStringLiteral("/gone"));
    // The warning goes at once, before the debounce has run, since it spoke of the former folder.
    // The text about the missing folder may come later and is waited for.
    EXPECT_FALSE(child<QWidget>(d, "emptyWarning")->isVisibleTo(&d));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return labelText(d, "previewLabel") == QStringLiteral("整理目录不可用，请重新选择"); }, 2000));
}

TEST_F(NewCardDialogTest, ADialogClosedDuringAScanLeavesTheScanToEndAlone)
{
    for (int i = 0; i < 50; ++i)
        makeFile(QStringLiteral("f%1.txt").arg(i));
    // A guarded pointer turns null when its object is deleted, so the test can watch the task
    // after the dialog has gone without touching freed memory.
    QPointer<QTaskScanPartitionPreview> task;
    {
        QDialogNewCard d;
        d.setOrganizeDir(m_folder);
        // The task exists only after the debounce, so the dialog must not be closed before it
        // appears, or there would be no scan to outlive it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.previewTask() != nullptr; }, 2000));
        task = d.previewTask();
    }
    // The dialog was destroyed at the end of the block above. The task must neither be deleted
    // with it nor stay behind: it finishes its scan and then goes, within 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isNull(); }, 5000)) << "the task deletes itself";
}

} // namespace
