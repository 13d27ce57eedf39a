#include "QDialogInputBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {

// The library's styled field shows a warning through its "warningText"
// property; a plain field gets a red frame and the text as placeholder.
void showFieldWarning(QLineEdit *edit, const QString &text)
{
    if (edit->setProperty("warningText", text))
        return;
    edit->setProperty("warningText", text);
    edit->setPlaceholderText(text);
    edit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #DC2626;border-radius:4px;}"));
    if (edit->property("warningWatched").toBool())
        return;
    edit->setProperty("warningWatched", true);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &value) {
        if (value.isEmpty() || edit->property("warningText").toString().isEmpty())
            return;
        edit->setProperty("warningText", QString());
        edit->setPlaceholderText(QString());
        edit->setStyleSheet(QString());
    });
}

} // namespace

QDialogInputBase::QDialogInputBase(QWidget *parent)
    : QDialogEx(parent, 8)
{
    helper()->setResizable(false);
    connect(helper(), &QFramelessWindowHelper::sigTitlebarBtnClicked, this, [this](int btn) {
        if (btn == QFramelessWindowHelper::ChromeCloseButton)
            slotBtnCloseClicked();
    });
}

QString QDialogInputBase::warningText() const
{
    return edit ? edit->property("warningText").toString() : QString();
}

void QDialogInputBase::slotBtnCloseClicked()
{
    result = m_pendingResult;
    close();
}

void QDialogInputBase::confirmIfNotEmpty()
{
    if (!edit)
        return;
    // A blank name is as empty as no name to every caller (they trim).
    if (edit->text().trimmed().isEmpty()) {
        showFieldWarning(edit, tr("不能为空"));
        return;
    }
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

    edit = new QLineEdit(this);
    edit->setFixedHeight(36);
    edit->setText(text);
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
