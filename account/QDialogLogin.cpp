/*
 * Runs login, registration and password reset as five pages of one stack. The pages' controls are
 * kept in arrays indexed by page number, so the captcha, SMS and error code serves several pages.
 * Clicks validate the fields, lock them and send a request through QUserManager; its signals bring
 * the answers to the result slots, which unlock the fields and either close the dialog or show the
 * error. A single timer drives the SMS countdowns, and the reset page sends the phone and code
 * typed on the find-password page.
 */
#include "QDialogLogin.h"

#include "QImageCodeWidget.h"
#include "QLoginTitleBar.h"
#include "core/Manager/QUserManager.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPasswordLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<QWidget> &defaultParent()
{
    // The QPointer turns null when the window is destroyed, so execLogin() then passes no parent
    // instead of a dangling one.
    static QPointer<QWidget> window;
    return window;
}

struct PageTexts
{
    const char *title;
    const char *subtitle;
};

// Indexed by page number, so the rows must keep the order in which the constructor adds the pages.
// The macro only marks the texts for translation; setPage() translates them.
const PageTexts kPageTexts[QDialogLogin::PageCount] = {
    {QT_TRANSLATE_NOOP("QDialogLogin", "欢迎回来"), QT_TRANSLATE_NOOP("QDialogLogin", "登录你的诺沃宝盒帐号")},
    {QT_TRANSLATE_NOOP("QDialogLogin", "欢迎回来"), QT_TRANSLATE_NOOP("QDialogLogin", "使用手机验证码快速登录")},
    {QT_TRANSLATE_NOOP("QDialogLogin", "创建帐号"), QT_TRANSLATE_NOOP("QDialogLogin", "填写信息一步完成注册")},
    {QT_TRANSLATE_NOOP("QDialogLogin", "找回密码"), QT_TRANSLATE_NOOP("QDialogLogin", "验证注册手机号")},
    {QT_TRANSLATE_NOOP("QDialogLogin", "重置密码"), QT_TRANSLATE_NOOP("QDialogLogin", "设置新的登录密码")},
};

void setEditsEnabled(std::initializer_list<QWidget *> widgets, bool enabled)
{
    for (QWidget *w : widgets) {
        // Null entries are skipped, so a list may name a field that was not created.
        if (w)
            w->setEnabled(enabled);
    }
}

} // namespace

void QDialogLogin::setDefaultParent(QWidget *window)
{
    defaultParent() = window;
}

// Shows the login dialog and blocks until it closes. If one exists already, a second call brings
// that one forward and waits for it, so both callers get the outcome of the same dialog.
int QDialogLogin::execLogin(QWidget *parent)
{
    QDialogLogin *open = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if ((open = qobject_cast<QDialogLogin *>(w)))
            break;
    }
    if (open) {
        // The dialog belongs to another caller and may disappear while the loop below runs; the
        // guard keeps the handler from reading its result after that.
        QPointer<QDialogLogin> guard(open);
        open->show();
        open->raise();
        open->activateWindow();
        int result = -1;
        QEventLoop loop;
        // The loop is the receiver, which ties the connection to this call. The lambda refers to
        // local variables, and the dialog may outlive them.
        connect(open, &QDialogEx::signalClosed, &loop, [&] {
            if (guard)
                result = guard->result;
            loop.quit();
        });
        // Ends the wait when the dialog is destroyed without reporting a close; result then stays
        // -1.
        connect(open, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
        return result;
    }
    QDialogLogin dialog(parent ? parent : defaultParent().data());
    return dialog.exec();
}

