// The message box: the style table, its size for long texts, its keys, and
// a box asked for by a worker thread being shown by the GUI thread.

#include "SkinFixture.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/MessageBoxScript.h"
#include "setup/common/SetupDpi.h"

#include "platform/compositing_p.h"
#include "platform/duilib/UIButton.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIRender.h"
#include "platform/duilib/UIText.h"

#include <QElapsedTimer>

#include <QThread>
#include <cmath>

using namespace DuiLib;

// Drives ShowMessageBox through its public call and checks both the number it returns and what the
// box looked like. A MessageBoxScript created before the call supplies the answers in order and
// keeps a record of the boxes shown, while an inspector, where one is set, examines the live
// window before it is answered. A SkinScope has to come first, because the box takes its layout,
// icons and default texts from the loaded skin. One test forces the compositing state and puts it
// back at its end.
TEST(SetupMessageBox, StyleTableChoosesIconAndButtons)
{
    struct Case
    {
        quint32 style;
        const char *icon;
        bool noVisible;
    };
    // The styles are sums: 20 is 16 + 4 and 52 is 48 + 4. Adding 4 to 16 or 48 keeps the icon and
    // brings in the second button, while 256 and 64 leave the plain single-button form.
    const Case cases[] = {
        {0, "msg_icon_ok.png", false},       {4 | 32, "msg_icon_question.png", true},
        {16, "msg_icon_error.png", false},   {20, "msg_icon_error.png", true},
        {48, "msg_icon_warning.png", false}, {52, "msg_icon_warning.png", true},
        {256, "msg_icon_ok.png", false},     {64, "msg_icon_ok.png", false},
        {4, "msg_icon_question.png", true},  {2, "msg_icon_error.png", true}, // unknown bits: the skin's icon
    };
    SkinScope scope(SetupProgram::Updater);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.style);
        // A fresh script for each style, so that Shown() holds just the box of this pass.
        MessageBoxScript script({CMessageBox::ResultOk});
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("文本"), QStringLiteral("标题"), c.style), 6);
        // Has to stop the test on failure, since first() must not be called on an empty list.
        ASSERT_EQ(script.Shown().size(), 1);
        const ShownMessageBox box = script.Shown().first();
        EXPECT_EQ(box.iconFile, QString::fromLatin1(c.icon)) << c.style;
        EXPECT_TRUE(box.okVisible) << c.style;
        EXPECT_EQ(box.noVisible, c.noVisible) << c.style;
        EXPECT_TRUE(box.captionVisible);
    }
}

TEST(SetupMessageBox, ButtonTextsAnswersAndCaption)
{
    SkinScope scope(SetupProgram::Uninstaller);
    // The answers are used up in call order: ResultNo comes back as 7, ResultOk as 6 and
    // ResultClosed as 8.
    MessageBoxScript script({CMessageBox::ResultNo, CMessageBox::ResultOk, CMessageBox::ResultClosed});
    // Yes/no with both texts, answered with the other button.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("继续卸载？"), QStringLiteral("卸载诺沃宝盒"), 52,
                             QStringLiteral("卸载"), QStringLiteral("取消")),
              7);
    // One button, its text set, no caption.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("读取安装信息失败"), QString(), 48, QStringLiteral("确定"),
                             QString()),
              6);
    // Closed without a button.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("x"), QStringLiteral("y"), 4, QString(), QString()), 8);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].okText, QStringLiteral("卸载"));
    EXPECT_EQ(shown[0].noText, QStringLiteral("取消"));
    EXPECT_EQ(shown[1].okText, QStringLiteral("确定"));
    EXPECT_FALSE(shown[1].noVisible);
    EXPECT_FALSE(shown[1].captionVisible);
    EXPECT_EQ(shown[1].iconFile, QStringLiteral("msg_icon_warning.png"));
}

