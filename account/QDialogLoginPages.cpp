// The five pages of the login dialog and the pieces they share.
#include "QDialogLogin.h"

#include "QImageCodeWidget.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPasswordLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Row widths are tuned to this value. At a form width of 318, the SMS row holds 222 + 88 = 310 and
// leaves an 8 px gap; the captcha row holds 188 + 76 + 38 = 302 and leaves 16 px, split by two
// stretches into 8 and 8. Change the edit width and these pieces need to change with it.
const int kEditWidth = 318;
const int kEditHeight = 38;

// The setters refresh the button's font, size hint and painting themselves.
void setButtonFont(QPushButtonKx *button, int pixelSize, int weight = -1)
{
    // Zero or a negative size keeps the button's current text size, just as the default weight of
    // -1 keeps its weight. Links and the captcha refresh button rely on the latter.
    if (pixelSize > 0)
        button->setTextPixelSize(pixelSize);
    if (weight > 0)
        button->setFontWeight(weight);
}

// Installs the layout on the parent, so whatever is added to the form becomes a child of that
// widget. Callers passing a spacing of 0 put in each gap themselves with addSpacing; those passing
// 8 get the same gap between all visible items.
QVBoxLayout *newForm(QWidget *parent, int spacing)
{
    auto *form = new QVBoxLayout(parent);
    form->setContentsMargins(20, 14, 20, 10);
    form->setSpacing(spacing);
    return form;
}

// The row has no parent yet. The caller has to add it to another layout, which then owns it and
// moves its widgets to the widget that layout is installed on.
QHBoxLayout *newRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

QLabel *QDialogLogin::createFieldLabel(const QString &text)
{
    // The dialog is only a temporary parent: adding the label to a form hands it to the form's
    // widget. Inside the captcha row this makes the label hide and show together with the row.
    auto *label = new QLabel(text, this);
    label->setFixedHeight(16);
    label->setStyleSheet(QStringLiteral("color:#5C6178;font-size:11px;font-weight:600"));
    return label;
}

// Builds the phone field and records it in m_phone under the page number, which is used as an
// index unchecked and so must lie within 0 to PageCount - 1.
QLineEditKx *QDialogLogin::createPhoneEdit(int page)
{
    auto *edit = new QLineEditKx(this);
    edit->setObjectName(QStringLiteral("phone%1").arg(page));
    edit->setFixedSize(kEditWidth, kEditHeight);
    edit->setPlaceholderText(tr("11位手机号"));
    // Registration starts with an empty field, since it is for a new account; the other pages are
    // prefilled with the account QUserManager holds at the moment the page is built.
    if (page != PageRegister)
        edit->setText(QUserManager::instance()->account(false));
    m_phone[page] = edit;
    return edit;
}

