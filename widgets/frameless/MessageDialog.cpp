/*
 * Builds a modal message box, runs it and turns the pressed button into an int. Each static show
 * function allocates the dialog, stores the button texts, calls build() and hands the dialog to
 * run(); texts and check box must be set before build() reads them. The constructor's flags steer
 * the icon, the button set and the default button. Clicks go through the button slots to finish(),
 * which stores the answer and closes the dialog, and that ends exec(). Until build() has run, the
 * button, message and check box pointers are null.
 */
#include "MessageDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include "widgets/QCheckBoxKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QBoxIcon.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {

// Values of the flags' top nibble. No has two codes, each valid only with its own button set:
// 0x20000004 leaves OK as the default, because a two-button box looks for 0x30000000.
constexpr int kDefaultOk = 0x10000000;
constexpr int kDefaultNoOfThree = 0x20000000;
constexpr int kDefaultNoOfTwo = 0x30000000;
constexpr int kMinimumContentHeight = 160;

QCheckBoxKx *createCheckBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBoxKx(text, parent);
    // Neither a click nor Tab moves the keyboard focus here, so ticking the box leaves it where it
    // was.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

QString MessageDialog::plainToHtml(const QString &text)
{
    // Escaping comes first, or the break tags added below would be escaped too.
    QString html = text.toHtmlEscaped();
    // CR LF goes before the lone LF, which would otherwise match its second half and leave a stray
    // CR in the text.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

// Makes only the frame, title, icon and empty panel. Title and icon have no parent until build()
// puts them in a layout, so build() has to follow.
MessageDialog::MessageDialog(QWidget *parent, const QString &title, MessageDialogFlags flags)
    : QDialogEx(parent, 8)
    , m_flags(flags)
{
    QFramelessWindowHelper *h = helper();
    // A starting minimum: buildTextColumn() raises the height for longer texts.
    h->setMinimumContentSize(400, kMinimumContentHeight);
    h->doubleClickMaximize = false;
    h->setResizable(false);
    h->titleDragEnabled = true;
    h->titleHeight = 40;

    m_titleLabel = new QLabel(title);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:14px;font-weight:600"));

    m_icon = new QBoxIcon;
    m_icon->setKind(flags);

    m_panel = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    m_panel->setRadius(8, 8, 8, 8);

    auto *central = new QVBoxLayout(centralContent());
    central->setContentsMargins(8, 8, 8, 8);
    central->setSpacing(0);
    central->addWidget(m_panel, 1);
}

void MessageDialog::setButtonTexts(const QString &okText, const QString &noText, const QString &cancelText)
{
    m_okText = okText;
    m_noText = noText;
    m_cancelText = cancelText;
}

void MessageDialog::setCheckBoxText(const QString &text)
{
    // The flag, not the text, decides whether build() makes a box, so an empty text still gives
    // one.
    m_checkBoxText = text;
    m_hasCheckBox = true;
}

// With flags 0x20000023 the set is 3 and the default bits 0x20000000, which gives No; with 0x23
// the default bits are 0, which gives Cancel. Null before build().
QPushButton *MessageDialog::defaultButton() const
{
    const int buttons = m_flags & 0xF;
    const int defaults = m_flags & 0xF0000000;
    if (buttons == 3) {
        if (defaults == kDefaultOk)
            return m_okButton;
        if (defaults == kDefaultNoOfThree)
            return m_noButton;
        return m_cancelButton;
    }
    if (buttons == 4 && defaults == kDefaultNoOfTwo)
        return m_noButton;
    return m_okButton;
}

// The argument must really be a QHBoxLayout, as the cast is unchecked; build() passes one. Buttons
// outside the set stay null, and the loop and connections below test for that.
void MessageDialog::buildButtonRow(QLayout *rowLayout)
{
    auto *row = static_cast<QHBoxLayout *>(rowLayout);
    const int buttons = m_flags & 0xF;
    m_okButton = new QPushButtonKx(m_okText, QPushButtonKx::StylePrimary, this);
    if (buttons == 4 || buttons == 3)
        m_noButton = new QPushButtonKx(m_noText, QPushButtonKx::StyleOutlineSoft, this);
    if (buttons == 3)
        m_cancelButton = new QPushButtonKx(m_cancelText, QPushButtonKx::StyleOutlineSoft, this);

    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // Left to right: Cancel, No, OK. Any other button set shows OK alone.
    bool first = true;
    for (QPushButton *button : {m_cancelButton, m_noButton, m_okButton}) {
        if (!button)
            continue;
        // The gap goes before each button but the first one present, so OK alone gets none and
        // three buttons get two.
        if (!first)
            row->addSpacing(8);
        first = false;
        button->setFixedHeight(30);
        row->addWidget(button);
    }
    connect(m_okButton, &QPushButton::clicked, this, &MessageDialog::slotOkButtonClicked);
    if (m_noButton)
        connect(m_noButton, &QPushButton::clicked, this, &MessageDialog::slotNoButtonClicked);
    if (m_cancelButton)
        connect(m_cancelButton, &QPushButton::clicked, this, &MessageDialog::slotCancelButtonClicked);

    // Has to wait until the buttons exist. OK is made for every set, and No or Cancel is chosen
    // only for sets that make it, so this is not null.
    QPushButton *preferred = defaultButton();
    preferred->setDefault(true);
    preferred->setFocusPolicy(Qt::StrongFocus);
    preferred->setFocus();
}

QLayout *MessageDialog::buildTextColumn(const QString &messageHtml, const QString &detailHtml)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the message stays
    // text.
    const QString message = QStringLiteral("<p style = 'font-size:12px; color:#333333; %1'>%2</p>")
                                .arg(QStringLiteral("line-height:19px"), messageHtml);
    const QString detail = detailHtml.isEmpty()
                               ? QString()
                               : QStringLiteral("<p style = 'font-size:12px;color:#aaaaaa;%1'>%2</p>")
                                     .arg(QStringLiteral("line-height:19px"), detailHtml);

    auto setUp = [this](QLabel *label, const QString &name) {
        label->setTextFormat(Qt::RichText);
        label->setMinimumWidth(324);
        label->setWordWrap(true);
        label->setObjectName(name);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Comes after setTextInteractionFlags(), which can change the focus policy itself.
        label->setFocusPolicy(Qt::NoFocus);
        label->installEventFilter(this);
    };
    m_messageLabel = new QLabel(message);
    m_messageLabel->setMinimumHeight(17);
    setUp(m_messageLabel, QStringLiteral("messageBoxLabel"));
    m_detailLabel = new QLabel(detail);
    m_detailLabel->setMinimumHeight(0);
    setUp(m_detailLabel, QStringLiteral("messageBoxLabel2"));
    const bool hasDetail = !detailHtml.isEmpty();
    if (hasDetail)
        m_detailLabel->setMinimumHeight(19);
    // A label hidden explicitly stays hidden when the dialog is shown, and the layout gives it no
    // room.
    m_detailLabel->setVisible(hasDetail);

    // The height is measured on the message text as it is (markup taken as
    // plain text), wrapped at the label's width.
    const QRect area(0, 0, 324, 1000);
    int h = m_messageLabel->fontMetrics().boundingRect(area, Qt::TextWordWrap, message).height();
    if (hasDetail)
        h += m_detailLabel->fontMetrics().boundingRect(area, Qt::TextWordWrap, detail).height();
    // Only a sum above 160 changes the minimum: a text height of 50 gives 154 and keeps 160, while
    // 90 gives 194.
    h += 104;
    if (h > kMinimumContentHeight)
        helper()->setMinimumContentSize(400, h);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_titleLabel);
    column->addWidget(m_messageLabel);
    column->addWidget(m_detailLabel);
    column->addStretch();
    return column;
}

