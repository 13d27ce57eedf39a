// Both setup skins: every control the programs look up is there with the
// right class, every picture a page draws is in the archive, each page
// renders, and the frame's hit testing and maximise refusal hold.

#include "SkinFixture.h"

#include "platform/duilib/UIButton.h"
#include "platform/duilib/UICombo.h"
#include "platform/duilib/UIControl.h"
#include "platform/duilib/UIDlgBuilder.h"
#include "platform/duilib/UIProgress.h"
#include "platform/duilib/UIRender.h"
#include "platform/duilib/UITabLayout.h"

#include <QRegularExpression>

using namespace DuiLib;

namespace {

// Builds the real setup windows from the compiled-in skins and checks what the programs depend on:
// control names and classes, starting states, pictures, rendering, hit testing and closing. A
// typical test opens a SkinScope, makes a window, looks up controls by name, then closes the
// window and runs the pending events before the scope drops the resources. The helpers create a
// window, grab one page as an image and collect the picture names from the skin texts. The final
// test uses no skin and instead builds a small dialog from a file it writes itself.
struct NamedControl
{
    const char *name;
    const char *className;
};

// The caller gets a plain pointer but must not delete it: the window deletes itself after closing,
// so a test ends with Close() and settle().
CSetupWindowFrame *makeWindow(SetupProgram program)
{
    auto *window = new CSetupWindowFrame(program);
    // The size asked for here is not the one the window ends up with; the uninstaller's client
    // area is expected to be 600 by 400.
    window->Create(nullptr, QStringLiteral("诺沃宝盒"), WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0,
                   QRect(0, 0, 500, 400));
    // Layout and painting are posted work, so sizes and pictures are reliable only after this.
    settle();
    return window;
}

// Switches the tab to the given page and grabs the whole window, shadow margin included. The skin
// must contain tab_main_view, as the lookup is not checked.
QImage grabPage(CSetupWindowFrame *window, int page)
{
    auto *tab = window->FindControl<CTabLayoutUI>(QStringLiteral("tab_main_view"));
    tab->SelectItem(page);
    settle();
    return window->grab().toImage();
}

// Every picture named in the skin files of the archive.
QStringList picturesOf(const QStringList &skinFiles)
{
    QStringList pictures;
    // Two ways of naming a picture are covered. A value such as file='a.png' is caught by this
    // pattern; the next one takes bkimage="a.png" and refuses values with = or a single quote, so
    // the longer form is not picked up as a whole.
    static const QRegularExpression file(QStringLiteral("file='([^']+)'"));
    static const QRegularExpression plain(QStringLiteral("bkimage=\"([^\"=']+)\""));
    for (const QString &skin : skinFiles) {
        const QString text = QString::fromUtf8(CPaintManagerUI::LoadResourceFile(skin));
        EXPECT_FALSE(text.isEmpty()) << qPrintable(skin);
        for (const auto *re : {&file, &plain}) {
            auto it = re->globalMatch(text);
            while (it.hasNext())
                pictures.append(it.next().captured(1));
        }
    }
    // A picture used by several controls then needs to be loaded only once.
    pictures.removeDuplicates();
    return pictures;
}

} // namespace

