#pragma once

// The modal "用户资料" dialog of the logged-in user: the avatar (change
// through the picker, or reset), the masked phone number, the nickname, the
// gender and the region (province and city from the region table). "保存"
// sends the changes through QUserManager::modifyUserInfo and, on success,
// writes them into the held profile so that the account card and a dialog
// opened later show them; "退出登录" logs out and closes.
//
// What a caller and a user may rely on:
// - A save without any change sends nothing ("您没有修改用户信息，无需保存！").
//   The form counts as unchanged when the nickname, the gender and the
//   region read as they did when the dialog opened and no avatar was picked
//   or reset.
// - A stored gender other than 0, 1 or 2 (-1: unknown) checks no button
//   and is sent back unchanged until the user picks one.
// - A region left as the dialog showed it is sent as stored (a stored text
//   that the table does not hold, or one without a comma, is kept as it
//   was); province "未知" sends the empty region. The profile then holds
//   exactly what was sent.
// - The user's note is sent with every save, so that it is kept.
// - While a save runs a progress box covers the dialog; its result closes
//   the box and shows success or the server's message (plain text). A
//   failed save leaves the form and the picked avatar as they were.
// - The avatar being saved is written to <install>/cache/userhead_tmp.png,
//   which is removed after a successful save.
//
// Result: 7 when closed by the title bar or by logging out.

#include "widgets/frameless/QDialogEx.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QImage>
#include <QPointer>
#include <QString>

class QAvatarLabelLw;
class QButtonGroup;
class QComboBox;
class QComboBoxKx;
class QLabel;
class QLineEditKx;
class QPushButtonKx;
class QRadioButtonKx;
class QWidget;

class QDialogUserInfo : public QDialogEx
{
    Q_OBJECT

public:
    enum Gender { GenderSecret = 0, GenderMale = 1, GenderFemale = 2 };
    Q_ENUM(Gender)

    explicit QDialogUserInfo(QWidget *parent);
    ~QDialogUserInfo() override;

    // The temporary avatar file of a save.
    static QString temporaryAvatarPath();

    QAvatarLabelLw *avatarLabel() const { return m_avatar; }
    QLabel *phoneLabel() const { return m_phone; }
    QLineEditKx *nickNameEdit() const { return m_nickName; }
    QButtonGroup *genderGroup() const { return m_genderGroup; }
    QRadioButtonKx *genderButton(Gender gender) const;
    QComboBoxKx *provinceBox() const { return m_province; }
    QComboBoxKx *cityBox() const { return m_city; }
    QPushButtonKx *changeAvatarButton() const { return m_changeAvatar; }
    QPushButtonKx *resetAvatarButton() const { return m_resetAvatar; }
    QPushButtonKx *logoutButton() const { return m_logout; }
    QProgressMessageDialog *progressDialog() const { return m_progressDialog; }
    const QImage &pickedAvatar() const { return m_pickedAvatar; }
    bool avatarChanged() const { return m_avatarChanged; }

    // The region as the form would send it now.
    QString regionToSend() const;

public slots:
    void slotComboProvinceIndexChanged(int nIndex);
    void slotBtnSave();
    void slotBtnExit();
    void slotChangeAvatarRequested();
    void slotResetAvatarRequested();
    void slotModifyInfoResult(int ret, QString sErorMsg);

private:
    void buildContent(QWidget *panel);
    QWidget *makeFormRow(const QString &caption, QWidget *field);
    QLabel *makeRowLabel(const QString &caption);
    void fill();
    void refreshAvatarInitial();
    void showAvatar(const QPixmap &pixmap);
    static void selectItem(QComboBox *box, const QString &text);
    void selectProvince(const QString &text);
    void selectCity(const QString &text);
    QString formRegion() const;
    int checkedGender() const;
    int avatarSide() const;

    QAvatarLabelLw *m_avatar = nullptr;
    QLabel *m_phone = nullptr;
    QLineEditKx *m_nickName = nullptr;
    QButtonGroup *m_genderGroup = nullptr;
    QComboBoxKx *m_province = nullptr;
    QComboBoxKx *m_city = nullptr;
    QPushButtonKx *m_changeAvatar = nullptr;
    QPushButtonKx *m_resetAvatar = nullptr;
    QPushButtonKx *m_save = nullptr;
    QPushButtonKx *m_logout = nullptr;

    QImage m_pickedAvatar;
    bool m_avatarChanged = false;
    QString m_nickNameInitial;
    // The region the form showed when it was filled; left so, the stored
    // address is what is sent.
    QString m_filledRegion;
    QPointer<QProgressMessageDialog> m_progressDialog;
};