QDialogLogin::QDialogLogin(QWidget *parent)
    : QDialogEx(parent, 8)
{
    helper()->setResizable(false);
    helper()->setFixedContentSize(360, 464);

    m_titleBar = new QLoginTitleBar(this);
    m_titleBar->setTitle(tr("欢迎回来"));
    m_titleBar->setSubtitle(tr("登录你的诺沃宝盒帐号"));
    helper()->titleHeight = m_titleBar->height();

    m_stack = new QStackedWidget(this);
    // The order of these calls gives each page its index, which has to match the page constants.
    m_stack->addWidget(createPasswordLoginPage());
    m_stack->addWidget(createCodeLoginPage());
    m_stack->addWidget(createRegisterPage());
    m_stack->addWidget(createFindPasswordPage());
    m_stack->addWidget(createResetPasswordPage());

    auto *layout = new QVBoxLayout(centralContent());
    layout->setSpacing(0);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_stack, 1);

    setPage(PagePasswordLogin);

    // Ticks once a second, but runs only while a countdown is active: startSmsCountdown() starts
    // it and slotTimeout() stops it.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &QDialogLogin::slotTimeout);

    QUserManager *users = QUserManager::instance();
    connect(users, &QUserManager::sigUserLoginResult, this, &QDialogLogin::slotLoginResult);
    connect(users, &QUserManager::sigUserRegisterResult, this, &QDialogLogin::slotRegResult);
    connect(users, &QUserManager::sigUserResetResult, this, &QDialogLogin::slotResetPwdResult);
    connect(users, &QUserManager::sigUserRefreshVerifyResult, this, &QDialogLogin::slotUserRefreshVerifyResult);
    connect(users, &QUserManager::sigUserRefreshImageResult, this, &QDialogLogin::slotUserRefreshImageResult);
    connect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int id) {
        if (id == QFramelessWindowHelper::ChromeCloseButton) {
            // Closing without a login gives -1, as opposed to the 7 of finishSuccessfulLogin().
            result = -1;
            close();
        }
    });
}

void QDialogLogin::setPage(int page)
{
    m_stack->setCurrentIndex(page);
    // The stack ignores an index it does not have, but the text table would be read out of bounds.
    if (page < 0 || page >= PageCount)
        return;
    m_titleBar->setTitle(tr(kPageTexts[page].title));
    m_titleBar->setSubtitle(tr(kPageTexts[page].subtitle));
}

int QDialogLogin::currentPage() const
{
    return m_stack->currentIndex();
}

void QDialogLogin::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter act as a click on the current page's main button, and the key
    // goes no further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int page = currentPage();
        if (page >= 0 && page < PageCount && m_primary[page])
            m_primary[page]->click(); // a disabled or loading button ignores it
        event->accept();
        return;
    }
    QDialogEx::keyPressEvent(event);
}

// message is written only on failure, so callers read it only after false.
bool QDialogLogin::validatePhone(const QString &phone, QString &message)
{
    if (phone.isEmpty()) {
        message = tr("请输入手机号");
        return false;
    }
    if (phone.size() != 11) {
        message = tr("手机号格式错误");
        return false;
    }
    return true;
}

int QDialogLogin::senderPage(QObject *sender)
{
    // The pages share their slots, and the button's "page" property says where the click came
    // from. A sender without that property reads as 0, no sender at all gives -1.
    return sender ? sender->property("page").toInt() : -1;
}

// ---- captcha and SMS code ---------------------------------------------------

void QDialogLogin::slotRefreshImageCodeClicked()
{
    const int page = senderPage(sender());
    if (!validSmsPage(page))
        return;
    QString message;
    if (!validatePhone(m_phone[page]->text(), message)) {
        m_phone[page]->setWarning(true, message);
        return;
    }
    fetchImageCode(page);
}

void QDialogLogin::fetchImageCode(int page)
{
    // While a picture is loading, further calls are dropped, so clicks on the captcha do not pile
    // up requests.
    if (!validSmsPage(page) || m_captcha[page]->isLoading())
        return;
    m_captchaRow[page]->show();
    const QString phone = m_phone[page]->text();
    m_captcha[page]->setLoading(true);
    m_refresh[page]->setEnabled(false);
    // The number travels with the request and comes back as reqId, which lets
    // slotUserRefreshImageResult() recognise an outdated answer.
    ++m_captchaRequests[page];
    QUserManager::instance()->requestImageCode(phone, page, m_captchaRequests[page]);
}

void QDialogLogin::slotUserRefreshImageResult(int ret, int nSrc, QImage image, qulonglong reqId)
{
    // Each source is compared with its own page's counter, and one that is neither registration
    // nor password search uses the code login's. With the counter at 4, an answer numbered 3 is
    // dropped and the picture on show stays.
    const int counterPage = nSrc == PageRegister || nSrc == PageFindPassword ? nSrc : PageCodeLogin;
    if (reqId != m_captchaRequests[counterPage])
        return; // a newer request is pending or was answered
    if (!validSmsPage(nSrc))
        return;
    // Enabled again after success and failure alike, so the user can ask for another picture.
    m_refresh[nSrc]->setEnabled(true);
    if (ret != 0 || image.isNull())
        m_captcha[nSrc]->setErrorText(tr("获取失败"));
    else
        m_captcha[nSrc]->setImage(image);
}

