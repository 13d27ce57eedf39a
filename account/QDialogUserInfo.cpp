/*
 * Edits the profile held by QUserManager through a form that is filled once, in the constructor.
 * Saving is a round trip: slotBtnSave compares the form with the profile and sends it, and
 * slotModifyInfoResult copies the form into the profile once the answer is a success. A pending
 * avatar is described by m_avatarChanged and m_pickedAvatar together, where a change with a null
 * image means removal. m_filledRegion remembers what the region boxes first showed, so that a
 * stored address they cannot express survives a save.
 */
#include "QDialogUserInfo.h"

#include "AccountDialogFrame.h"
#include "QDialogImagePicker.h"
#include "core/Account/AccountLogging.h"
#include "core/AtomicFile.h"
#include "core/ImageHelpers.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "core/RegionTable.h"
#include "platform/base/userfolders.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/QAvatarLabelLw.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRadioButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFrame *makeDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E8EAEF;"));
    return line;
}

// Also creates the folder, so that a later write of the avatar finds it. A file that cannot be
// removed is only logged and does not stop the save.
void removeTemporaryAvatar()
{
    const QString path = QDialogUserInfo::temporaryAvatarPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path) && !QFile::remove(path))
        qCWarning(lcAccount, "cannot remove the temporary avatar file");
}

} // namespace

QDialogUserInfo::QDialogUserInfo(QWidget *parent)
    : QDialogEx(parent, 8)
{
    buildContent(buildAccountDialogFrame(this, tr("用户资料"), 400, 534));
    // Has to run before the province box is connected: selecting the stored province would
    // otherwise run slotComboProvinceIndexChanged, which refills the city box. fill() loads the
    // cities itself for that reason.
    fill();

    connect(m_changeAvatar, &QPushButton::clicked, this, &QDialogUserInfo::slotChangeAvatarRequested);
    connect(m_resetAvatar, &QPushButton::clicked, this, &QDialogUserInfo::slotResetAvatarRequested);
    connect(m_save, &QPushButton::clicked, this, &QDialogUserInfo::slotBtnSave);
    connect(m_logout, &QPushButton::clicked, this, &QDialogUserInfo::slotBtnExit);
    connect(m_province, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QDialogUserInfo::slotComboProvinceIndexChanged);
    // The signal comes from the shared manager, so the slot must cope with a result that arrives
    // while no progress box is open.
    connect(QUserManager::instance(), &QUserManager::sigUserModifyResult, this,
            &QDialogUserInfo::slotModifyInfoResult);
}

QDialogUserInfo::~QDialogUserInfo() = default;

QString QDialogUserInfo::temporaryAvatarPath()
{
    return platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("userhead_tmp.png"));
}

QRadioButtonKx *QDialogUserInfo::genderButton(Gender gender) const
{
    return qobject_cast<QRadioButtonKx *>(m_genderGroup->button(gender));
}