TEST(SetupMessageBox, UpdaterFormTakesTheBundleTexts)
{
    SkinScope scope(SetupProgram::Updater);
    MessageBoxScript script({CMessageBox::ResultOk});
    // No button texts are passed here, so the two texts checked below can only be the box's
    // defaults under the updater's skin.
    ShowMessageBox(nullptr, QStringLiteral("继续更新会强行退出正在运行的诺沃宝盒，您确定要更新吗？"),
                   QStringLiteral("更新"), 52);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].okText, QStringLiteral("确定"));
    EXPECT_EQ(script.Shown()[0].noText, QStringLiteral("取消"));
}

TEST(SetupMessageBox, SizesItselfToItsText)
{
    SkinScope scope(SetupProgram::Updater);
    // This box is never answered; it lends its paint manager and the font of its text label, so
    // the widths measured here follow the skin's real font instead of fixed numbers.
    CMessageBox probe;
    probe.Create(nullptr, QString(), 0, 0, QRect(0, 0, 400, 168));
    const auto widthOf = [&probe](const QString &t) {
        return CRenderEngine::GetTextSize(&probe.PaintManager(), t, probe.Tips()->GetFont(), 0).width();
    };
    // Texts of one, two, three and five lines at 300 pixels a line.
    QString twoLines = QStringLiteral("更新失败，请至官网下载最新安装包！");
    // Grows the text one character at a time until it no longer fits on one line of 300 pixels;
    // the next loops start from this result and pass 600 and 1200 in the same way.
    while (widthOf(twoLines) <= 300)
        twoLines += QStringLiteral("更");
    QString threeLines = twoLines;
    while (widthOf(threeLines) <= 600)
        threeLines += QStringLiteral("新");
    QString fiveLines = threeLines;
    while (widthOf(fiveLines) <= 1200)
        fiveLines += QStringLiteral("包");
    // With a wider font the starting text or the last added character could spill into a further
    // line, and the heights below would then be wrong for the case.
    ASSERT_LE(widthOf(twoLines), 600);
    ASSERT_LE(widthOf(threeLines), 900);
    struct Case
    {
        QString text;
        int height;
        int tips;
    };
    // One and two lines share the minimum size. Each further line adds 18 to both values: three
    // lines give 168 + 18 = 186 and 40 + 18 = 58, five give 168 + 54 = 222 and 40 + 54 = 94.
    const Case cases[] = {
        {QStringLiteral("短"), 168, 40}, {twoLines, 168, 40}, {threeLines, 186, 58}, {fiveLines, 222, 94}};
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        MessageBoxScript script({CMessageBox::ResultOk});
        script.SetInspector([index](CMessageBox &box) {
            settle();
            saveShot(box.grab().toImage(), QStringLiteral("messagebox_%1").arg(index));
        });
        ShowMessageBox(nullptr, c.text, QStringLiteral("更新"), 20, QStringLiteral("重试"),
                       QStringLiteral("确定"));
        ASSERT_EQ(script.Shown().size(), 1);
        // The box takes the bucket of the screen's DPI; sizes are given at 96.
        const int dpi = script.Shown()[0].dpi;
        EXPECT_EQ(dpi, DpiBucket(GetMainMonitorDPI()));
        // At 144 DPI, for example, the width 400 becomes 600 and the height 186 becomes 279.
        const auto scaled = [dpi](int v) { return int(std::lround(v * dpi / 96.0)); };
        EXPECT_EQ(script.Shown()[0].clientSize, QSize(scaled(400), scaled(c.height))) << index;
        // Compared without scaling, unlike the client size: the recorded label height is expected
        // in 96 DPI units on any screen.
        EXPECT_EQ(script.Shown()[0].tipsHeight, c.tips) << index;
        ++index;
    }
    probe.Close();
    settle();
}