TEST(SetupSkins, UninstallerControlsAreFoundWithTheirClasses)
{
    SkinScope scope(SetupProgram::Uninstaller);
    CSetupWindowFrame *window = makeWindow(SetupProgram::Uninstaller);
    // Without a loaded skin the lookups below would all fail, so the test stops here with the real
    // cause.
    ASSERT_FALSE(window->SkinFailed());
    // The names must match the skin letter for letter, btn_complate included, because controls are
    // looked up by these strings.
    const NamedControl controls[] = {
        {"tab_main_view", "TabLayoutUI"},
        {"btn_close", "ButtonUI"},
        {"btn_uninstall_1", "ButtonUI"},
        {"btn_cancel", "ButtonUI"},
        {"btn_uninstall_2", "ButtonUI"},
        {"btn_complate", "ButtonUI"},
        {"check_1", "CheckBoxUI"},
        {"check_2", "CheckBoxUI"},
        {"check_3", "CheckBoxUI"},
        {"check_4", "CheckBoxUI"},
        {"check_5", "CheckBoxUI"},
        {"layout_advance", "HorizontalLayoutUI"},
        {"combo_advance_tools", "ComboUI"},
        {"richedit_user_contact", "RichEditUI"},
        {"richedit_user_input", "RichEditUI"},
        {"layout_user_input_shell", "VerticalLayoutUI"},
        {"lab_uninstall_percent", "LabelUI"},
        {"pro_uninstall", "ProgressUI"},
        {"lab_uninstallfinished", "LabelUI"},
    };
    for (const NamedControl &c : controls) {
        CControlUI *control = window->FindControl(QString::fromLatin1(c.name));
        // The pointer is used on the next line, so a missing control has to end the test.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), QString::fromLatin1(c.className)) << c.name;
    }
    auto *tab = window->FindControl<CTabLayoutUI>(QStringLiteral("tab_main_view"));
    EXPECT_EQ(tab->GetCount(), 4);
    EXPECT_EQ(tab->GetCurSel(), 0);
    // Four close buttons, one per page; the one of the progress page is disabled.
    const auto closes = tab->findChildren<CButtonUI *>(QStringLiteral("btn_close"));
    ASSERT_EQ(closes.size(), 4);
    // Pages count from 0, so item 2 is the third page. The search starts from that page because
    // the name btn_close occurs on all four.
    EXPECT_FALSE(
        qobject_cast<CContainerUI *>(tab->GetItemAt(2))->FindSubControl(QStringLiteral("btn_close"))->IsEnabled());

    auto *combo = window->FindControl<CComboUI>(QStringLiteral("combo_advance_tools"));
    EXPECT_EQ(combo->GetCount(), 10);
    EXPECT_EQ(combo->GetText(), QStringLiteral("未选择"));
    EXPECT_EQ(combo->GetItemAt(9)->GetText(), QStringLiteral("其他"));
    // These are the states before any click: the advanced row is hidden and the input area has its
    // full height of 68.
    EXPECT_FALSE(window->FindControl(QStringLiteral("layout_advance"))->IsVisible());
    EXPECT_EQ(window->FindControl(QStringLiteral("layout_user_input_shell"))->GetFixedHeight(), 68);
    auto *progress = window->FindControl<CProgressUI>(QStringLiteral("pro_uninstall"));
    EXPECT_EQ(progress->GetMinValue(), 0);
    EXPECT_EQ(progress->GetMaxValue(), 100);
    EXPECT_EQ(window->GetClientRect().size(), QSize(600, 400));
    EXPECT_EQ(window->GetWindowClassName(), QStringLiteral("NorvoUninstaller"));
    window->Close();
    settle();
}

TEST(SetupSkins, UpdaterControlsAreFoundWithTheirClasses)
{
    SkinScope scope(SetupProgram::Updater);
    CSetupWindowFrame *window = makeWindow(SetupProgram::Updater);
    ASSERT_FALSE(window->SkinFailed());
    const NamedControl controls[] = {
        {"tab_main_view", "TabLayoutUI"},      {"page_start", "VerticalLayoutUI"},
        {"page_finished", "VerticalLayoutUI"}, {"btn_close", "ButtonUI"},
        {"lab_update_percent", "LabelUI"},     {"pro_update", "ProgressUI"},
        {"btn_update_run", "ButtonUI"},
    };
    for (const NamedControl &c : controls) {
        CControlUI *control = window->FindControl(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), QString::fromLatin1(c.className)) << c.name;
    }
    EXPECT_EQ(window->FindControl(QStringLiteral("lab_update_percent"))->GetText(), QStringLiteral("正在更新 0%"));
    // The close button of the start page is disabled, the finished page's is not.
    EXPECT_FALSE(window->FindControl(QStringLiteral("btn_close"))->IsEnabled());
    // A lookup from the window finds the start page's button of that name, so the second one has
    // to be searched for within its own page.
    auto *finished = window->FindControl<CContainerUI>(QStringLiteral("page_finished"));
    EXPECT_TRUE(finished->FindSubControl(QStringLiteral("btn_close"))->IsEnabled());
    EXPECT_EQ(window->GetWindowClassName(), QStringLiteral("NorvoUpdater"));
    EXPECT_EQ(window->GetSkinFile(), QStringLiteral("wnd_main.xml"));
    window->Close();
    settle();
}