// Creates all widgets that fill() and the constructor's connections use, so it has to run before
// both.
void QDialogUserInfo::buildContent(QWidget *panel)
{
    // Avatar section.
    auto *avatarSection = new QWidget(panel);
    avatarSection->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Of the 158 pixels the avatar takes 72, the two gaps 18 and 8 and the bottom margin 16, which
    // leaves 44 for the buttons and the hint.
    avatarSection->setFixedHeight(158);
    m_avatar = new QAvatarLabelLw(72, QAvatarLabelLw::StyleProfile, avatarSection);
    m_avatar->setObjectName(QStringLiteral("avatarLabel"));
    auto *avatarRow = new QHBoxLayout;
    avatarRow->setContentsMargins(0, 0, 0, 0);
    avatarRow->addStretch();
    avatarRow->addWidget(m_avatar);
    avatarRow->addStretch();

    m_changeAvatar = new QPushButtonKx(tr("修改头像"), QPushButtonKx::StyleOutline, avatarSection);
    m_changeAvatar->setSizePreset(QPushButtonKx::SizeSmall);
    m_resetAvatar = new QPushButtonKx(tr("重置头像"), QPushButtonKx::StyleDangerOutline, avatarSection);
    m_resetAvatar->setSizePreset(QPushButtonKx::SizeSmall);
    auto *avatarButtons = new QHBoxLayout;
    avatarButtons->setContentsMargins(0, 0, 0, 0);
    avatarButtons->setSpacing(8);
    avatarButtons->addStretch();
    avatarButtons->addWidget(m_changeAvatar);
    avatarButtons->addWidget(m_resetAvatar);
    avatarButtons->addStretch();

    auto *hint = new QLabel(tr("支持 JPG、JPEG、PNG 格式"), avatarSection);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:11px;background:transparent;"));

    auto *avatarLayout = new QVBoxLayout(avatarSection);
    avatarLayout->setContentsMargins(0, 0, 0, 16);
    avatarLayout->setSpacing(0);
    avatarLayout->setAlignment(Qt::AlignHCenter);
    auto *avatarRowHolder = new QWidget(avatarSection);
    avatarRowHolder->setFixedHeight(72);
    // Installing the row as this widget's layout also moves the avatar label under it, although
    // the label was created as a child of the section.
    avatarRowHolder->setLayout(avatarRow);
    avatarLayout->addWidget(avatarRowHolder);
    avatarLayout->addSpacing(18);
    avatarLayout->addLayout(avatarButtons);
    avatarLayout->addSpacing(8);
    avatarLayout->addWidget(hint);

    // Form rows.
    m_phone = new QLabel(panel);
    m_phone->setObjectName(QStringLiteral("phoneLabel"));
    m_phone->setTextFormat(Qt::PlainText);
    m_phone->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:13px;background:transparent;"));

    m_nickName = new QLineEditKx(panel);
    m_nickName->setObjectName(QStringLiteral("nickName"));
    m_nickName->setFixedHeight(36);

    auto *genderField = new QWidget(panel);
    auto *genderRow = new QHBoxLayout(genderField);
    genderRow->setContentsMargins(0, 0, 0, 0);
    genderRow->setSpacing(14);
    m_genderGroup = new QButtonGroup(this);
    m_genderGroup->setExclusive(true);
    // The ids are the Gender values themselves, so the group's checked id can be compared with the
    // stored gender and sent without conversion. QT_TR_NOOP only marks the texts; the translation
    // happens in the loop below.
    const struct
    {
        const char *text;
        Gender id;
    } genders[] = {
        {QT_TR_NOOP("男"), GenderMale}, {QT_TR_NOOP("女"), GenderFemale}, {QT_TR_NOOP("保密"), GenderSecret}};
    for (const auto &g : genders) {
        auto *button = new QRadioButtonKx(tr(g.text), genderField);
        // The group alone decides; an unknown gender leaves all three unchecked.
        button->setAutoExclusive(false);
        m_genderGroup->addButton(button, g.id);
        genderRow->addWidget(button);
    }
    genderRow->addStretch();

    auto *regionField = new QWidget(panel);
    auto *regionRow = new QHBoxLayout(regionField);
    regionRow->setContentsMargins(0, 0, 0, 0);
    regionRow->setSpacing(8);
    m_province = new QComboBoxKx(regionField);
    m_province->setObjectName(QStringLiteral("province"));
    m_city = new QComboBoxKx(regionField);
    m_city->setObjectName(QStringLiteral("city"));
    for (QComboBoxKx *box : {m_province, m_city}) {
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->setFixedHeight(36);
        regionRow->addWidget(box, 1);
    }

    // Bottom buttons.
    m_save = new QPushButtonKx(tr("保存"), QPushButtonKx::StylePrimary, panel);
    m_save->setMinimumWidth(108);
    m_logout = new QPushButtonKx(tr("退出登录"), QPushButtonKx::StyleDangerOutline, panel);
    m_logout->setMinimumWidth(108);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 16, 0, 0);
    buttonRow->setSpacing(10);
    buttonRow->addStretch();
    buttonRow->addWidget(m_save);
    buttonRow->addWidget(m_logout);
    buttonRow->addStretch();
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(0, 18, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(makeDivider(panel));
    bottom->addLayout(buttonRow);

    auto *content = new QVBoxLayout(panel);
    content->setContentsMargins(22, 20, 22, 22);
    content->setSpacing(0);
    content->addWidget(avatarSection);
    content->addWidget(makeDivider(panel));
    content->addSpacing(16);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    rows->addWidget(makeFormRow(tr("手机号"), m_phone));
    rows->addWidget(makeFormRow(tr("昵称"), m_nickName));
    rows->addWidget(makeFormRow(tr("性别"), genderField));
    rows->addWidget(makeFormRow(tr("地区"), regionField));
    content->addLayout(rows);
    // The rows do not fill the fixed height: the space goes above the buttons.
    content->addStretch(1);
    content->addLayout(bottom);
}

