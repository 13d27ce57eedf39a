// The account windows rendered offscreen: the pictures a
// person looks at (written to $NORVO_SCREENSHOT_DIR when it is set), and the
// colours that must be where the look puts them.
#include "account/QDialogFeedback.h"
#include "account/QDialogImagePicker.h"
#include "account/QDialogLogin.h"
#include "account/QDialogUserInfo.h"
#include "account/QDialogWeChat.h"
#include "account/QImageCodeWidget.h"
#include "account/QImagePickerWidget.h"
#include "account/QUserWidgetKx.h"
#include "account/QViewMessage.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "tests/support/AccountServer.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempInstallDir.h"
#include "widgets/QLineEditKx.h"
#include "widgets/edits/QTextEditKx.h"
#include "widgets/frameless/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Without the variable nothing is written and only the checks count. The directory must already
// exist, since QImage::save() does not create it, and a failed save goes unnoticed.
void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QImage grab(QWidget *w)
{
    // Renders the widget and its children into a pixmap, so nothing is read back from a real
    // screen.
    return w->grab().toImage();
}

} // namespace

TEST(AccountScreens, LoginDialogPages)
{
    testsupport::TempInstallDir dir;
    // The manager is shared through instance(), so it is reloaded once the temporary directory is
    // in place, before the dialog is built.
    QUserManager::instance()->reloadAccount();
    QDialogLogin dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(376, 480));

    // Indexed by page number, so the order must follow the dialog's page constants, and a new page
    // needs a name here as well.
    const char *names[] = {"login-password", "login-sms", "login-register", "login-find", "login-reset"};
    for (int page = 0; page < QDialogLogin::PageCount; ++page) {
        dialog.setPage(page);
        if (page == QDialogLogin::PageCodeLogin) {
            // The captcha step as the server's 1022 brings it up.
            auto *row = dialog.findChild<QWidget *>(QStringLiteral("captchaRow1"));
            row->show();
            // A new QImage has undefined pixels, so it is filled before anything is drawn on it.
            QImage captcha(120, 60, QImage::Format_RGB32);
            captcha.fill(QColor(QStringLiteral("#FFF4D6")));
            QPainter p(&captcha);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24, QFont::Bold));
            p.drawText(captcha.rect(), Qt::AlignCenter, QStringLiteral("7kQ2"));
            // The painter has to let go of the image before it is passed on, since a QImage should
            // not be copied while it is being painted.
            p.end();
            dialog.findChild<QImageCodeWidget *>(QStringLiteral("captcha1"))->setImage(captcha);
            dialog.findChild<QLineEditKx *>(QStringLiteral("phone1"))->setText(QStringLiteral("13812345678"));
        }
        // The reset page is reached the way a user gets there: back to the find page, phone and
        // code filled in, then the next button. The picture therefore shows the state that step
        // leaves.
        if (page == QDialogLogin::PageResetPassword) {
            dialog.setPage(QDialogLogin::PageFindPassword);
            dialog.findChild<QLineEditKx *>(QStringLiteral("phone3"))->setText(QStringLiteral("13812345678"));
            dialog.findChild<QLineEditKx *>(QStringLiteral("smsCode3"))->setText(QStringLiteral("123456"));
            dialog.slotBtnFindNextClicked();
        }
        // Handles pending layout and paint events first, or the picture could still show the
        // previous page.
        QApplication::processEvents();
        const QImage shot = grab(&dialog);
        keep(shot, QString::fromLatin1(names[page]));
        // Title bar: the gradient's blue near its left edge (inside the 8 px shadow).
        const QColor title = shot.pixelColor(30, 60);
        // Loose bounds allow for the gradient. A blue like #4A6CF7 (red 74, blue 247) passes,
        // while white fails on its red of 255.
        EXPECT_GT(title.blue(), 180) << page;
        EXPECT_LT(title.red(), 110) << page;
        // The page below is white.
        EXPECT_EQ(shot.pixelColor(188, 470).rgb() | 0xff000000, QColor(Qt::white).rgb()) << page;
    }
}

