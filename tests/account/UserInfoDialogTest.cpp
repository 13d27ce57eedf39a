// The profile dialog: how it shows the stored profile, and its save paths
// against the local server (nothing sent without a change, the note kept,
// an unknown gender kept, the region sent as shown, avatar pick and reset,
// a refused save), and the values a dialog opened after a save shows.
#include "tests/support/AccountServer.h"

#include "account/QDialogImagePicker.h"
#include "account/QDialogUserInfo.h"
#include "account/QImagePickerWidget.h"
#include "widgets/QAvatarLabelLw.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRadioButtonKx.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

// Answers every box and picker the dialog runs; records the boxes.
struct Answers
{
    // Plain text of each message box in the order shown; a test reads the last entry or compares
    // the whole list, so an extra box is noticed too.
    QStringList texts;
    // Flags of the same boxes, at the same index as in texts.
    QList<int> flags;
    // Runs on the image picker in place of the user. It must be set before the dialog asks for an
    // avatar; while it is empty the picker is simply answered with ResultNo.
    std::function<void(QDialogImagePicker *)> pick;
    // Paths handed out by the file dialogs, one per call from the front. Once the list is used up
    // a dialog gets an empty path.
    QStringList files;

    // Both hooks are static and hold this object's address, so just one Answers may be alive at a
    // time: a second one would replace the hooks, and its end would clear them. That is why each
    // block or loop turn in the tests declares its own.
    Answers()
    {
        QDialogEx::setExecAnswer([this](QDialogEx *d) {
            if (auto *box = qobject_cast<MessageDialog *>(d)) {
                texts << box->messagePlainText();
                flags << box->flags();
                return 1;
            }
            if (auto *picker = qobject_cast<QDialogImagePicker *>(d)) {
                if (pick)
                    pick(picker);
                // The number is the same whether pick chose a picture or not; the choice itself is
                // made by the picker slot that pick calls.
                return int(QDialogEx::ResultNo);
            }
            return 1;
        });
        filedialogs::setAnswer([this](filedialogs::Kind, const QString &, const QString &, const QString &) {
            // Kind, title and the other arguments are ignored, so the order of files must follow
            // the order in which the dialogs are opened.
            return files.isEmpty() ? QString() : files.takeFirst();
        });
    }
    ~Answers()
    {
        // The hooks capture this, so they have to go before the members they use are destroyed.
        QDialogEx::setExecAnswer({});
        filedialogs::setAnswer({});
    }
};

// Makes the shared manager look logged in with the given profile. The avatar is not set here: a
// test that needs one assigns it after this call, and a picture from an earlier block is not
// cleared by it.
void setProfile(const QString &nick, const QString &address, int gender, const QString &note = QString())
{
    QUserManager *users = QUserManager::instance();
    users->setAccount(QStringLiteral("13812345678"));
    users->setToken(QStringLiteral("tok-profile"));
    // A reference into the manager itself: the assignments below take effect at once, without a
    // request. A dialog has to be constructed after them to show them.
    UserProfile &p = users->profile();
    p.nickName = nick;
    p.address = address;
    p.gender = gender;
    p.note = note;
    p.loggedIn = true;
}

// Decrypts and parses the body of the latest update request. With no request it returns an empty
// object, so callers first assert that save() succeeded.
QJsonObject lastUpdate(const AccountServer &server)
{
    const QList<AccountServer::Seen> seen = server.seen("/user/update");
    return seen.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(server.decrypt(seen.last().body)).object();
}

// Saves and waits for the result to reach the dialog.
bool save(QDialogUserInfo &dialog)
{
    // The spy is created before the save starts, so that even a very quick result is counted.
    QSignalSpy result(QUserManager::instance(), &QUserManager::sigUserModifyResult);
    dialog.slotBtnSave();
    // A missing progress dialog means that the form counted as unchanged and no request is under
    // way; waiting would only run into the timeout.
    if (!dialog.progressDialog())
        return false;
    EXPECT_TRUE(dialog.progressDialog()->isVisible());
    const bool arrived = waitForCount(result, 1);
    // Lets deliveries that are still queued reach the dialog, because the callers check its
    // buttons, boxes and progress dialog right after this.
    QCoreApplication::processEvents();
    // True says only that a result arrived, not that the server accepted the save; the refused
    // save below returns true as well.
    return arrived;
}

