/*
 * Lays out a one-field prompt and decides how it may close. A subclass constructor calls
 * buildInputLayout(), which creates the field; OK and Enter then reach the subclass's okClicked(),
 * which can pass on to confirmIfNotEmpty(). Both the confirm and the title-bar close end in
 * slotBtnCloseClicked(), which copies m_pendingResult into the result that exec() returns.
 */
#include "QDialogInputBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

QDialogInputBase::QDialogInputBase(QWidget *parent)
    : QDialogEx(parent, 8)
{
    helper()->setResizable(false);
    // The slot is virtual and called at click time, so a subclass override is reached.
    connect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int btn) {
        if (btn == QFramelessWindowHelper::ChromeCloseButton)
            slotBtnCloseClicked();
    });
}

QString QDialogInputBase::warningText() const
{
    // The field is null until buildInputLayout() has run.
    return edit ? edit->warningText() : QString();
}

void QDialogInputBase::slotBtnCloseClicked()
{
    // m_pendingResult starts at -1 and only a confirm sets it to 0, so closing without one returns
    // -1 in place of exec()'s preset.
    result = m_pendingResult;
    close();
}

void QDialogInputBase::confirmIfNotEmpty()
{
    if (!edit)
        return;
    // A blank name is as empty as no name to every caller (they trim).
    if (edit->text().trimmed().isEmpty()) {
        // The pending result stays untouched, so closing after a refusal still counts as a cancel.
        edit->setWarning(true, tr("不能为空"));
        return;
    }
    // Must be set before the slot below copies it.
    m_pendingResult = ResultConfirmed;
    slotBtnCloseClicked();
}

void QDialogInputBase::buildInputLayout(const QString &title, const QString &prompt, const QString &text)
{
    QFramelessWindowHelper *h = helper();
    h->setFixedContentSize(400, 198);

    QFramelessWindowHelper::TitleBarOptions options;
    options.boldTitle = true;
    options.title = title;
    options.height = 40;
    options.buttons = QFramelessWindowHelper::ChromeCloseButton;
    options.background = QColor(QStringLiteral("#FAFBFC"));
    QWidget *titleBar = h->createTitleBar(options);

    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    body->setRadius(0, 0, 8, 8);

    auto *ok = new QPushButtonKx(tr("确定"), QPushButtonKx::StylePrimary, this);
    ok->setFixedSize(60, 32);
    // okClicked() is pure virtual here and this runs during construction; the lambda delays the
    // call until a click, when the subclass exists.
    connect(ok, &QPushButton::clicked, this, [this]() { okClicked(); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *promptLabel = new QLabel(prompt);
    promptLabel->setTextFormat(Qt::PlainText);
    promptLabel->setStyleSheet(QStringLiteral("color:#7882A0;font-size:14px;"));
    promptLabel->setFixedHeight(20);
    promptLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    edit = new QLineEditKx(this);
    edit->setFixedHeight(36);
    edit->setText(text);
    // Selected, as in an input dialog: typing replaces the initial text.
    edit->selectAll();
    edit->setFocus();
    // Enter confirms like the OK button.
    connect(edit, &QLineEdit::returnPressed, this, [this]() { okClicked(); });

    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(20, 12, 20, 20);
    bodyLayout->addWidget(promptLabel, 1);
    bodyLayout->addSpacing(12);
    bodyLayout->addWidget(edit, 1);
    bodyLayout->addStretch();
    bodyLayout->addLayout(buttons);

    auto *central = new QVBoxLayout(centralContent());
    central->setSpacing(0);
    central->setContentsMargins(8, 8, 8, 8);
    central->addWidget(titleBar);
    central->addWidget(body, 1);
}