// Takes a field that already has a parent and moves it into a new row under that same parent. The
// parent is read first, because setParent below changes it.
QWidget *QDialogUserInfo::makeFormRow(const QString &caption, QWidget *field)
{
    auto *row = new QWidget(field->parentWidget());
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makeRowLabel(caption));
    field->setParent(row);
    layout->addWidget(field, 1);
    return row;
}

// The label has no parent until the caller adds it to a layout. Its fixed width makes the fields
// of all rows start at the same x position.
QLabel *QDialogUserInfo::makeRowLabel(const QString &caption)
{
    auto *label = new QLabel(caption);
    label->setFixedWidth(68);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color:#5C6178;font-size:12px;background:transparent;"));
    return label;
}

// The side in device pixels of the 72-pixel avatar label: a ratio of 1.5 gives 108. The int
// conversion drops any fraction.
int QDialogUserInfo::avatarSide() const
{
    return int(devicePixelRatioFor(nullptr) * 72);
}

// Loads the held profile into the form. It leaves m_pickedAvatar and m_avatarChanged alone, as a
// stored avatar is not a pending change.
void QDialogUserInfo::fill()
{
    QUserManager *users = QUserManager::instance();
    m_province->clear();
    m_province->addItems(ProvinceList());
    m_city->clear();
    // A province that the table does not hold gives an empty list here; selectCity can still add
    // the stored city to it.
    m_city->addItems(QStaticManager::instance()->regionMap().value(users->addressPart(0)));

    m_phone->setText(users->account(true));
    m_nickName->setText(users->nickName());

    // button() returns null for an id that was never added, such as -1, and then no button gets
    // checked.
    QAbstractButton *gender = m_genderGroup->button(users->gender());
    if (gender)
        gender->setChecked(true);

    selectProvince(users->addressPart(0));
    selectCity(users->addressPart(1));
    // Has to follow both selections, since it records what the boxes show after them and
    // regionToSend compares against exactly that text.
    m_filledRegion = formRegion();

    refreshAvatarInitial();
    showAvatar(users->avatarPixmap(avatarSide(), avatarSide()));
}

void QDialogUserInfo::refreshAvatarInitial()
{
    m_nickNameInitial = QUserManager::instance()->nickNameInitial();
    m_avatar->setName(m_nickNameInitial);
}

// Shows a stored avatar and matches the buttons to it: with none there is nothing to reset, so
// that button goes and the other one offers to add a picture.
void QDialogUserInfo::showAvatar(const QPixmap &pixmap)
{
    if (pixmap.isNull()) {
        m_avatar->setPixmap(QPixmap());
        m_resetAvatar->hide();
        m_changeAvatar->setText(tr("添加头像"));
        return;
    }
    m_avatar->setPixmap(pixmap);
    m_resetAvatar->show();
    m_changeAvatar->setText(tr("修改头像"));
}