// Writes a two-coloured PNG into the server's test folder and returns its path, ready to be queued
// in Answers::files. The two halves make the picture's content depend on crop and rotation.
QString picture(const AccountServer &server, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#4A6CF7")));
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), QColor(QStringLiteral("#F59E0B")));
    // Painting must be finished before the image is written to disk.
    p.end();
    const QString path = const_cast<AccountServer &>(server).scope().dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

// Opens a new dialog for each stored profile and compares the widgets with the expected row,
// mainly for addresses and genders that the form cannot show as they are.
TEST(QDialogUserInfo, ShowsTheStoredProfile)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char *name;
        QString address;
        int gender;
        QString province, city;
        // Expected numbers of combo box entries. A province outside the table is added to the
        // list, so "火星" gives 37 instead of 36, with its stored city as the single city.
        int provinces, cities;
        // Id of the checked gender button; QButtonGroup reports -1 when none is checked, which is
        // expected for the stored values -1 and 7.
        int checked;
    };
    // An address without a comma serves as province and city at once: "北京" shows 北京 in both boxes.
    // An empty address shows "未知" with an empty city list.
    const Case cases[] = {
        {"a table pair", QStringLiteral("浙江,杭州"), 2, QStringLiteral("浙江"), QStringLiteral("杭州"), 36, 11,
         2},
        {"empty address", QString(), 0, QStringLiteral("未知"), QString(), 36, 0, 0},
        {"no comma", QStringLiteral("北京"), 1, QStringLiteral("北京"), QStringLiteral("北京"), 36, 19, 1},
        {"outside the table", QStringLiteral("火星,基地"), 1, QStringLiteral("火星"), QStringLiteral("基地"), 37,
         1, 1},
        {"unknown gender", QStringLiteral("国外,日本"), -1, QStringLiteral("国外"), QStringLiteral("日本"), 36, 37,
         -1},
        {"gender out of range", QStringLiteral("国外,其他"), 7, QStringLiteral("国外"), QStringLiteral("其他"), 36,
         37, -1},
    };
    for (const Case &c : cases) {
        setProfile(QStringLiteral("小诺"), c.address, c.gender);
        QDialogUserInfo dialog(nullptr);
        // The middle four digits are masked: 13812345678 becomes 138****5678.
        EXPECT_EQ(dialog.phoneLabel()->text(), QStringLiteral("138****5678")) << c.name;
        EXPECT_EQ(dialog.nickNameEdit()->text(), QStringLiteral("小诺")) << c.name;
        EXPECT_EQ(dialog.provinceBox()->currentText(), c.province) << c.name;
        EXPECT_EQ(dialog.provinceBox()->count(), c.provinces) << c.name;
        EXPECT_EQ(dialog.cityBox()->currentText(), c.city) << c.name;
        EXPECT_EQ(dialog.cityBox()->count(), c.cities) << c.name;
        EXPECT_EQ(dialog.genderGroup()->checkedId(), c.checked) << c.name;
        EXPECT_EQ(dialog.avatarLabel()->initial(), QStringLiteral("小")) << c.name;
        // Without a picture: "添加头像", no reset.
        EXPECT_EQ(dialog.changeAvatarButton()->text(), QStringLiteral("添加头像")) << c.name;
        // The dialog is never shown here, so isVisible() would be false for every child;
        // isHidden() tells whether the button itself was hidden.
        EXPECT_TRUE(dialog.resetAvatarButton()->isHidden()) << c.name;
    }

    // Choosing a province fills its cities.
    setProfile(QStringLiteral("小诺"), QString(), 0);
    QDialogUserInfo dialog(nullptr);
    // Changing the province refills the city box and leaves a city selected, so the region is
    // complete although the city box was not touched.
    dialog.provinceBox()->setCurrentText(QStringLiteral("宁夏"));
    EXPECT_EQ(dialog.cityBox()->count(), 5);
    EXPECT_EQ(dialog.cityBox()->currentText(), QStringLiteral("石嘴山"));
    EXPECT_EQ(dialog.regionToSend(), QStringLiteral("宁夏,石嘴山"));
}