void QDialogLogin::slotRefreshCodeClicked()
{
    const int page = senderPage(sender());
    if (!validSmsPage(page))
        return;
    const QString phone = m_phone[page]->text();
    QString message;
    const bool phoneOk = validatePhone(phone, message);
    // A bad phone number does not end the check yet: an empty captcha field is marked in the same
    // click, and the method gives up afterwards.
    if (!phoneOk)
        m_phone[page]->setWarning(true, message);
    // isHidden() asks whether the row itself was hidden. isVisible() would also be false when only
    // a parent is not showing.
    const bool captchaShown = !m_captchaRow[page]->isHidden();
    if (captchaShown && m_imageCode[page]->text().isEmpty()) {
        m_imageCode[page]->setWarning(true, tr("请输入图形验证码"));
        return;
    }
    if (!phoneOk)
        return;
    // An empty image code tells that no captcha was on show.
    sendSmsCode(phone, captchaShown ? m_imageCode[page]->text() : QString(), page);
}

void QDialogLogin::sendSmsCode(const QString &phone, const QString &imageCode, int page)
{
    // The button stays locked until slotUserRefreshVerifyResult() either starts the countdown or
    // resets it.
    m_getCode[page]->setText(tr("发送中..."));
    m_getCode[page]->setEnabled(false);
    QUserManager::instance()->requestSmsCode(phone, page, imageCode);
}

void QDialogLogin::slotUserRefreshVerifyResult(int ret, int nSrc, QString sErrorMsg)
{
    if (!validSmsPage(nSrc))
        return;
    if (ret == 0) {
        startSmsCountdown(m_getCode[nSrc]);
    } else if (ret == 1022) {
        // The server wants the image code first: show the captcha, no message.
        fetchImageCode(nSrc);
        // The button is released because the user has to type the image code and click again; no
        // SMS countdown begins here.
        resetSmsButton(m_getCode[nSrc]);
    } else {
        m_error[nSrc]->setText(sErrorMsg);
        resetSmsButton(m_getCode[nSrc]);
    }
}

void QDialogLogin::startSmsCountdown(QPushButtonKx *button)
{
    // The remaining seconds are stored on the button itself, so one timer can serve separate
    // countdowns on several pages.
    button->setProperty("smsLeft", kCountdownSeconds);
    button->setEnabled(false);
    button->setText(tr("%1秒").arg(kCountdownSeconds));
    // A running timer is left alone, since a restart would delay the countdown of another page.
    // The first second here can therefore be shorter than a full one.
    if (!m_timer->isActive())
        m_timer->start();
}

void QDialogLogin::resetSmsButton(QPushButtonKx *button)
{
    // Zero marks the button as not counting, so tickSmsCountdown() leaves it alone.
    button->setProperty("smsLeft", 0);
    button->setText(tr("获取验证码"));
    button->setEnabled(true);
}

// Takes one second off and returns whether the button is still counting. From 2 it stores 1, shows
// that and returns true; from 1 it stores 0, restores the text, enables the button and returns
// false.
bool QDialogLogin::tickSmsCountdown(QPushButtonKx *button)
{
    const int left = button->property("smsLeft").toInt();
    // Buttons without a countdown are not touched; otherwise a tick would overwrite the "sending"
    // text of one that awaits its answer.
    if (left <= 0)
        return false;
    button->setProperty("smsLeft", left - 1);
    if (left - 1 > 0) {
        button->setText(tr("%1秒").arg(left - 1));
        return true;
    }
    button->setText(tr("获取验证码"));
    button->setEnabled(true);
    return false;
}

void QDialogLogin::slotTimeout()
{
    bool counting = false;
    // The tick stands left of ||, so it runs for each page. The other way round, the first
    // counting button would keep the later ones from being ticked.
    for (int page : {PageFindPassword, PageRegister, PageCodeLogin})
        counting = tickSmsCountdown(m_getCode[page]) || counting;
    if (!counting)
        m_timer->stop();
}

// ---- logins and registration ------------------------------------------------

