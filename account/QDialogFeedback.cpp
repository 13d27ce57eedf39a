/*
 * Collects a description, a contact and screenshots, and sends them from a worker thread. The
 * chosen paths live in m_screenshots alone; each change to that list goes through
 * rebuildScreenshotSlots(), which makes the tiles and the counter anew from it. A submit checks
 * the description, starts a QTaskFeedback and sets m_sending, and slotFeedbackResult() clears that
 * flag when the answer arrives. Tile clicks come back as calls to removeScreenshotAt() or
 * onUploadAddClicked().
 */
#include "QDialogFeedback.h"

#include "AccountDialogFrame.h"
#include "FeedbackScreenshotSlot.h"
#include "FeedbackUploadAddSlot.h"
#include "QDialogWeChat.h"
#include "core/Account/FeedbackRules.h"
#include "core/Account/QTaskFeedback.h"
#include "core/QStaticManager.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/edits/QTextEditKx.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const char kHintNormal[] = "#5C6178";
// Colours the screenshot hint when adding files stopped early; the next removal or full addition
// brings the normal colour back.
const char kHintStopped[] = "#E74C3C";

const char kSmallLabelStyle[] =
    "QLabel {  color: #8B90A0;  font-size: 11px;  background: transparent;  padding: 0;  margin: 0;}";

} // namespace

QDialogFeedback::QDialogFeedback(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QRoundWidget *body = buildAccountDialogFrame(this, tr("意见反馈"), 460, 488);

    m_description = new QTextEditKx(body);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAcceptRichText(false);
    m_description->setMinimumLineCount(4);
    m_description->setPlaceholderText(tr("请描述问题及希望的优化方案…"));
    connect(m_description, &QTextEdit::textChanged, this, &QDialogFeedback::onDescriptionChanged);

    m_contact = new QLineEditKx(body);
    m_contact->setObjectName(QStringLiteral("contact"));
    m_contact->setPlaceholderText(tr("QQ / 手机号 / 邮箱"));
    m_contact->setFixedHeight(36);

    auto *shots = new QWidget(body);
    shots->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *shotsLayout = new QVBoxLayout(shots);
    shotsLayout->setContentsMargins(0, 0, 0, 0);
    shotsLayout->setSpacing(6);
    m_screenshotHint = makeFieldLabel(tr("问题截图"), tr("（%1/3，单张 < 2MB）").arg(0), shots);
    m_screenshotHint->setObjectName(QStringLiteral("screenshotHint"));
    m_screenshotRow = new QWidget(shots);
    m_screenshotRow->setObjectName(QStringLiteral("screenshotRow"));
    m_screenshotRow->setFixedHeight(68);
    m_screenshotRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_screenshotLayout = new QHBoxLayout(m_screenshotRow);
    m_screenshotLayout->setContentsMargins(0, 0, 0, 0);
    m_screenshotLayout->setSpacing(8);
    m_screenshotLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shotsLayout->addWidget(m_screenshotHint);
    shotsLayout->addWidget(m_screenshotRow);

    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(22, 20, 22, 22);
    content->setSpacing(0);
    content->addWidget(makeFieldLabel(tr("描述您遇到的问题"), tr("（最少15字，最多 200 字）"), body));
    content->addSpacing(6);
    content->addWidget(m_description);
    content->addSpacing(16);
    content->addWidget(makeFieldLabel(tr("联系方式"), QString(), body));
    content->addSpacing(6);
    content->addWidget(m_contact);
    content->addSpacing(16);
    content->addWidget(shots);
    content->addSpacing(20);
    content->addWidget(buildFooter(body));

    // Fills the empty row with its "+" tile. It needs m_screenshotLayout, m_screenshotRow and
    // m_screenshotHint, so it comes after they are created.
    rebuildScreenshotSlots();
}

QString QDialogFeedback::fieldLabelText(const QString &label, const QString &hint)
{
    // Without a hint the label comes back unescaped, because makeFieldLabel() then shows it as
    // plain text, where an escaped "&" would appear as "&amp;".
    if (hint.isEmpty())
        return label;
    return label.toHtmlEscaped() + QStringLiteral(" <span style=\"color:#8B90A0;font-weight:400;\">")
           + hint.toHtmlEscaped() + QStringLiteral("</span>");
}

QLabel *QDialogFeedback::makeFieldLabel(const QString &label, const QString &hint, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // The format follows the same test as fieldLabelText(): markup only when there is a hint.
    // Change both together, or tags show up as text.
    l->setTextFormat(hint.isEmpty() ? Qt::PlainText : Qt::RichText);
    l->setText(fieldLabelText(label, hint));
    l->setStyleSheet(QStringLiteral("color:#5C6178;font-size:12px;font-weight:500;background:transparent;"));
    return l;
}