// Stored values that are displayed differently must still count as unchanged. For example "北京"
// appears as 北京 and 北京, and an empty address as "未知", yet pressing save may not turn either into
// an update.
TEST(QDialogUserInfo, UnchangedFormsSendNothing)
{
    AccountServer server;
    // The request is given a good answer although none is expected, so one sent by mistake is
    // recorded like any other and found by the check at the end.
    server.reply("/user/update", AccountServer::envelope(0, "ok"));
    ASSERT_TRUE(server.start());
    const struct
    {
        const char *name;
        QString address;
        int gender;
    } cases[] = {
        {"table pair", QStringLiteral("浙江,杭州"), 2},        {"empty address", QString(), 0},
        {"unknown gender", QStringLiteral("上海,徐汇"), -1},   {"no comma", QStringLiteral("北京"), 1},
        {"outside the table", QStringLiteral("火星,基地"), 1}, {"unknown twice", QStringLiteral("未知,未知"), 1},
    };
    for (const auto &c : cases) {
        setProfile(QStringLiteral("小诺"), c.address, c.gender);
        // New for each profile, so texts holds the boxes of this save alone.
        Answers answers;
        QDialogUserInfo dialog(nullptr);
        dialog.slotBtnSave();
        // Comparing the whole list demands exactly one box. ASSERT stops here because the flags
        // below belong to that box.
        ASSERT_EQ(answers.texts, QStringList(QStringLiteral("您没有修改用户信息，无需保存！"))) << c.name;
        // The three outcomes differ in their flags: 0x40 for nothing to save, 0x100 for a success
        // and 0x10 for a refusal.
        EXPECT_EQ(answers.flags.value(0), 0x40) << c.name;
        EXPECT_EQ(dialog.progressDialog(), nullptr) << c.name;
    }
    // A request would be sent asynchronously; the short wait gives it time to reach the server
    // before its absence is checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.seen("/user/update").isEmpty());
}