// Text missing from the list is appended and selected, so a stored place outside the table is
// still shown: in a box of 3 entries it becomes index 3. Empty text changes nothing, which leaves
// the entry that was already selected.
void QDialogUserInfo::selectItem(QComboBox *box, const QString &text)
{
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
        box->setCurrentIndex(at);
    } else if (!text.isEmpty()) {
        box->addItem(text);
        box->setCurrentIndex(box->count() - 1);
    }
}

void QDialogUserInfo::selectProvince(const QString &text)
{
    selectItem(m_province, text);
}

void QDialogUserInfo::selectCity(const QString &text)
{
    selectItem(m_city, text);
}

// Looks the cities up by the province's text, not its index, so a province that selectItem
// appended simply finds none. The earlier city choice is lost, even when the user returns to the
// first province.
void QDialogUserInfo::slotComboProvinceIndexChanged(int nIndex)
{
    Q_UNUSED(nIndex)
    const QStringList cities = QStaticManager::instance()->regionMap().value(m_province->currentText());
    m_city->clear();
    m_city->addItems(cities);
}

// The first province entry stands for no region and gives an empty string. Otherwise the two texts
// are joined by a comma, which stays even if the city box is empty, as in "X,".
QString QDialogUserInfo::formRegion() const
{
    if (m_province->currentIndex() == 0)
        return QString();
    return QStringLiteral("%1,%2").arg(m_province->currentText(), m_city->currentText());
}

// Compares what the boxes show now with what they showed when filled, not with the stored text. A
// user who picks another region and then returns to the first one, city included, therefore sends
// the stored address again.
QString QDialogUserInfo::regionToSend() const
{
    const QString region = formRegion();
    return region == m_filledRegion ? QUserManager::instance()->profile().address : region;
}

int QDialogUserInfo::checkedGender() const
{
    // -1 when no button is checked: the gender is still unknown.
    return m_genderGroup->checkedId();
}

// Sends the form only if something differs from the profile. The answer arrives later through
// sigUserModifyResult, so nothing after the request may assume that it succeeded.
void QDialogUserInfo::slotBtnSave()
{
    QUserManager *users = QUserManager::instance();
    const QString nickName = m_nickName->text();
    const QString region = regionToSend();
    const int gender = checkedGender();
    // For an untouched region, regionToSend returns the stored address, so addressPart(-1) has to
    // yield that same whole text for the comparison to hold.
    if (nickName == users->nickName() && !m_avatarChanged && region == users->addressPart(-1)
        && gender == users->gender()) {
        MessageDialog::showMessage(this, tr("您没有修改用户信息，无需保存！"), tr("用户信息"), 0x40, tr("确定"));
        return;
    }

    // The pointer is reset when a result arrives, so each new save normally builds a fresh box;
    // one that still exists is reused.
    if (!m_progressDialog) {
        m_progressDialog = new QProgressMessageDialog(this, tr("用户信息"));
        m_progressDialog->hasButtonRow = false;
        m_progressDialog->buildBody();
        m_progressDialog->setMessage(tr("正在保存用户信息，请稍候..."), QString());
        m_progressDialog->setProgress(100);
    }
    // show() returns at once, unlike exec(), so the request below goes out while the box is
    // visible.
    m_progressDialog->show();

    // The old file goes first: if writing the new picture fails, an avatar from an earlier attempt
    // must not be uploaded in its place.
    removeTemporaryAvatar();
    QString avatarFile;
    // Assumes a reset: a change without a picked image asks for removal and sends no file. A
    // picked image turns this off below and names the file instead.
    bool removeAvatar = m_avatarChanged;
    if (!m_pickedAvatar.isNull()) {
        avatarFile = temporaryAvatarPath();
        removeAvatar = false;
        QByteArray png;
        // The PNG is encoded in memory first, so the file is written in one step from finished
        // data. If the encoding itself fails, nothing is written and the logged error text is
        // empty.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QString error;
        // A file that could not be written fails the upload, which reports it.
        if (!m_pickedAvatar.save(&buffer, "PNG") || !writeFileAtomically(avatarFile, png, &error))
            qCWarning(lcAccount, "cannot write the avatar to upload: %s", qUtf8Printable(error));
    }
    // The profile stays untouched here. It is updated only after a success, so after a failure the
    // next save still compares with the old values.
    users->modifyUserInfo(nickName, users->profile().note, avatarFile, removeAvatar, region, gender);
}

