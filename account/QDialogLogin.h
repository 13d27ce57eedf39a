#pragma once

// The modal window in which a user signs in with a phone number: by
// password (page 0), by an SMS code (1), by creating an account (2), or by
// resetting a forgotten password in two steps (3 verify the phone, 4 set the
// new password). It checks the input locally, shows progress on its buttons,
// the server's messages, the 60-second resend countdown of the SMS buttons
// and an image captcha when the server asks for one (SMS result 1022). It
// does no network work itself: every request goes through QUserManager.
//
// Results (QDialogEx::result): 7 after a successful login or registration,
// 1 when the user closed the window, -1 when it was closed through the
// frame's chrome close button (id 16).
//
// The widgets carry object names for tests and style sheets: "phone<page>",
// "password0", "imageCode<page>", "smsCode<page>", "captchaRow<page>",
// "captcha<page>", "captchaRefresh<page>", "getCode<page>", "error<page>",
// "primary<page>", "registerPassword", "registerConfirm", "newPassword",
// "newConfirm", "AuthVerifiedPhoneChip", "resetBack".

#include "widgets/frameless/QDialogEx.h"

#include <QImage>
#include <QPointer>

class QKeyEvent;
class QLabel;
class QLineEditKx;
class QLoginTitleBar;
class QImageCodeWidget;
class QPasswordLineEditKx;
class QPushButtonKx;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

class QDialogLogin : public QDialogEx
{
    Q_OBJECT

public:
    enum LoginPage {
        PagePasswordLogin = 0,
        PageCodeLogin = 1,
        PageRegister = 2,
        PageFindPassword = 3,
        PageResetPassword = 4,
        PageCount = 5
    };
    Q_ENUM(LoginPage)
    static constexpr int kCountdownSeconds = 60;

    // Opens the dialog and returns its result; while one is open, brings
    // that one to the front and returns its result instead. Without a
    // parent the dialog is parented to the default parent (the main window).
    static int execLogin(QWidget *parent);
    static void setDefaultParent(QWidget *window);

    explicit QDialogLogin(QWidget *parent);

    // Shows a page with its title texts; other numbers only move the stack.
    void setPage(int page);
    int currentPage() const;
    QLoginTitleBar *titleBar() const { return m_titleBar; }
    QTimer *countdownTimer() const { return m_timer; }

    // True for exactly 11 characters; else false with the message to show.
    static bool validatePhone(const QString &phone, QString &message);

public slots:
    void slotRefreshCodeClicked();
    void slotRefreshImageCodeClicked();
    void slotBtnAccountLoginClicked();
    void slotBtnCodeLoginClicked();
    void slotBtnRegistClicked();
    void slotBtnResetClicked();
    void slotBtnFindNextClicked();
    void slotLoginResult(int ret, QString sErrorMsg);
    void slotRegResult(int ret, QString sErrorMsg);
    void slotResetPwdResult(int ret, QString sErrorMsg);
    void slotUserRefreshVerifyResult(int ret, int nSrc, QString sErrorMsg);
    void slotUserRefreshImageResult(int ret, int nSrc, QImage image, qulonglong reqId);
    void slotTimeout();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Page builders (QDialogLoginPages.cpp).
    QWidget *createPasswordLoginPage();
    QWidget *createCodeLoginPage();
    QWidget *createRegisterPage();
    QWidget *createFindPasswordPage();
    QWidget *createResetPasswordPage();
    QLabel *createFieldLabel(const QString &text);
    // The white page with its frame; the caller fills `form` and `footer`.
    QWidget *createPageFrame(int page, QWidget *formHost, QLayout *footer);
    QLineEditKx *createPhoneEdit(int page);
    QPasswordLineEditKx *createPasswordEdit(const QString &name, const QString &placeholder);
    QWidget *createCaptchaRow(int page);
    QLayout *createSmsRow(int page, int textPixelSize);
    QLabel *createErrorLabel(int page);
    QPushButtonKx *createPrimaryButton(int page, const QString &text);
    QPushButtonKx *createLink(const QString &text, int pixelSize = 12);
    QLayout *createFooter(const QString &leftLink, int leftPage, const QString &caption, const QString &rightLink,
                          int rightPage);
    void showPageOnClick(QPushButtonKx *button, int page);

    void fetchImageCode(int page);
    void sendSmsCode(const QString &phone, const QString &imageCode, int page);
    void startSmsCountdown(QPushButtonKx *button);
    void resetSmsButton(QPushButtonKx *button);
    bool tickSmsCountdown(QPushButtonKx *button);
    static int senderPage(QObject *sender);
    static bool validSmsPage(int page) { return page >= PageCodeLogin && page <= PageFindPassword; }
    // The password checks of registration and reset: warnings on the edits.
    static bool checkPasswords(QLineEditKx *password, QLineEditKx *confirm);
    void finishSuccessfulLogin();

    QLoginTitleBar *m_titleBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    // Per page (index = page number; null where a page has no such part).
    QLineEditKx *m_phone[PageCount] = {};
    QLineEditKx *m_imageCode[PageCount] = {};
    QLineEditKx *m_smsCode[PageCount] = {};
    QWidget *m_captchaRow[PageCount] = {};
    QImageCodeWidget *m_captcha[PageCount] = {};
    QPushButtonKx *m_refresh[PageCount] = {};
    QPushButtonKx *m_getCode[PageCount] = {};
    QLabel *m_error[PageCount] = {};
    QPushButtonKx *m_primary[PageCount] = {};
    QPasswordLineEditKx *m_password = nullptr;         // page 0
    QPasswordLineEditKx *m_registerPassword = nullptr; // page 2
    QPasswordLineEditKx *m_registerConfirm = nullptr;
    QPasswordLineEditKx *m_newPassword = nullptr; // page 4
    QPasswordLineEditKx *m_newConfirm = nullptr;
    QLabel *m_phoneChip = nullptr;
    QPushButtonKx *m_backLink = nullptr;
    QTimer *m_timer = nullptr;
    qulonglong m_captchaRequests[PageCount] = {};
};