// The blocks run in order on one manager and one server. The picked avatar starts from the profile
// that the reset block left behind, so moving or removing a block changes what the next one begins
// with.
TEST(QDialogUserInfo, SavePaths)
{
    AccountServer server;
    server.reply("/user/update", AccountServer::envelope(0, "ok"));
    // The address in "value" is what the following update has to send as icon, which links the two
    // requests.
    server.reply("/api/common/img/upload",
                 AccountServer::envelope(0, "ok", "{\"value\":\"https://cdn.test/a.png\"}"));
    ASSERT_TRUE(server.start());
    QUserManager *users = QUserManager::instance();

    // A new nickname: the note and the unknown gender go back unchanged.
    setProfile(QStringLiteral("小诺"), QStringLiteral("上海,徐汇"), -1, QStringLiteral("我的签名"));
    {
        Answers answers;
        // Created after setProfile, so the single signal expected below comes from the save.
        QSignalSpy changed(users, &QUserManager::sigUserInfoChanged);
        QDialogUserInfo dialog(nullptr);
        dialog.nickNameEdit()->setText(QStringLiteral("诺诺"));
        ASSERT_TRUE(save(dialog));
        const QJsonObject sent = lastUpdate(server);
        EXPECT_EQ(sent.value("nickName").toString(), QStringLiteral("诺诺"));
        EXPECT_EQ(sent.value("note").toString(), QStringLiteral("我的签名"));
        EXPECT_EQ(sent.value("gender").toInt(), -1);
        EXPECT_EQ(sent.value("address").toString(), QStringLiteral("上海,徐汇"));
        // The icon field tells three cases apart: empty for an untouched avatar, "--" for a reset,
        // and the uploaded address for a new picture.
        EXPECT_EQ(sent.value("icon").toString(), QString());
        EXPECT_TRUE(server.seen("/api/common/img/upload").isEmpty());
        // The pointer is null again after the result, which lets the next save() tell whether a
        // new request was started.
        EXPECT_EQ(dialog.progressDialog(), nullptr);
        EXPECT_EQ(answers.texts, QStringList(QStringLiteral("用户信息保存成功！")));
        EXPECT_EQ(answers.flags.value(0), 0x100);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(users->nickName(), QStringLiteral("诺诺"));
        EXPECT_EQ(users->gender(), -1);
        EXPECT_EQ(users->profile().note, QStringLiteral("我的签名"));
        // The dialog stays open; a second save without changes sends nothing.
        server.clearSeen();
        // The accepted values are now the stored ones, so comparing the form with them finds no
        // difference.
        dialog.slotBtnSave();
        EXPECT_EQ(answers.texts.last(), QStringLiteral("您没有修改用户信息，无需保存！"));
    }

    // Province "未知": the empty region is sent and then held.
    setProfile(QStringLiteral("小诺"), QStringLiteral("浙江,杭州"), 1);
    {
        Answers answers;
        QDialogUserInfo dialog(nullptr);
        // Entry 0 is "未知". Choosing it puts "未知" into the city box too, while a stored empty
        // address leaves that box empty.
        dialog.provinceBox()->setCurrentIndex(0);
        EXPECT_EQ(dialog.cityBox()->currentText(), QStringLiteral("未知"));
        ASSERT_TRUE(save(dialog));
        // The region "未知" goes out as an empty string, not as "未知,未知".
        EXPECT_EQ(lastUpdate(server).value("address").toString(), QString());
        EXPECT_EQ(users->profile().address, QString());
        server.clearSeen();
        // Stored is the empty address, shown is "未知" twice; the comparison must treat the two as
        // equal or each further save would send again.
        dialog.slotBtnSave();
        EXPECT_EQ(answers.texts.last(), QStringLiteral("您没有修改用户信息，无需保存！"));
        EXPECT_TRUE(server.seen("/user/update").isEmpty());
    }

    // Reset of the avatar: "--", no upload, the initial comes back.
    QImage old(64, 64, QImage::Format_ARGB32);
    old.fill(Qt::red);
    setProfile(QStringLiteral("小诺"), QStringLiteral("浙江,杭州"), 1);
    // Set after setProfile and before the dialog is constructed, since the dialog decides at
    // construction whether to offer the reset.
    users->profile().avatar = old;
    {
        Answers answers;
        QDialogUserInfo dialog(nullptr);
        EXPECT_FALSE(dialog.resetAvatarButton()->isHidden());
        EXPECT_EQ(dialog.changeAvatarButton()->text(), QStringLiteral("修改头像"));
        dialog.resetAvatarButton()->click();
        EXPECT_TRUE(dialog.resetAvatarButton()->isHidden());
        EXPECT_EQ(dialog.changeAvatarButton()->text(), QStringLiteral("添加头像"));
        // Forgets the earlier requests, so the upload check below speaks for this save alone.
        server.clearSeen();
        ASSERT_TRUE(save(dialog));
        EXPECT_EQ(lastUpdate(server).value("icon").toString(), QStringLiteral("--"));
        EXPECT_TRUE(server.seen("/api/common/img/upload").isEmpty());
        EXPECT_TRUE(users->profile().avatar.isNull());
        // A successful save also ends the avatar change; otherwise the same dialog would send it
        // again.
        EXPECT_FALSE(dialog.avatarChanged());
    }

    // A picked avatar is uploaded as a 360 x 360 PNG, then removed locally.
    {
        Answers answers;
        // File and pick action are queued first, because slotChangeAvatarRequested() runs the
        // whole choice before it returns.
        answers.files << picture(server, QStringLiteral("photo.png"), QSize(800, 600));
        answers.pick = [](QDialogImagePicker *picker) { picker->slotChoose(); };
        QDialogUserInfo dialog(nullptr);
        dialog.slotChangeAvatarRequested();
        EXPECT_TRUE(dialog.avatarChanged());
        // The 800 x 600 file arrives as a square of 360 x 360, the size in which it is also
        // uploaded and stored.
        EXPECT_EQ(dialog.pickedAvatar().size(), QSize(360, 360));
        EXPECT_FALSE(dialog.resetAvatarButton()->isHidden());
        server.clearSeen();
        ASSERT_TRUE(save(dialog));
        // value(0) yields a default-constructed entry when no upload was seen, so the test fails
        // at an assertion and not on an empty list.
        const AccountServer::Seen upload = server.seen("/api/common/img/upload").value(0);
        ASSERT_TRUE(upload.hasFile);
        EXPECT_EQ(upload.fileName, QByteArray("userhead_tmp.png"));
        // Decodes the bytes that reached the server, which proves that they are a readable picture
        // of the right size.
        EXPECT_EQ(QImage::fromData(upload.fileContent).size(), QSize(360, 360));
        // The address is known only from the upload's answer, so the upload has to be finished
        // before the update is sent.
        EXPECT_EQ(lastUpdate(server).value("icon").toString(), QStringLiteral("https://cdn.test/a.png"));
        EXPECT_EQ(users->profile().avatar.size(), QSize(360, 360));
        // The temporary file goes only after a success; the refused save in the next test expects
        // it to be still there.
        EXPECT_FALSE(QFileInfo::exists(QDialogUserInfo::temporaryAvatarPath()));
    }

    // Pick, then cancel the picker: nothing changes.
    {
        Answers answers;
        answers.files << picture(server, QStringLiteral("other.png"), QSize(400, 400));
        answers.pick = [](QDialogImagePicker *picker) { picker->slotNotChoose(); };
        QDialogUserInfo dialog(nullptr);
        dialog.slotChangeAvatarRequested();
        EXPECT_FALSE(dialog.avatarChanged());
        // The profile holds the avatar of the block before, but pickedAvatar() covers just a
        // choice made in this dialog.
        EXPECT_TRUE(dialog.pickedAvatar().isNull());
    }
}

