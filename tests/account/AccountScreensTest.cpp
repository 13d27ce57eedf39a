// The login dialog and the account card rendered offscreen: the pictures a
// person looks at (written to $NORVO_SCREENSHOT_DIR when it is set), and the
// colours that must be where the look puts them.
#include "account/QDialogLogin.h"
#include "account/QImageCodeWidget.h"
#include "account/QUserWidgetKx.h"
#include "core/Manager/QUserManager.h"
#include "tests/support/TempInstallDir.h"
#include "widgets/QLineEditKx.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QImage grab(QWidget *w)
{
    return w->grab().toImage();
}

} // namespace

TEST(AccountScreens, LoginDialogPages)
{
    testsupport::TempInstallDir dir;
    QUserManager::instance()->reloadAccount();
    QDialogLogin dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(376, 480));

    const char *names[] = {"login-password", "login-sms", "login-register", "login-find", "login-reset"};
    for (int page = 0; page < QDialogLogin::PageCount; ++page) {
        dialog.setPage(page);
        if (page == QDialogLogin::PageCodeLogin) {
            // The captcha step as the server's 1022 brings it up.
            auto *row = dialog.findChild<QWidget *>(QStringLiteral("captchaRow1"));
            row->show();
            QImage captcha(120, 60, QImage::Format_RGB32);
            captcha.fill(QColor(QStringLiteral("#FFF4D6")));
            QPainter p(&captcha);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 24, QFont::Bold));
            p.drawText(captcha.rect(), Qt::AlignCenter, QStringLiteral("7kQ2"));
            p.end();
            dialog.findChild<QImageCodeWidget *>(QStringLiteral("captcha1"))->setImage(captcha);
            dialog.findChild<QLineEditKx *>(QStringLiteral("phone1"))->setText(QStringLiteral("13812345678"));
        }
        if (page == QDialogLogin::PageResetPassword) {
            dialog.setPage(QDialogLogin::PageFindPassword);
            dialog.findChild<QLineEditKx *>(QStringLiteral("phone3"))->setText(QStringLiteral("13812345678"));
            dialog.findChild<QLineEditKx *>(QStringLiteral("smsCode3"))->setText(QStringLiteral("123456"));
            dialog.slotBtnFindNextClicked();
        }
        QApplication::processEvents();
        const QImage shot = grab(&dialog);
        keep(shot, QString::fromLatin1(names[page]));
        // Title bar: the gradient's blue near its left edge (inside the 8 px shadow).
        const QColor title = shot.pixelColor(30, 60);
        EXPECT_GT(title.blue(), 180) << page;
        EXPECT_LT(title.red(), 110) << page;
        // The page below is white.
        EXPECT_EQ(shot.pixelColor(188, 470).rgb() | 0xff000000, QColor(Qt::white).rgb()) << page;
    }
}

TEST(AccountScreens, AccountCardStates)
{
    QWidget host;
    host.setStyleSheet(QStringLiteral("background:#4A6CF7;"));
    host.setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QUserWidgetKx(&host);
    layout->addWidget(card);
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
    const QColor c = withPicture.pixelColor(centre);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.blue(), 80);
}