TEST(SetupMessageBox, ReturnEscapeAndCaptionDoubleClickLeaveItOpen)
{
    SkinScope scope(SetupProgram::Uninstaller);
    MessageBoxScript script({CMessageBox::ResultNo});
    // Both flags start at the value that fails, so the test cannot pass if the inspector never
    // runs.
    bool stillOpen = false;
    bool maximised = true;
    script.SetInspector([&](CMessageBox &box) {
        box.activateWindow();
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClick(&box, Qt::Key_Escape);
        box.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
        settle();
        stillOpen = box.isVisible();
        maximised = box.isMaximized();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("文本"), QStringLiteral("标题"), 4, QStringLiteral("是"),
                             QStringLiteral("否")),
              7);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(maximised);
}

TEST(SetupMessageBox, AWorkerWaitsWhileTheGuiThreadShowsTheBox)
{
    SkinScope scope(SetupProgram::Updater);
    MessageBoxScript script({CMessageBox::ResultNo});
    int answer = 0;
    QThread *worker = QThread::create([&answer] {
        answer = ShowMessageBox(nullptr, QStringLiteral("获取配置文件失败！"), QStringLiteral("获取配置文件"), 20,
                                QStringLiteral("重试"), QStringLiteral("确定"));
    });
    worker->start();
    QElapsedTimer timer;
    timer.start();
    // The GUI thread must keep handling events instead of blocking in wait(): the worker is held
    // inside ShowMessageBox until the box has been shown and answered here. The limit of ten
    // seconds turns a hang into a failure.
    while (!worker->isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Once this succeeds the thread has ended, so the worker can be deleted and the answer it
    // wrote through the reference can be read.
    ASSERT_TRUE(worker->wait(1000));
    delete worker;
    EXPECT_EQ(answer, 7);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_TRUE(script.Shown()[0].shownOnGuiThread);
}

TEST(SetupMessageBox, DpiBuckets)
{
    // Values between two buckets go up (97 to 120, 168 to 192), those below 96 are raised to 96,
    // and those above 192 are held at 192.
    const int cases[][2] = {{72, 96},   {96, 96},   {97, 120},  {110, 120},
                            {120, 120}, {144, 144}, {168, 192}, {240, 192}};
    for (const auto &c : cases)
        EXPECT_EQ(DpiBucket(c[0]), c[1]) << c[0];
}

TEST(SetupMessageBox, WithoutACompositorTheBoxIsItsOpaquePanel)
{
    SkinScope scope(SetupProgram::Updater);
    const struct
    {
        int compositing;
        bool translucent;
    } cases[] = {{1, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "compositing " << c.compositing);
        // Set before the box is created, because its translucency and margin are expected to
        // follow this state.
        platform::setCompositingActiveOverride(c.compositing);
        MessageBoxScript script({CMessageBox::ResultOk});
        // Shows that the inspector ran; otherwise its expectations would be skipped unnoticed.
        bool checked = false;
        script.SetInspector([&](CMessageBox &box) {
            checked = true;
            EXPECT_EQ(box.testAttribute(Qt::WA_TranslucentBackground), c.translucent);
            if (c.translucent) {
                // A shadow around the panel, nothing cut away.
                EXPECT_GT(box.GetShadowMargin(), 0);
                EXPECT_TRUE(box.mask().isEmpty());
                return;
            }
            // The window is the panel: no margin, cut to its rounded corners,
            // and painted opaque to its edges (no black where nothing was drawn).
            EXPECT_EQ(box.GetShadowMargin(), 0);
            // The mask still reaches all four edges of the window, so only the corners may be
            // missing from it.
            EXPECT_EQ(box.mask().boundingRect(), box.rect());
            EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(box.mask().contains(box.rect().center()));
            const QImage shot = box.grab().toImage();
            EXPECT_EQ(shot.pixelColor(box.width() / 2, 2), QColor(Qt::white));
            EXPECT_EQ(shot.pixelColor(2, box.height() / 2), QColor(Qt::white));
        });
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("文本"), QStringLiteral("标题"), 16), 6);
        EXPECT_TRUE(checked);
    }
    // Ends the override for the tests that follow. The checks in this test are EXPECTs, which do
    // not return early, so this line is reached even after a failed one.
    platform::setCompositingActiveOverride(-1);
}