// After a refusal the dialog keeps the user's input and the manager keeps the stored values, so
// the same dialog can be saved a second time.
TEST(QDialogUserInfo, ARefusedSaveIsShownAndChangesNothing)
{
    AccountServer server;
    // The replies are used in order: the first save gets an answer with code 2001, the second an
    // HTTP error.
    server.reply("/user/update", {ScriptedReply{200, AccountServer::envelope(2001, "昵称<b>含有</b>敏感词")},
                                  ScriptedReply{500, "{}"}});
    server.reply("/api/common/img/upload",
                 AccountServer::envelope(0, "ok", "{\"value\":\"https://cdn.test/a.png\"}"));
    ASSERT_TRUE(server.start());
    setProfile(QStringLiteral("小诺"), QStringLiteral("浙江,杭州"), 1);
    Answers answers;
    answers.files << picture(server, QStringLiteral("photo.png"), QSize(500, 500));
    answers.pick = [](QDialogImagePicker *picker) { picker->slotChoose(); };
    QDialogUserInfo dialog(nullptr);
    dialog.slotChangeAvatarRequested();
    dialog.nickNameEdit()->setText(QStringLiteral("新名字"));
    ASSERT_TRUE(save(dialog));
    // One box only: the refusal must not be followed by the success message.
    ASSERT_EQ(answers.texts.size(), 1);
    // The server's text, shown as plain text.
    EXPECT_EQ(answers.texts.at(0), QStringLiteral("昵称<b>含有</b>敏感词"));
    EXPECT_EQ(answers.flags.at(0), 0x10);
    EXPECT_EQ(dialog.progressDialog(), nullptr);
    // The picked avatar still counts as a change and its file stays on disk, so the next save can
    // send it again.
    EXPECT_TRUE(dialog.avatarChanged());
    EXPECT_TRUE(QFileInfo::exists(QDialogUserInfo::temporaryAvatarPath()));
    EXPECT_EQ(QUserManager::instance()->nickName(), QStringLiteral("小诺"));
    EXPECT_EQ(dialog.nickNameEdit()->text(), QStringLiteral("新名字"));

    // The form still differs from the stored profile, so this save does send a request.
    ASSERT_TRUE(save(dialog));
    // An HTTP 500 with an empty object has no message to show, so a general text takes its place.
    EXPECT_EQ(answers.texts.last(), QStringLiteral("网络错误或服务器错误"));
    EXPECT_TRUE(QUserManager::instance()->profile().avatar.isNull());
}