// Takes a name instead of a page number because the registration and reset pages each have two
// password fields. The caller stores the returned pointer in the matching member.
QPasswordLineEditKx *QDialogLogin::createPasswordEdit(const QString &name, const QString &placeholder)
{
    auto *edit = new QPasswordLineEditKx(this);
    edit->setObjectName(name);
    edit->setFixedSize(kEditWidth, kEditHeight);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QWidget *QDialogLogin::createCaptchaRow(int page)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("captchaRow%1").arg(page));
    // The height is the exact sum of the column below: 16 for the label, 8 for the gap and 38 for
    // the edit make 62. A change to any of them must be carried over here, or the contents no
    // longer fit.
    row->setFixedHeight(62);
    // An explicit hide survives the page being shown, because Qt shows only those children that
    // were not hidden on purpose. The row therefore stays out of sight until something shows it.
    row->hide();

    auto *imageCode = new QLineEditKx(row);
    imageCode->setObjectName(QStringLiteral("imageCode%1").arg(page));
    imageCode->setFixedSize(188, kEditHeight);
    imageCode->setPlaceholderText(tr("6位验证码"));

    auto *captcha = new QImageCodeWidget(row);
    captcha->setObjectName(QStringLiteral("captcha%1").arg(page));
    captcha->setFixedSize(76, kEditHeight);
    // The image and the refresh button of every captcha row are connected to the same slot, so the
    // page number travels on the sender as a dynamic property. A new sender for this slot needs
    // the property too.
    captcha->setProperty("page", page);
    connect(captcha, &QImageCodeWidget::signalClicked, this, &QDialogLogin::slotRefreshImageCodeClicked);

    QPushButtonKx *refresh = QPushButtonKx::createIconTileButton(QIcon(), row);
    refresh->setObjectName(QStringLiteral("captchaRefresh%1").arg(page));
    refresh->setSvgIcon(QStringLiteral(":/Img/res/icon_captcha_refresh.svg"), QColor(QStringLiteral("#4A6CF7")),
                        16);
    setButtonFont(refresh, 12);
    refresh->setFixedSize(38, 38);
    refresh->setProperty("page", page);
    connect(refresh, &QPushButton::clicked, this, &QDialogLogin::slotRefreshImageCodeClicked);

    auto *column = new QVBoxLayout(row);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(createFieldLabel(tr("图形验证码")));
    column->addSpacing(8);
    QHBoxLayout *line = newRow();
    line->addWidget(imageCode);
    // Two equal stretches share the spare width, which keeps the image centred between the edit
    // and the refresh button.
    line->addStretch();
    line->addWidget(captcha);
    line->addStretch();
    line->addWidget(refresh);
    column->addLayout(line);

    // The row and its parts are recorded together, so for a given page either all four pointers
    // are set or all are null. Pages 0 and 4 never call this method and keep null entries.
    m_captchaRow[page] = row;
    m_imageCode[page] = imageCode;
    m_captcha[page] = captcha;
    m_refresh[page] = refresh;
    return row;
}

// Returns a layout without a parent; the edit and button stay children of the dialog until the
// caller adds the row to its form. The text size applies to the button alone: 11 on the code login
// page, 12 on the registration and find password pages.
QLayout *QDialogLogin::createSmsRow(int page, int textPixelSize)
{
    auto *sms = new QLineEditKx(this);
    sms->setObjectName(QStringLiteral("smsCode%1").arg(page));
    sms->setFixedSize(222, kEditHeight);
    sms->setPlaceholderText(tr("6位短信验证码"));

    auto *getCode = new QPushButtonKx(tr("获取验证码"), QPushButtonKx::StyleOutline, this);
    getCode->setObjectName(QStringLiteral("getCode%1").arg(page));
    getCode->setFixedSize(88, kEditHeight);
    setButtonFont(getCode, textPixelSize, 57);
    // Three pages share the slot connected below, so the button carries its page number just as
    // the captcha widgets do.
    getCode->setProperty("page", page);
    connect(getCode, &QPushButton::clicked, this, &QDialogLogin::slotRefreshCodeClicked);

    QHBoxLayout *row = newRow();
    row->addWidget(sms);
    row->addStretch();
    row->addWidget(getCode);
    m_smsCode[page] = sms;
    m_getCode[page] = getCode;
    return row;
}

// The label starts without text and is reached later through m_error. Every page builds one, so no
// entry of that array stays null once all five pages exist.
QLabel *QDialogLogin::createErrorLabel(int page)
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("error%1").arg(page));
    label->setStyleSheet(QStringLiteral("color:#DC2626;font-size:11px;"));
    m_error[page] = label;
    return label;
}

// Besides returning the button for the caller to connect, this stores it in m_primary, from where
// createPageFrame picks it up. It therefore has to run before createPageFrame for the same page.
QPushButtonKx *QDialogLogin::createPrimaryButton(int page, const QString &text)
{
    auto *button = new QPushButtonKx(text, QPushButtonKx::StylePrimary, this);
    button->setObjectName(QStringLiteral("primary%1").arg(page));
    button->setFixedSize(320, 36);
    setButtonFont(button, 13, 63);
    m_primary[page] = button;
    return button;
}