// Runs once per dialog, as m_panel takes a single layout. Adding the nested layouts to panelLayout
// makes m_panel the parent of the labels, icon and buttons.
void MessageDialog::build(const QString &messageHtml, const QString &detailHtml)
{
    auto *buttonRow = new QHBoxLayout;
    buildButtonRow(buttonRow);
    QLayout *textColumn = buildTextColumn(messageHtml, detailHtml);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(textColumn, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    if (m_hasCheckBox) {
        m_checkBox = createCheckBox(m_checkBoxText, this);
        bottom->addWidget(m_checkBox);
        bottom->addStretch(1);
    }
    // The row begins with its own stretch, so the buttons sit at the right with or without a check
    // box.
    bottom->addLayout(buttonRow);

    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(20, 24, 20, 20);
    panelLayout->addLayout(top);
    panelLayout->addLayout(bottom);
}

int MessageDialog::resultOffset() const
{
    return m_checkBox && m_checkBox->isChecked() ? CheckBoxOffset : 0;
}

// The result must be written before close(): closing emits signalClosed, on which exec() copies
// it. No with a ticked box gives 7 + 12 = 19.
void MessageDialog::finish(int buttonResult)
{
    m_pendingResult = buttonResult + resultOffset();
    result = m_pendingResult;
    close();
}

void MessageDialog::slotBtnCloseClicked()
{
    // Replaces the ResultOk that exec() presets, so this close is not read as a confirm. A ticked
    // check box adds nothing here.
    result = ResultClosed;
    close();
}

void MessageDialog::slotOkButtonClicked()
{
    // Only button set 0 answers ResultOk: flags 0x40 give 1, flags 0x24 give 6.
    finish((m_flags & 0xF) == 0 ? ResultOk : ResultYes);
}

void MessageDialog::slotNoButtonClicked()
{
    finish(ResultNo);
}

void MessageDialog::slotCancelButtonClicked()
{
    finish(ResultCancel);
}

// Parses the label's rich text back, so break tags return as newlines and escaped characters as
// themselves. Empty before build().
QString MessageDialog::messagePlainText() const
{
    if (!m_messageLabel)
        return QString();
    QTextDocument document;
    document.setHtml(m_messageLabel->text());
    return document.toPlainText();
}

// Copies the whole message, whatever part of it is selected. True tells the caller that the key is
// used up.
bool MessageDialog::copyOnKey(QKeyEvent *event)
{
    if (!event->matches(QKeySequence::Copy))
        return false;
    QGuiApplication::clipboard()->setText(messagePlainText());
    return true;
}

bool MessageDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Both labels have this filter, but only the message label's copy key is taken; returning true
    // keeps the label from handling it as well.
    if (watched == m_messageLabel && event->type() == QEvent::KeyPress
        && copyOnKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialogEx::eventFilter(watched, event);
}

void MessageDialog::keyPressEvent(QKeyEvent *event)
{
    if (copyOnKey(event))
        return;
    // The window is no QDialog, so Enter presses the default button here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // Null before build(), and the key then goes to the base class. click() emits clicked, so
        // the key takes the same path through finish() as the mouse.
        if (QPushButton *button = defaultButton()) {
            button->click();
            return;
        }
    }
    QDialogEx::keyPressEvent(event);
}