// Follows one edit through every step: picker, save, a second dialog built from the stored
// profile, and logout.
TEST(QDialogUserInfo, EditSaveReopen)
{
    AccountServer server;
    server.reply("/user/update", AccountServer::envelope(0, "ok"));
    server.reply("/api/common/img/upload",
                 AccountServer::envelope(0, "ok", "{\"value\":\"https://cdn.test/b.png\"}"));
    server.reply("/user/logout", AccountServer::envelope(0, "ok"));
    ASSERT_TRUE(server.start());
    setProfile(QStringLiteral("小诺"), QString(), 0, QStringLiteral("note"));
    // Declared outside the block because it is compared with the stored avatar after the picker
    // and the first dialog are gone.
    QImage chosen;
    {
        Answers answers;
        answers.files << picture(server, QStringLiteral("wide.png"), QSize(1200, 600));
        answers.pick = [&](QDialogImagePicker *picker) {
            QImagePickerWidget *view = picker->view();
            view->zoomIn();
            view->zoomIn();
            view->rotateRight(); // back to the lowest zoom, now 600 x 1200
            // The quarter turn swaps the sides of the 1200 x 600 file.
            EXPECT_EQ(view->picture().size(), QSize(600, 1200));
            view->zoomIn();
            // True means that the picture really moved, so the crop taken next is not the centred
            // one.
            EXPECT_TRUE(view->panBy(QPointF(0, -40)));
            picker->slotChoose();
            // Read after slotChoose() and copied, since the picker does not outlive the avatar
            // request.
            chosen = picker->image;
        };
        QDialogUserInfo dialog(nullptr);
        dialog.nickNameEdit()->setText(QStringLiteral("诺沃用户"));
        dialog.genderButton(QDialogUserInfo::GenderFemale)->click();
        // The province has to come first: choosing it refills the city box, which would discard a
        // city set earlier.
        dialog.provinceBox()->setCurrentText(QStringLiteral("广东"));
        dialog.cityBox()->setCurrentText(QStringLiteral("深圳"));
        dialog.slotChangeAvatarRequested();
        ASSERT_TRUE(save(dialog));
        EXPECT_EQ(answers.texts.last(), QStringLiteral("用户信息保存成功！"));
        const QJsonObject sent = lastUpdate(server);
        EXPECT_EQ(sent.value("address").toString(), QStringLiteral("广东,深圳"));
        EXPECT_EQ(sent.value("gender").toInt(), 2);
        EXPECT_EQ(sent.value("nickName").toString(), QStringLiteral("诺沃用户"));
    }
    // Built after the first dialog has been destroyed, so everything it shows comes from the
    // manager's profile.
    QDialogUserInfo again(nullptr);
    EXPECT_EQ(again.nickNameEdit()->text(), QStringLiteral("诺沃用户"));
    EXPECT_EQ(again.genderGroup()->checkedId(), 2);
    EXPECT_EQ(again.provinceBox()->currentText(), QStringLiteral("广东"));
    EXPECT_EQ(again.cityBox()->currentText(), QStringLiteral("深圳"));
    EXPECT_EQ(again.avatarLabel()->initial(), QStringLiteral("诺"));
    EXPECT_EQ(again.changeAvatarButton()->text(), QStringLiteral("修改头像"));
    EXPECT_FALSE(again.resetAvatarButton()->isHidden());
    // Compares the pixels: the crop from the picker must be stored as it was, not scaled or
    // encoded again with a loss.
    EXPECT_EQ(QUserManager::instance()->profile().avatar, chosen);

    // Logging out closes the dialog at once with result 7.
    QSignalSpy closed(&again, &QDialogEx::signalClosed);
    QSignalSpy status(QUserManager::instance(), &QUserManager::sigUserStatusChanged);
    again.show();
    again.logoutButton()->click();
    // Checked without any waiting, so the dialog must close during the click and not after the
    // server's answer.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(again.result, 7);
    // First argument of the first status signal; value() gives 0 when no signal came, which
    // differs from the expected 4.
    EXPECT_EQ(status.value(0).value(0).toInt(), 4);
    EXPECT_FALSE(QUserManager::instance()->isLoggedIn());
}