QPushButtonKx *QDialogLogin::createLink(const QString &text, int pixelSize)
{
    auto *link = new QPushButtonKx(text, QPushButtonKx::StyleLink, this);
    setButtonFont(link, pixelSize);
    return link;
}

void QDialogLogin::showPageOnClick(QPushButtonKx *button, int page)
{
    // The page number is captured by value, so it outlives this call. Passing the dialog as
    // context ends the connection when the dialog is destroyed.
    connect(button, &QPushButton::clicked, this, [this, page] { setPage(page); });
}

// Builds a centred line of an optional left link, a caption and a right link. With an empty left
// text no left link is created and leftPage is ignored, as on the registration page.
QLayout *QDialogLogin::createFooter(const QString &leftLink, int leftPage, const QString &caption,
                                    const QString &rightLink, int rightPage)
{
    QHBoxLayout *footer = newRow();
    footer->addStretch();
    if (!leftLink.isEmpty()) {
        QPushButtonKx *left = createLink(leftLink);
        showPageOnClick(left, leftPage);
        footer->addWidget(left);
    }
    auto *label = new QLabel(caption, this);
    label->setStyleSheet(QStringLiteral("color:#5c6178;font-size:12px;"));
    footer->addWidget(label);
    QPushButtonKx *right = createLink(rightLink);
    showPageOnClick(right, rightPage);
    footer->addWidget(right);
    footer->addStretch();
    return footer;
}

// Stacks the form, a divider, the page's primary button and the footer in one white panel. The
// form host and the footer are handed over: both end up owned by the frame and its layout.
QWidget *QDialogLogin::createPageFrame(int page, QWidget *formHost, QLayout *footer)
{
    auto *frame = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), this);
    frame->setRadius(0, 0, 8, 8);
    frame->clampRadii();
    auto *outer = new QVBoxLayout(frame);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addSpacing(40);
    // The registration page passes a scroll area here and gives it a share of the spare height, so
    // more of its long form is visible. The other forms are added with factor 0.
    outer->addWidget(formHost, page == PageRegister ? 1 : 0);
    outer->addWidget(createColorLabel(frame, 1, QStringLiteral("#E8EAEF")), 1);
    outer->addSpacing(8);
    // Without a button recorded for this page, Qt would refuse the null widget with a warning and
    // the page would have no primary button.
    outer->addWidget(m_primary[page], 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    outer->addLayout(footer);
    outer->addSpacing(12);
    return frame;
}

QWidget *QDialogLogin::createPasswordLoginPage()
{
    auto *host = new QWidget(this);
    QVBoxLayout *form = newForm(host, 0);
    form->addWidget(createFieldLabel(tr("手机号")));
    form->addSpacing(8);
    form->addWidget(createPhoneEdit(PagePasswordLogin));
    form->addSpacing(8);
    form->addWidget(createFieldLabel(tr("登录密码")));
    form->addSpacing(8);
    m_password = createPasswordEdit(QStringLiteral("password0"), tr("请输入密码"));
    form->addWidget(m_password);
    form->addSpacing(8);
    QPushButtonKx *forgot = createLink(tr("忘记密码？"));
    showPageOnClick(forgot, PageFindPassword);
    form->addWidget(forgot, 0, Qt::AlignRight);
    // Takes up the spare height, so the error label sits at the bottom of the form, just above the
    // divider.
    form->addStretch();
    form->addWidget(createErrorLabel(PagePasswordLogin), 0, Qt::AlignLeft);

    // This is a statement of its own, ahead of the createPageFrame call, because the button must
    // already be recorded by then.
    connect(createPrimaryButton(PagePasswordLogin, tr("登录")), &QPushButton::clicked, this,
            &QDialogLogin::slotBtnAccountLoginClicked);
    return createPageFrame(
        PagePasswordLogin, host,
        createFooter(tr("验证码登录"), PageCodeLogin, tr(" · 没有帐号？"), tr("立即注册"), PageRegister));
}