// The dialog must be on the heap, since it deletes itself on close, and must not be touched after
// exec() returns.
int MessageDialog::run(MessageDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog->exec();
}

int MessageDialog::showMessage(QWidget *parent, const QString &text, const QString &title,
                               MessageDialogFlags flags, const QString &okText, const QString &noText,
                               const QString &cancelText)
{
    auto *dialog = new MessageDialog(parent, title, flags);
    dialog->setButtonTexts(okText, noText, cancelText);
    // The empty detail makes buildTextColumn() hide the detail label.
    dialog->build(plainToHtml(text), QString());
    return run(dialog);
}

int MessageDialog::showMessageDetail(QWidget *parent, const QString &text, const QString &detail,
                                     const QString &title, MessageDialogFlags flags, const QString &okText,
                                     const QString &noText, const QString &cancelText)
{
    auto *dialog = new MessageDialog(parent, title, flags);
    dialog->setButtonTexts(okText, noText, cancelText);
    dialog->build(plainToHtml(text), plainToHtml(detail));
    return run(dialog);
}

int MessageDialog::showMessageWithCheckBox(QWidget *parent, const QString &text, const QString &detail,
                                           const QString &title, int, const QString &checkBoxText,
                                           const QString &okText, const QString &noText, const QString &cancelText)
{
    // 0x24 has no default bits, so OK is the default. Set 4 makes no Cancel button, so cancelText
    // is stored but not shown.
    auto *dialog = new MessageDialog(parent, title, 0x24);
    dialog->setButtonTexts(okText, noText, cancelText);
    dialog->setCheckBoxText(checkBoxText);
    dialog->build(plainToHtml(text), plainToHtml(detail));
    return run(dialog);
}

int MessageDialog::showRichMessage(QWidget *parent, const QString &html, const QString &title,
                                   MessageDialogFlags flags, const QString &okText, const QString &noText,
                                   const QString &cancelText)
{
    auto *dialog = new MessageDialog(parent, title, flags);
    dialog->setButtonTexts(okText, noText, cancelText);
    // The html goes in unescaped, unlike the texts of the other show functions.
    dialog->build(html, QString());
    return run(dialog);
}