void QDialogLogin::slotBtnAccountLoginClicked()
{
    QString message;
    const bool phoneOk = validatePhone(m_phone[PagePasswordLogin]->text(), message);
    // Marks the phone field but goes on to the password, so one click shows both mistakes.
    if (!phoneOk)
        m_phone[PagePasswordLogin]->setWarning(true, message);
    if (m_password->text().isEmpty()) {
        m_password->setWarning(true, tr("请输入密码"));
        return;
    }
    if (!phoneOk)
        return;
    QPushButtonKx *button = m_primary[PagePasswordLogin];
    button->setLoading(true);
    button->setLoadingText(tr("登录中…"));
    m_error[PagePasswordLogin]->clear();
    // Locked while the request runs, so the fields keep showing what was sent; slotLoginResult()
    // unlocks them.
    setEditsEnabled({m_phone[PagePasswordLogin], m_password}, false);
    // Set before the request goes out, so that the 3 of a success or the 2 of a failure comes
    // after it and is not overwritten.
    QUserManager::instance()->setUserStatus(0);
    QUserManager::instance()->loginByPassword(m_phone[PagePasswordLogin]->text(), m_password->text());
}

void QDialogLogin::slotBtnCodeLoginClicked()
{
    QString message;
    const bool phoneOk = validatePhone(m_phone[PageCodeLogin]->text(), message);
    if (!phoneOk)
        m_phone[PageCodeLogin]->setWarning(true, message);
    // Same order as in the password login: both fields are checked and marked before the method
    // gives up.
    if (m_smsCode[PageCodeLogin]->text().isEmpty()) {
        m_smsCode[PageCodeLogin]->setWarning(true, tr("请输入短信验证码"));
        return;
    }
    if (!phoneOk)
        return;
    QPushButtonKx *button = m_primary[PageCodeLogin];
    button->setLoading(true);
    button->setLoadingText(tr("登录中…"));
    m_error[PageCodeLogin]->clear();
    setEditsEnabled({m_phone[PageCodeLogin], m_smsCode[PageCodeLogin]}, false);
    QUserManager::instance()->setUserStatus(0);
    QUserManager::instance()->loginBySmsCode(m_phone[PageCodeLogin]->text(), m_smsCode[PageCodeLogin]->text());
}

// Shared end of a login and a registration: listeners are told first, then the dialog closes with
// the result that execLogin() returns.
void QDialogLogin::finishSuccessfulLogin()
{
    QUserManager::instance()->notifyUserInfoChanged();
    QUserManager::instance()->setUserStatus(3);
    result = QDialogEx::ResultNo; // 7: logged in
    close();
}

void QDialogLogin::slotLoginResult(int ret, QString sErrorMsg)
{
    // The answer does not say which page asked, so the current page decides what to unlock. On
    // other pages it is ignored, and neither status nor dialog changes.
    const int page = currentPage();
    if (page == PagePasswordLogin) {
        m_primary[page]->setLoading(false);
        m_primary[page]->setText(tr("登录"));
        setEditsEnabled({m_phone[page], m_password}, true);
    } else if (page == PageCodeLogin) {
        m_primary[page]->setLoading(false);
        m_primary[page]->setText(tr("登录"));
        setEditsEnabled({m_phone[page], m_smsCode[page]}, true);
    } else {
        return; // nothing on another page is waiting for it
    }
    if (ret == 0) {
        finishSuccessfulLogin();
        return;
    }
    m_error[page]->setText(sErrorMsg);
    QUserManager::instance()->setUserStatus(2);
}

// Marks both empty fields in one pass. The texts are compared only when both are filled, so an
// empty field does not also get the mismatch message.
bool QDialogLogin::checkPasswords(QLineEditKx *password, QLineEditKx *confirm)
{
    bool ok = true;
    if (password->text().isEmpty()) {
        password->setWarning(true, tr("请输入密码"));
        ok = false;
    }
    if (confirm->text().isEmpty()) {
        confirm->setWarning(true, tr("请输入密码"));
        ok = false;
    }
    if (ok && password->text() != confirm->text()) {
        confirm->setWarning(true, tr("两次输入的密码不一致"));
        ok = false;
    }
    return ok;
}

void QDialogLogin::slotBtnRegistClicked()
{
    const int page = PageRegister;
    QString message;
    bool ok = validatePhone(m_phone[page]->text(), message);
    if (!ok)
        m_phone[page]->setWarning(true, message);
    if (m_smsCode[page]->text().isEmpty()) {
        m_smsCode[page]->setWarning(true, tr("请输入短信验证码"));
        ok = false;
    }
    // checkPasswords() stands left of ||, so its warnings appear even when the phone or the code
    // has already failed.
    if (!checkPasswords(m_registerPassword, m_registerConfirm) || !ok)
        return;
    QPushButtonKx *button = m_primary[page];
    button->setLoadingText(tr("注册中..."));
    button->setLoading(true);
    m_error[page]->clear();
    setEditsEnabled({m_phone[page], m_imageCode[page], m_smsCode[page], m_registerPassword, m_registerConfirm},
                    false);
    QUserManager::instance()->registerAccount(m_phone[page]->text(), m_registerPassword->text(),
                                              m_smsCode[page]->text());
}