QWidget *QDialogFeedback::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *separator = new QFrame(footer);
    separator->setFrameShape(QFrame::NoFrame);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color:#E8EAEF;"));

    // Escaped because the address goes into rich text; the single arg() below fills both the link
    // target and the visible text.
    const QString mail = QStaticManager::instance()->feedbackMail().toHtmlEscaped();
    auto *mailLabel = new QLabel(footer);
    mailLabel->setObjectName(QStringLiteral("mailLink"));
    mailLabel->setTextFormat(Qt::RichText);
    mailLabel->setText(
        tr("亦可通过邮箱 ").toHtmlEscaped()
        + QStringLiteral("<a href=\"mailto:%1\" style=\"color:#4A6CF7; text-decoration:none;\">%1</a>").arg(mail)
        + tr(" 反馈，或").toHtmlEscaped());
    mailLabel->setOpenExternalLinks(true);
    mailLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    mailLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mailLabel->setStyleSheet(QString::fromLatin1(kSmallLabelStyle));

    auto *weChat = new QPushButtonKx(tr("关注微信公众号"), QPushButtonKx::StyleLink, footer);
    weChat->setObjectName(QStringLiteral("weChat"));
    weChat->setTextPixelSize(11);
    weChat->setFixedHeight(16);
    // The link button sits between two labels as part of one sentence, so its width is the text's
    // own advance plus 2 pixels instead of a button's usual padding. Computed from the text, it
    // also fits a translation.
    weChat->setFixedWidth(weChat->fontMetrics().horizontalAdvance(weChat->text()) + 2);
    connect(weChat, &QPushButton::clicked, this, &QDialogFeedback::slotBtnWeChat);

    auto *tail = new QLabel(tr("留言。"), footer);
    tail->setStyleSheet(QString::fromLatin1(kSmallLabelStyle));

    m_submit = new QPushButtonKx(tr("提交"), QPushButtonKx::StylePrimary, footer);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_submit->setFixedHeight(34);
    // Room for the spinner beside the text, so that the footer does not
    // shift while a message is sent; the footer's texts take the rest.
    m_submit->setFixedWidth(72);
    connect(m_submit, &QPushButton::clicked, this, &QDialogFeedback::onSubmitClicked);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 14, 0, 0);
    row->setSpacing(0);
    row->addWidget(mailLabel, 0, Qt::AlignBottom);
    row->addWidget(weChat, 0, Qt::AlignBottom);
    row->addWidget(tail, 0, Qt::AlignBottom);
    row->addStretch();
    row->addWidget(m_submit, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(separator);
    layout->addLayout(row);
    return footer;
}

// Enforces the upper length while the user types or pastes: text beyond the limit is cut from the
// end. The lower limit is checked only on submit.
void QDialogFeedback::onDescriptionChanged()
{
    const QString text = m_description->toPlainText();
    if (text.size() <= feedback::kMaximumDescription)
        return;
    // setPlainText() emits textChanged, which would call this slot again from within itself. The
    // former blocking state is put back afterwards, not simply switched off, in case a caller had
    // blocked the signals already.
    const bool blocked = m_description->blockSignals(true);
    m_description->setPlainText(text.left(feedback::kMaximumDescription));
    // setPlainText() leaves the cursor at the start; without this move the next typed character
    // would land in front of the text.
    m_description->moveCursor(QTextCursor::End);
    m_description->blockSignals(blocked);
}

void QDialogFeedback::onSubmitClicked()
{
    // Keeps one message under way at a time; the flag is cleared in slotFeedbackResult().
    if (m_sending)
        return;
    // Trimmed before the check, so blanks and line breaks around the text do not count towards the
    // minimum length, and the trimmed text is what gets sent.
    const QString text = m_description->toPlainText().trimmed();
    switch (feedback::checkDescription(text)) {
    case feedback::Description::Empty:
        m_description->setWarning(true, tr("请描述您遇到的问题"));
        m_description->clearFocus();
        return;
    case feedback::Description::TooShort:
        m_description->setWarning(true, tr("请详细描述您遇到的问题和希望的优化方案（不少于15个字）"));
        m_description->clearFocus();
        return;
    case feedback::Description::Ok: break;
    }
    auto *task = new QTaskFeedback(m_screenshots, text, m_contact->text(), feedback::kFeedbackType);
    // The thread object deletes itself once it has finished, whether or not the dialog still
    // exists. Both connections are made before start(), so a quick task cannot finish unnoticed.
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    // Qt drops this connection when the dialog is destroyed, so a late answer then reaches nobody
    // instead of a dead object.
    connect(task, &QTaskFeedback::sigResult, this, &QDialogFeedback::slotFeedbackResult);
    m_sending = true;
    m_submit->setLoading(true);
    task->start(QThread::InheritPriority);
}

void QDialogFeedback::slotFeedbackResult(int ret, const QString &message)
{
    // Sending ends before a message box opens, so after a failure the dialog is ready for another
    // attempt with its fields untouched.
    m_sending = false;
    m_submit->setLoading(false);
    if (ret != 0) {
        // An empty message means there is no explanation from the server to show, so a general
        // network or server error stands in.
        const QString reason = message.isEmpty() ? tr("网络错误或服务器错误") : message;
        MessageDialog::showMessageDetail(this, tr("反馈未能提交，请稍后重试。"), reason, tr("意见反馈"), 0x10,
                                         tr("确定"));
        return;
    }
    MessageDialog::showMessage(this, tr("感谢您的反馈，我们会尽快处理！"), tr("意见反馈"), 0x100, tr("确定"));
    // The title bar's close button sets this same value, so the result does not tell a caller
    // whether feedback was sent.
    result = ResultNo;
    close();
}