// Takes one card through guest, loading, logged in and picture states without rebuilding it, so
// each state also has to clear what the previous one showed.
TEST(AccountScreens, AccountCardStates)
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background:#4A6CF7;"));
    // Lets the plain host widget paint the background from its style sheet, which the card is then
    // seen against.
    host.setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QUserWidgetKx(&host);
    layout->addWidget(card);
    // The stretch takes the spare height of the 120 px host, so the height checks measure the
    // card's own size: 105 as guest and 78 when logged in.
    layout->addStretch();
    host.resize(220, 120);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    card->setCardState(QUserWidgetKx::StateGuest);
    QApplication::processEvents();
    keep(grab(&host), QStringLiteral("card-guest"));
    EXPECT_EQ(card->height(), 105);

    card->setAccountText(QStringLiteral("13812345678"));
    card->setLoadingKind(QUserWidgetKx::LoadingAuto);
    // The ticks are called directly instead of waiting for a timer, which fixes how far the
    // animation has moved.
    for (int i = 0; i < 10; ++i)
        card->onLoadingTick();
    QApplication::processEvents();
    keep(grab(&host), QStringLiteral("card-loading"));

    card->setCardState(QUserWidgetKx::StateLoggedIn);
    QApplication::processEvents();
    const QImage loggedIn = grab(&host);
    keep(loggedIn, QStringLiteral("card-loggedin"));
    EXPECT_EQ(card->height(), 78); // the layout's minimum: 18 + 44 + 16

    QImage picture(80, 80, QImage::Format_ARGB32);
    picture.fill(QColor(QStringLiteral("#F59E0B")));
    card->setDisplayName(QStringLiteral("小诺"));
    card->setAvatar(QPixmap::fromImage(picture));
    QApplication::processEvents();
    const QImage withPicture = grab(&host);
    keep(withPicture, QStringLiteral("card-picture"));
    // The picture fills the avatar circle: the circle's centre is orange.
    const QPoint centre = card->avatarWidget()->mapTo(&host, card->avatarWidget()->rect().center());
    // The point is in widget coordinates and is used as a pixel position, which holds at a device
    // pixel ratio of 1.
    const QColor c = withPicture.pixelColor(centre);
    // The picture is #F59E0B, with red 245 and blue 11. The host's #4A6CF7 has red 74 and blue 247
    // and would fail both checks, so a missing avatar cannot pass.
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.blue(), 80);
}

namespace {

// Saves a test picture into the temporary directory and returns its full path. The diagonal
// gradient and the centred ellipse make a shift, crop or distortion visible: a 1200 x 800 picture
// gets radii of 200 and 133.
QString writePicture(const testsupport::TempInstallDir &dir, const QString &name, const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(QStringLiteral("#F59E0B")));
    g.setColorAt(1, QColor(QStringLiteral("#4A6CF7")));
    p.fillRect(picture.rect(), g);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.width() / 6, size.height() / 6);
    p.end();
    const QString path = dir.filePath(name);
    picture.save(path);
    return path;
}

// Passes a grey backing colour, against which a dialog's shadow and its white panel stand out.
QImage shadowed(QWidget *w)
{
    return testsupport::renderWidget(w, QColor(QStringLiteral("#C9CED8")));
}

} // namespace