void QDialogLogin::slotRegResult(int ret, QString sErrorMsg)
{
    // No check of the current page as in slotLoginResult(): only the registration page sends this
    // request, so its fields are the ones to unlock.
    const int page = PageRegister;
    m_primary[page]->setLoading(false);
    m_primary[page]->setText(tr("注册"));
    setEditsEnabled({m_phone[page], m_imageCode[page], m_smsCode[page], m_registerPassword, m_registerConfirm},
                    true);
    if (ret == 0) {
        // A successful registration counts as a login and closes the dialog too.
        finishSuccessfulLogin();
        return;
    }
    m_error[page]->setText(sErrorMsg);
    QUserManager::instance()->setUserStatus(2);
}

// ---- password reset ---------------------------------------------------------

void QDialogLogin::slotBtnFindNextClicked()
{
    // Nothing is sent to the server here. Phone and code stay in this page's fields until
    // slotBtnResetClicked() sends them with the new password, so a wrong code comes to light only
    // on the next page.
    const int page = PageFindPassword;
    const QString phone = m_phone[page]->text();
    QString message;
    const bool phoneOk = validatePhone(phone, message);
    if (!phoneOk)
        m_phone[page]->setWarning(true, message);
    if (m_smsCode[page]->text().isEmpty()) {
        m_smsCode[page]->setWarning(true, tr("请输入短信验证码"));
        return;
    }
    if (!phoneOk)
        return;
    m_error[page]->clear();
    QString shown = phone;
    // Covers four characters from index 3, so 12345678901 is shown as 123****8901.
    if (shown.size() == 11)
        shown.replace(3, 4, QStringLiteral("****"));
    m_phoneChip->setText(tr("待重置 %1").arg(shown));
    setPage(PageResetPassword);
}

void QDialogLogin::slotBtnResetClicked()
{
    if (!checkPasswords(m_newPassword, m_newConfirm))
        return;
    QPushButtonKx *button = m_primary[PageResetPassword];
    button->setLoadingText(tr("正在重设密码..."));
    button->setLoading(true);
    m_error[PageResetPassword]->clear();
    // The back link is locked too, so the user cannot go back while the request is running.
    setEditsEnabled({m_newPassword, m_newConfirm, m_backLink}, false);
    QUserManager::instance()->resetPassword(m_phone[PageFindPassword]->text(), m_newPassword->text(),
                                            m_smsCode[PageFindPassword]->text());
}

void QDialogLogin::slotResetPwdResult(int ret, QString sErrorMsg)
{
    QPushButtonKx *button = m_primary[PageResetPassword];
    button->setLoading(false);
    button->setText(tr("确认重置"));
    setEditsEnabled({m_newPassword, m_newConfirm, m_backLink}, true);
    // A failure leaves the user on the reset page with both passwords still filled in.
    if (ret != 0) {
        m_error[PageResetPassword]->setText(sErrorMsg);
        return;
    }
    const QString tip = tr("重设密码成功");
    const QMargins paddings(18, 11, 18, 11);
    // Measured with the type and paddings the toast gets below, because its size is needed to
    // centre it: a bubble 100 wide over a dialog 360 wide starts 130 from the left edge.
    const QSize bubble = QTooltipsEx::measureText(2, tip, paddings);
    QTooltipsEx *toast = QTooltipsEx::instance(2);
    toast->setCustomMargins(paddings);
    const QPoint topLeft =
        mapToGlobal(QPoint(0, 0)) + QPoint((width() - bubble.width()) / 2, (height() - bubble.height()) / 2);
    toast->popupText(tip, 2000, 2, topLeft);

    // The user is not logged in by the reset. Phone and new password are carried over to the login
    // page, where one click on the main button is enough.
    m_phone[PagePasswordLogin]->setText(m_phone[PageFindPassword]->text());
    m_password->setText(m_newPassword->text());
    setPage(PagePasswordLogin);
    m_primary[PagePasswordLogin]->setEnabled(true);
}