QWidget *QDialogLogin::createCodeLoginPage()
{
    auto *host = new QWidget(this);
    QVBoxLayout *form = newForm(host, 8);
    form->addWidget(createFieldLabel(tr("手机号")));
    form->addWidget(createPhoneEdit(PageCodeLogin));
    // While hidden, the row takes neither height nor spacing in the form. Showing it adds 62 + 8 =
    // 70 px, which the stretch below can give up if it has that much.
    form->addWidget(createCaptchaRow(PageCodeLogin));
    form->addWidget(createFieldLabel(tr("短信验证码")));
    form->addLayout(createSmsRow(PageCodeLogin, 11));
    form->addStretch();
    form->addWidget(createErrorLabel(PageCodeLogin), 0, Qt::AlignLeft);

    connect(createPrimaryButton(PageCodeLogin, tr("登录")), &QPushButton::clicked, this,
            &QDialogLogin::slotBtnCodeLoginClicked);
    return createPageFrame(
        PageCodeLogin, host,
        createFooter(tr("密码登录"), PagePasswordLogin, tr(" · 没有帐号？"), tr("立即注册"), PageRegister));
}

// The form is the longest of the five, so it goes into a scroll area, while the primary button and
// footer stay outside it and remain visible at any scroll position.
QWidget *QDialogLogin::createRegisterPage()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    // The selector names this one object, so the white background is not inherited as a rule by
    // the edits and labels inside.
    content->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:#FFFFFF;}"));
    QVBoxLayout *form = newForm(content, 8);
    form->addWidget(createFieldLabel(tr("手机号")));
    form->addWidget(createPhoneEdit(PageRegister));
    form->addWidget(createCaptchaRow(PageRegister));
    form->addWidget(createFieldLabel(tr("短信验证码")));
    form->addLayout(createSmsRow(PageRegister, 12));
    form->addWidget(createFieldLabel(tr("登录密码")));
    m_registerPassword =
        createPasswordEdit(QStringLiteral("registerPassword"), tr("8~16位大小写字母，数字，符号"));
    form->addWidget(m_registerPassword);
    form->addWidget(createFieldLabel(tr("确认密码")));
    m_registerConfirm = createPasswordEdit(QStringLiteral("registerConfirm"), tr("再次输入密码"));
    form->addWidget(m_registerConfirm);
    // No stretch precedes the label here: it follows the confirm field directly and scrolls with
    // the content.
    form->addWidget(createErrorLabel(PageRegister), 0, Qt::AlignLeft);

    QHBoxLayout *agreement = newRow();
    const QString noteStyle = QStringLiteral("color:#8b90a0;font-size:11px;");
    auto *read = new QLabel(tr("注册代表已阅读并同意"), content);
    read->setStyleSheet(noteStyle);
    QPushButtonKx *license = createLink(tr("用户许可协议"), 11);
    auto *andLabel = new QLabel(tr("和"), content);
    andLabel->setStyleSheet(noteStyle);
    QPushButtonKx *privacy = createLink(tr("隐私政策"), 11);
    agreement->addWidget(read);
    agreement->addWidget(license, 0, Qt::AlignVCenter);
    agreement->addWidget(andLabel, 0, Qt::AlignVCenter);
    agreement->addWidget(privacy, 0, Qt::AlignVCenter);
    agreement->addStretch();
    form->addLayout(agreement);
    // The address is read on each click, not when the page is built, so a value that changes in
    // between is picked up.
    connect(license, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStaticManager::instance()->userAgreementUrl())); });
    connect(privacy, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QStaticManager::instance()->privacyUrl())); });

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("BlueScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the content follow the width of the viewport. This matters because the horizontal
    // scroll bar is switched off below, which leaves no way to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // The thin bar of the suite's other white panels.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#BlueScroll { background-color:#FFFFFF; border:none; }"
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #D0D4DE; border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // The scroll area takes ownership of the content. Its layout has to be in place before this
    // call, as it is here, or Qt may not show the content properly.
    scroll->setWidget(content);

    connect(createPrimaryButton(PageRegister, tr("注册")), &QPushButton::clicked, this,
            &QDialogLogin::slotBtnRegistClicked);
    return createPageFrame(
        PageRegister, scroll,
        createFooter(QString(), PagePasswordLogin, tr("已有帐号？"), tr("去登录"), PagePasswordLogin));
}