void QDialogFeedback::warn(const QString &text)
{
    MessageDialog::showMessage(this, text, tr("意见反馈"), 0x30, tr("确定"));
}

void QDialogFeedback::setHintStyle(const char *colour)
{
    // A new style sheet replaces the one from makeFieldLabel() as a whole, so font size and weight
    // have to be repeated along with the colour.
    m_screenshotHint->setStyleSheet(
        QStringLiteral("color:%1;font-size:12px;font-weight:500;").arg(QLatin1String(colour)));
}

void QDialogFeedback::onUploadAddClicked()
{
    // With the row full there is no "+" tile to click; the check covers direct calls of this
    // public slot.
    if (m_screenshots.size() >= feedback::kMaximumScreenshots)
        return;
    const QStringList chosen =
        filedialogs::getOpenFileNames(this, tr("选择问题截图"), QString(), tr("图片文件 (*.png *.jpg *.jpeg)"));
    if (chosen.isEmpty())
        return;
    // The outcome is gathered in c first. m_screenshots takes over c.list only further down, so
    // the early return for files that are all too large leaves the row as it was.
    const feedback::ScreenshotChoice c = feedback::addScreenshots(m_screenshots, chosen);
    // "%2" occurs twice and one arg() call fills both places. This box does not end the method:
    // the size checks follow, so one choice of files can bring up two boxes.
    if (c.tooMany())
        warn(tr("您选择的图片数（%1张）超过了剩余可添加数量（%2张）,因此将只添加其中前%2张图片。")
                 .arg(c.chosen)
                 .arg(c.remaining));
    if (c.allTooLarge()) {
        warn(c.chosen == 1 ? tr("您选择的图片大小超过了2MB,无法上传，请重新选择。")
                           : tr("您选择的图片大小超均过了2MB,无法上传，请重新选择。"));
        return;
    }
    if (c.tooLarge > 0)
        warn(tr("您选择的图片中有%1张大小超过了2MB,将被自动过滤掉。").arg(c.tooLarge));
    m_screenshots = c.list;
    // The row always shows the list, also when the walk stopped at a file
    // that vanished or grew; the red hint tells that not all were taken.
    rebuildScreenshotSlots();
    setHintStyle(c.stoppedEarly ? kHintStopped : kHintNormal);
}

void QDialogFeedback::removeScreenshotAt(int index)
{
    // Tiles pass the result of indexOf(), which is -1 once their path has left the list; such a
    // call does nothing.
    if (index < 0 || index >= m_screenshots.size())
        return;
    m_screenshots.removeAt(index);
    setHintStyle(kHintNormal);
    rebuildScreenshotSlots();
}

// Throws the row away and builds it from m_screenshots, so tiles, "+" tile and counter cannot
// drift apart.
void QDialogFeedback::rebuildScreenshotSlots()
{
    // takeAt() hands over the layout item but not its widget, which still belongs to the row, so
    // the two are disposed of separately.
    while (QLayoutItem *item = m_screenshotLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // This can run inside the click handler of the very tile being removed, and deleting
            // it at once would destroy the object and the action still executing. hide() takes it
            // off the screen until the event loop deletes it.
            w->deleteLater();
        }
        delete item;
    }
    // Each tile remembers its path, not its position, and looks the index up when clicked. With a,
    // b and c, removing a moves b from 1 to 0, and a stored number would be stale.
    for (const QString &path : qAsConst(m_screenshots)) {
        auto *tile = new FeedbackScreenshotSlot(
            path, [this, path] { removeScreenshotAt(m_screenshots.indexOf(path)); }, m_screenshotRow);
        m_screenshotLayout->addWidget(tile);
    }
    if (m_screenshots.size() < feedback::kMaximumScreenshots) {
        auto *add = new FeedbackUploadAddSlot([this] { onUploadAddClicked(); }, m_screenshotRow);
        add->setObjectName(QStringLiteral("addScreenshot"));
        m_screenshotLayout->addWidget(add);
    }
    updateScreenshotHint();
}

void QDialogFeedback::updateScreenshotHint()
{
    // The hint is never empty here, so the text is markup again and fits the rich-text format the
    // label got when it was made.
    m_screenshotHint->setText(
        fieldLabelText(tr("问题截图"), tr("（%1/3，单张 < 2MB）").arg(m_screenshots.size())));
}

void QDialogFeedback::slotBtnWeChat()
{
    // The dialog lives on the stack: exec() blocks until the user closes it, and it is destroyed
    // on return.
    QDialogWeChat dialog(this);
    dialog.exec();
}