// Each window lives in its own block, so it is destroyed before the next one opens. The shared
// user profile is set up first and reset once the profile pictures are done.
TEST(AccountScreens, ProfilePickerMessagesFeedback)
{
    testsupport::TempInstallDir dir;
    QUserManager *users = QUserManager::instance();
    users->reloadAccount();
    // Reset comes before the fields are set, so that nothing left in the shared profile shows up
    // in the pictures.
    users->profile().reset();
    users->setAccount(QStringLiteral("13812345678"));
    users->profile().nickName = QStringLiteral("小诺");
    users->profile().address = QStringLiteral("浙江,杭州");
    users->profile().gender = 2;

    {
        QDialogUserInfo profile(nullptr);
        profile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&profile));
        const QImage shot = shadowed(&profile);
        keep(shot, QStringLiteral("profile-initial"));
        EXPECT_EQ(profile.size(), QSize(416, 550));
        // The white panel below the title bar.
        EXPECT_EQ(shot.pixelColor(30, 300).rgb() | 0xff000000, QColor(Qt::white).rgb());

        QImage avatar(200, 200, QImage::Format_ARGB32);
        avatar.fill(QColor(QStringLiteral("#22C55E")));
        // Set only after the first picture, which therefore shows the profile without an avatar.
        // The next block builds a new dialog to show it with one.
        users->profile().avatar = avatar;
    }
    {
        QDialogUserInfo profile(nullptr);
        profile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&profile));
        keep(shadowed(&profile), QStringLiteral("profile-avatar"));
    }
    // The manager outlives this test, so the name and the green avatar are removed again.
    users->profile().reset();

    {
        // A wide picture that does not match the dialog's shape, so fitting and cropping have
        // something to do.
        QDialogImagePicker picker(writePicture(dir, QStringLiteral("wide.png"), QSize(1200, 800)), nullptr);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.view()->zoomIn();
        keep(shadowed(&picker), QStringLiteral("picker"));
        EXPECT_EQ(picker.size(), QSize(416, 536));
    }
    {
        // The file exists but cannot be decoded, which tests the failure display and not a missing
        // path.
        dir.writeFile(QStringLiteral("broken.png"), "not a picture");
        QDialogImagePicker picker(dir.filePath(QStringLiteral("broken.png")), nullptr);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        keep(shadowed(&picker), QStringLiteral("picker-failed"));
    }

    {
        // A local manager keeps these messages out of any shared list. It is declared before the
        // view, which holds a pointer to it, and so is destroyed after it.
        QMessageManager list;
        const struct
        {
            int id;
            const char *title, *brief, *time;
            int status;
        } rows[] = {
            {1, "欢迎使用诺沃宝盒", "桌面整理、待办、搜索，一站搞定。", "2024-05-01 09:00", 1},
            {2, "3.07 版本更新说明", "新增桌面分区皮肤，修复若干问题，提升启动速度。", "2024-05-20 10:30", 0},
            {3, "系统维护通知", "服务器将于本周六凌晨 2:00-4:00 维护，届时同步功能暂停使用。", "2024-06-02 18:00",
             0},
        };
        for (const auto &r : rows) {
            MessageNode n;
            n.nId = r.id;
            n.szTitle = QString::fromUtf8(r.title);
            n.szBrief = QString::fromUtf8(r.brief);
            n.szDateTime = QString::fromUtf8(r.time);
            n.szDescript = QStringLiteral("详情见 https://%1/notice/%2 。\n感谢您的支持！")
                               .arg(QStaticManager::instance()->apiHost())
                               .arg(r.id);
            n.nStatus = r.status;
            list.addMessage(n, false);
        }
        // Sorted once after all rows are added and before the view is created.
        list.sortMessages();
        QViewMessage view(&list);
        view.resize(520, 420);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The change is announced by hand, and the events are processed before the picture is
        // taken.
        list.notifyMessageChanged(MessageNode());
        QApplication::processEvents();
        keep(testsupport::renderWidget(&view), QStringLiteral("messages"));
        // The argument is the message's id, not its row. Message 3 starts with status 0, so the
        // last list picture can be compared with the first.
        view.slotMessageItemClicked(3);
        QApplication::processEvents();
        keep(testsupport::renderWidget(&view), QStringLiteral("message-detail"));
        view.showList();
        QApplication::processEvents();
        keep(testsupport::renderWidget(&view), QStringLiteral("messages-after-read"));
    }
    {
        QMessageManager empty;
        QViewMessage view(&empty);
        view.resize(520, 420);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        keep(testsupport::renderWidget(&view), QStringLiteral("messages-empty"));
    }

    {
        // The submission goes to a local server that refuses it, and ends
        // before the dialog does: no request outlives the test.
        AccountServer server;
        // The server is declared before the dialog, so it is still there when the dialog is
        // destroyed.
        ASSERT_TRUE(server.start());
        testsupport::MessageBoxAnswers answers(6);
        QDialogFeedback feedback(nullptr);
        feedback.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&feedback));
        keep(shadowed(&feedback), QStringLiteral("feedback-empty"));
        EXPECT_EQ(feedback.size(), QSize(476, 504));
        feedback.descriptionEdit()->setPlainText(
            QStringLiteral("桌面分区在切换皮肤后标题栏颜色没有更新，需要重启才能恢复。"));
        feedback.contactEdit()->setText(QStringLiteral("13812345678"));
        // Two paths joined by a line break form the answer to one file dialog, as if two files had
        // been picked together. The sizes differ, one wide and one tall, to show how the
        // thumbnails fit.
        const QString chosen = writePicture(dir, QStringLiteral("shot1.png"), QSize(640, 400)) + QLatin1Char('\n')
                               + writePicture(dir, QStringLiteral("shot2.png"), QSize(300, 500));
        filedialogs::setAnswer(
            [chosen](filedialogs::Kind, const QString &, const QString &, const QString &) { return chosen; });
        feedback.onUploadAddClicked();
        // Removes the canned answer, so that it does not serve a later file dialog.
        filedialogs::setAnswer({});
        QApplication::processEvents();
        keep(shadowed(&feedback), QStringLiteral("feedback-filled"));
        feedback.onSubmitClicked();
        QApplication::processEvents();
        // Taken right after submitting, while the dialog should still be busy. The wait below
        // comes later for that reason.
        keep(shadowed(&feedback), QStringLiteral("feedback-sending"));
        // Events keep being processed during the wait, so the dialog can receive the end of its
        // request.
        EXPECT_TRUE(QTest::qWaitFor([&feedback] { return !feedback.isSending(); }, 60000));
    }
    {
        QDialogFeedback feedback(nullptr);
        feedback.show();
        // The form is submitted untouched to picture the warning. Nothing is asserted in this
        // block.
        feedback.onSubmitClicked();
        QApplication::processEvents();
        keep(shadowed(&feedback), QStringLiteral("feedback-warning"));
    }
    {
        QDialogWeChat weChat(nullptr);
        weChat.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&weChat));
        keep(shadowed(&weChat), QStringLiteral("wechat"));
    }
}