// Reads the values from the form again instead of keeping a copy of what was sent, so the form
// must not change between the request and its result.
void QDialogUserInfo::slotModifyInfoResult(int ret, QString sErorMsg)
{
    // The box is closed and forgotten before any message appears, so it does not stay open behind
    // the message.
    if (m_progressDialog) {
        m_progressDialog->result = ResultNo;
        m_progressDialog->close();
        m_progressDialog = nullptr;
    }
    if (ret != 0) {
        MessageDialog::showMessage(this, sErorMsg, tr("用户信息"), 0x10, tr("确定"));
        return;
    }
    QUserManager *users = QUserManager::instance();
    // A reference, so the assignments below change the profile held by the manager and not a copy.
    UserProfile &profile = users->profile();
    // The profile holds what the server now holds: the values just sent.
    profile.address = regionToSend();
    profile.gender = checkedGender();
    profile.nickName = m_nickName->text();
    if (m_avatarChanged) {
        // After a reset the picked image is null, so this clears the held avatar as well.
        profile.avatar = m_pickedAvatar;
        m_avatarChanged = false;
    }
    // Must stay below the address assignment. regionToSend compares with the old value; updated
    // first, the two would match and the profile would keep its former address.
    m_filledRegion = formRegion();
    // Reads the initial back from the manager, so the new nickname has to be in the profile by
    // now.
    refreshAvatarInitial();
    // Comes after all profile fields are set, so that whoever reacts to it reads the new values.
    users->notifyUserInfoChanged();
    removeTemporaryAvatar();
    MessageDialog::showMessage(this, tr("用户信息保存成功！"), tr("用户信息"), 0x100, tr("确定"));
}

void QDialogUserInfo::slotBtnExit()
{
    QUserManager::instance()->logout();
    result = ResultNo;
    close();
}

// Only prepares a change; nothing is sent before the save. Cancelling the file dialog, or leaving
// the picker without an image, keeps the avatar and any earlier pick as they were.
void QDialogUserInfo::slotChangeAvatarRequested()
{
    const QString path = filedialogs::getOpenFileName(this, m_changeAvatar->text(), QString(),
                                                      tr("图片文件") + QStringLiteral(" (*.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        return;
    QImage picked;
    {
        QDialogImagePicker picker(path, this);
        picker.exec();
        // The image is taken out before the block ends, because the picker is destroyed there.
        picked = picker.image;
    }
    if (picked.isNull())
        return;
    // The round cut and the reduced size are for the label only; the image kept for upload below
    // is the picker's own result.
    const QPixmap preview = QPixmap::fromImage(circularImage(picked, avatarSide()));
    m_avatar->setPixmap(preview);
    if (preview.isNull()) {
        m_changeAvatar->setText(tr("添加头像"));
        m_resetAvatar->hide();
        return;
    }
    m_pickedAvatar = picked;
    m_avatarChanged = true;
    m_changeAvatar->setText(tr("修改头像"));
    m_resetAvatar->show();
}

// Drops a picked but unsaved image too. With the flag set and no image, the next save asks for the
// avatar's removal.
void QDialogUserInfo::slotResetAvatarRequested()
{
    m_pickedAvatar = QImage();
    m_avatarChanged = true;
    m_avatar->setPixmap(QPixmap());
    m_changeAvatar->setText(tr("添加头像"));
    m_resetAvatar->hide();
}