TEST(SetupSkins, EveryPictureOfBothSkinsIsInItsArchiveAtEveryScale)
{
    const struct
    {
        SetupProgram program;
        QStringList files;
    } skins[] = {
        {SetupProgram::Uninstaller,
         {QStringLiteral("wnd_main_zh_CN.xml"), QStringLiteral("messagebox_zh_CN.xml"),
          QStringLiteral("font_zh_CN.xml")}},
        {SetupProgram::Updater,
         {QStringLiteral("wnd_main.xml"), QStringLiteral("messagebox.xml"), QStringLiteral("font.xml"),
          QStringLiteral("lang_cn.xml")}},
    };
    for (const auto &skin : skins) {
        SCOPED_TRACE(testing::Message() << "case " << &skin - skins);
        SkinScope scope(skin.program);
        ASSERT_TRUE(CPaintManagerUI::HasResourceZip());
        QStringList pictures = picturesOf(skin.files);
        // The message box picks one of these by its style at run time, so they are added by hand
        // and checked whether or not the skin files name them.
        for (const char *icon :
             {"msg_icon_question.png", "msg_icon_ok.png", "msg_icon_error.png", "msg_icon_warning.png"})
            pictures.append(QString::fromLatin1(icon));
        // Guards against patterns that no longer match: four names come from the list above, so at
        // least four more must have been found in the skin files.
        EXPECT_GE(pictures.size(), 8);
        for (const QString &picture : pictures) {
            // A file= value can name something other than a picture, which could not be loaded as
            // an image.
            if (!picture.endsWith(QLatin1String(".png")) && !picture.endsWith(QLatin1String(".jpg")))
                continue;
            for (const char *suffix : {"", "@125", "@150", "@175", "@200"}) {
                const int dot = picture.lastIndexOf(QLatin1Char('.'));
                const QString name = picture.left(dot) + QLatin1String(suffix) + picture.mid(dot);
                QImage image;
                // Data that is missing or broken makes the load fail. An EXPECT lets the loop go
                // on, so one run lists all such pictures.
                EXPECT_TRUE(image.loadFromData(CPaintManagerUI::LoadResourceFile(name))) << qPrintable(name);
            }
        }
    }
}

TEST(SetupSkins, EveryPageRendersWithItsBackground)
{
    for (SetupProgram program : {SetupProgram::Uninstaller, SetupProgram::Updater}) {
        SkinScope scope(program);
        CSetupWindowFrame *window = makeWindow(program);
        const int pages = program == SetupProgram::Uninstaller ? 4 : 2;
        const QString prefix =
            program == SetupProgram::Uninstaller ? QStringLiteral("uninstaller") : QStringLiteral("updater");
        if (program == SetupProgram::Uninstaller) {
            // Changes the starting state so that the grabbed pages also show the advanced row, the
            // smaller input area and a partly filled bar.
            window->FindControl(QStringLiteral("layout_advance"))->SetVisible(true);
            window->FindControl(QStringLiteral("layout_user_input_shell"))->SetFixedHeight(48);
            window->FindControl<CProgressUI>(QStringLiteral("pro_uninstall"))->SetValue(45);
        } else {
            window->FindControl<CProgressUI>(QStringLiteral("pro_update"))->SetValue(60);
        }
        for (int page = 0; page < pages; ++page) {
            const QImage shot = grabPage(window, page);
            ASSERT_FALSE(shot.isNull());
            saveShot(shot, QStringLiteral("%1_page%2").arg(prefix).arg(page));
            // The grab covers the whole window, while this rectangle leaves out the shadow margin.
            // Its corner is therefore a rounded corner of the panel, and pixel (0, 0) is the outer
            // edge of the shadow.
            const QRect client = window->GetClientRect();
            // The page's picture covers the client area; the shadow margin
            // and the rounded corners stay see-through.
            EXPECT_GT(qAlpha(shot.pixel(client.center())), 250);
            EXPECT_LT(qAlpha(shot.pixel(client.topLeft())), 128);
            EXPECT_LT(qAlpha(shot.pixel(0, 0)), 40);
        }
        window->Close();
        settle();
    }
}

TEST(SetupSkins, WindowsTakeTheDpiBucketAndTheLargerPictures)
{
    SkinScope scope(SetupProgram::Updater);
    CSetupWindowFrame *window = makeWindow(SetupProgram::Updater);
    window->SetDPI(144);
    settle();
    // 144 / 96 is 1.5, so 600 by 400 becomes 900 by 600.
    EXPECT_EQ(window->GetClientRect().size(), QSize(900, 600));
    const TImageInfo *logo = window->PaintManager().GetImage(QStringLiteral("icon_logo_sm.png"));
    ASSERT_NE(logo, nullptr);
    // The plain name was asked for, yet the picture made for 1.5 must be returned: its 48 pixels
    // stand for 32 at 96 DPI.
    EXPECT_DOUBLE_EQ(logo->scale, 1.5);
    EXPECT_EQ(logo->image.size(), QSize(48, 48));
    // 12 at this DPI is 8 at 96.
    EXPECT_EQ(window->FindControl(QStringLiteral("pro_update"))->height(), 12);
    saveShot(window->grab().toImage(), QStringLiteral("updater_page0_144dpi"));
    window->Close();
    settle();
}