QWidget *QDialogLogin::createFindPasswordPage()
{
    auto *host = new QWidget(this);
    QVBoxLayout *form = newForm(host, 8);
    form->addWidget(createFieldLabel(tr("手机号")));
    form->addWidget(createPhoneEdit(PageFindPassword));
    form->addWidget(createCaptchaRow(PageFindPassword));
    form->addWidget(createFieldLabel(tr("短信验证码")));
    form->addLayout(createSmsRow(PageFindPassword, 12));
    form->addStretch();
    form->addWidget(createErrorLabel(PageFindPassword), 0, Qt::AlignLeft);

    connect(createPrimaryButton(PageFindPassword, tr("下一步")), &QPushButton::clicked, this,
            &QDialogLogin::slotBtnFindNextClicked);
    // Built by hand since createFooter always adds a caption and a right link, while this page
    // needs a single one.
    QHBoxLayout *footer = newRow();
    QPushButtonKx *back = createLink(tr("返回登录"));
    showPageOnClick(back, PagePasswordLogin);
    footer->addWidget(back, 0, Qt::AlignHCenter);
    return createPageFrame(PageFindPassword, host, footer);
}

// Second step of the password reset. It has no phone edit, captcha or SMS row, so those array
// entries stay null for page 4; the chip, created without text, takes the place of the phone
// field.
QWidget *QDialogLogin::createResetPasswordPage()
{
    auto *host = new QWidget(this);
    QVBoxLayout *form = newForm(host, 0);
    m_phoneChip = new QLabel(this);
    m_phoneChip->setObjectName(QStringLiteral("AuthVerifiedPhoneChip"));
    m_phoneChip->setAttribute(Qt::WA_StyledBackground);
    m_phoneChip->setAlignment(Qt::AlignCenter);
    // Maximum keeps the chip from growing beyond its text and padding; with a label's default
    // policy the layout would stretch the pill across the form.
    m_phoneChip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_phoneChip->setStyleSheet(QStringLiteral(
        "QLabel#AuthVerifiedPhoneChip {  padding:5px 10px;  border-radius:14px;  font-size:11px;  "
        "font-weight:600;  color:#166534;  border:1px solid #bbf7d0;  background-color:qlineargradient(    "
        "spread:pad, x1:0, y1:0, x2:1, y2:1,    stop:0 #f0fdf4, stop:1 #ecfdf5);}"));
    form->addWidget(m_phoneChip);
    form->addSpacing(8);
    form->addWidget(createFieldLabel(tr("新密码")));
    form->addSpacing(8);
    m_newPassword = createPasswordEdit(QStringLiteral("newPassword"), tr("8~16位大小写字母，数字，符号"));
    form->addWidget(m_newPassword);
    form->addSpacing(8);
    form->addWidget(createFieldLabel(tr("确认新密码")));
    form->addSpacing(8);
    m_newConfirm = createPasswordEdit(QStringLiteral("newConfirm"), tr("再次输入新密码"));
    form->addWidget(m_newConfirm);
    form->addStretch();
    form->addWidget(createErrorLabel(PageResetPassword), 0, Qt::AlignLeft);

    connect(createPrimaryButton(PageResetPassword, tr("确认重置")), &QPushButton::clicked, this,
            &QDialogLogin::slotBtnResetClicked);
    QHBoxLayout *footer = newRow();
    m_backLink = createLink(tr("← 返回上一步"));
    m_backLink->setObjectName(QStringLiteral("resetBack"));
    // Leads one step back to the phone check, not to the login page as the link on that page does.
    showPageOnClick(m_backLink, PageFindPassword);
    footer->addWidget(m_backLink, 0, Qt::AlignHCenter);
    return createPageFrame(PageResetPassword, host, footer);
}