TEST(SetupSkins, CaptionHitTestOfBothFrames)
{
    struct Case
    {
        SetupProgram program;
        QPoint point; // client coordinates
        LRESULT expected;
        const char *what;
    };
    // The last three updater points box in the corner that does not drag the window: its right
    // edge lies between x 20 and 31, and its top between y 300 and 350.
    const Case cases[] = {
        {SetupProgram::Uninstaller, {300, 385}, HTCAPTION, "bottom strip on the page background"},
        {SetupProgram::Uninstaller, {60, 385}, HTCAPTION, "first 100 pixels: the toolkit's caption test"},
        {SetupProgram::Uninstaller, {150, 360}, HTCLIENT, "on btn_uninstall_1"},
        {SetupProgram::Uninstaller, {574, 26}, HTCLIENT, "on btn_close"},
        {SetupProgram::Updater, {300, 100}, HTCAPTION, "page background"},
        {SetupProgram::Updater, {20, 350}, HTCLIENT, "bottom-left corner"},
        {SetupProgram::Updater, {31, 350}, HTCAPTION, "right of the corner"},
        {SetupProgram::Updater, {20, 300}, HTCAPTION, "above the corner"},
    };
    for (const Case &c : cases) {
        // The cases use both programs, so each one loads its own skin; the window is closed before
        // the scope ends.
        SkinScope scope(c.program);
        CSetupWindowFrame *window = makeWindow(c.program);
        // The points count from the client area, which starts inside the shadow margin. The offset
        // is added first, and the result is turned into the screen coordinates that HitTest takes.
        const QPoint global = window->ClientToScreen(c.point + window->GetClientRect().topLeft());
        EXPECT_EQ(window->HitTest(global), c.expected) << c.what;
        window->Close();
        settle();
    }
}

TEST(SetupSkins, MaximiseIsRefusedAndClosingPostsTheQuitAndSetsTheFlag)
{
    SkinScope scope(SetupProgram::Uninstaller);
    // A QPointer becomes null when its object is destroyed, which makes the window's own deletion
    // visible at the end.
    QPointer<CSetupWindowFrame> window = makeWindow(SetupProgram::Uninstaller);
    // The system uses the low four bits of this parameter itself, so the frame has to recognise
    // the command with extra bits set, here the 2.
    window->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);
    window->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    settle();
    EXPECT_FALSE(window->isMaximized());
    // Return and Escape are left to the controls: the window stays.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QTest::keyClick(window.data(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // Earlier tests close windows too; the flag is 0 here because SkinScope resets it when it
    // ends.
    EXPECT_EQ(SetupWindowClosingFlag(), 0);
    window->Close();
    settle();
    EXPECT_EQ(SetupWindowClosingFlag(), 1);
    // Processing events by hand does not carry out a deleteLater() called at the same loop level,
    // so the deferred deletion is asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()); // the window deletes itself after closing
}

TEST(SetupSkins, UnknownClassesGoToTheCallback)
{
    // Notes the class names it is asked for and creates a control for just one of them; the null
    // it returns for others marks a class as unknown.
    struct Callback : IDialogBuilderCallback
    {
        QStringList asked;
        CControlUI *CreateControl(const QString &c) override
        {
            asked.append(c);
            return c == QLatin1String("CircleLabelUI") ? new CControlUI : nullptr;
        }
    } callback;
    // Drops any skin still loaded, so the builder reads from the temporary folder set on the next
    // line.
    CPaintManagerUI::ResetResources();
    CPaintManagerUI::SetResourcePath(QDir::tempPath());
    // The process id keeps test runs going on at the same time from sharing one file.
    const QString name = QStringLiteral("norvo_builder_test_%1.xml").arg(QCoreApplication::applicationPid());
    QFile file(QDir::tempPath() + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Window size=\"200,100\"><VerticalLayout name=\"root\"><CircleLabelUI "
               "name=\"spin\"/><Fancy/></VerticalLayout></Window>");
    file.close();
    CPaintManagerUI manager;
    CDialogBuilder builder;
    CControlUI *root = builder.Create(name, &callback, &manager);
    ASSERT_NE(root, nullptr);
    // Attached before the lookup below, which goes through the manager.
    manager.AttachDialog(root);
    EXPECT_NE(manager.FindControl(QStringLiteral("spin")), nullptr);
    // The callback is asked in document order and only for names the builder does not know itself:
    // VerticalLayout is not among them. Only Fancy, which got null, is then reported as unknown.
    EXPECT_EQ(callback.asked, QStringList({QStringLiteral("CircleLabelUI"), QStringLiteral("Fancy")}));
    EXPECT_EQ(builder.UnknownClasses(), QStringList{QStringLiteral("Fancy")});
    EXPECT_EQ(manager.GetInitSize(), QSize(200, 100));
    // Here the test owns the tree and deletes it, unlike the windows above.
    delete root;
    file.remove();
    // Without this, later tests would still have the temporary folder as their resource source.
    CPaintManagerUI::ResetResources();
}
