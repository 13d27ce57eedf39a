#include "QDialogFeedback.h"

#include "account/QTaskFeedback.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/edits/QTextEditKx.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// A field's label, with an optional grey hint after it.
QLabel *fieldLabel(const QString &text, const QString &hint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    if (hint.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    } else {
        label->setTextFormat(Qt::RichText);
        label->setText(text.toHtmlEscaped() + QStringLiteral(" <span style=\"color:#8B90A0;font-weight:400;\">")
                       + hint.toHtmlEscaped() + QStringLiteral("</span>"));
    }
    label->setStyleSheet(QStringLiteral("color:#5C6178;font-size:12px;font-weight:500;background:transparent;"));
    return label;
}

} // namespace

QDialogFeedback::QDialogFeedback(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QRoundWidget *body = buildTitledFrame(tr("意见反馈"), 460, 488);
    m_description = new QTextEditKx(body);
    m_description->setMinimumLineCount(4);
    m_description->setPlaceholderText(tr("请描述问题及希望的优化方案…"));
    m_contact = new QLineEditKx(body);
    m_contact->setPlaceholderText(tr("QQ / 手机号 / 邮箱"));

    auto *separator = new QFrame(body);
    separator->setFrameShape(QFrame::NoFrame);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color:#E8EAEF;"));
    m_submit = new QPushButtonKx(tr("提交"), QPushButtonKx::StylePrimary, body);
    m_submit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_submit->setFixedHeight(34);
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 14, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addStretch();
    footerRow->addWidget(m_submit, 0, Qt::AlignBottom);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(22, 20, 22, 22);
    column->setSpacing(0);
    column->addWidget(fieldLabel(tr("描述您遇到的问题"), tr("（最少15字，最多 200 字）"), body));
    column->addSpacing(6);
    column->addWidget(m_description, 1);
    column->addSpacing(16);
    column->addWidget(fieldLabel(tr("联系方式"), QString(), body));
    column->addSpacing(6);
    column->addWidget(m_contact);
    column->addSpacing(20);
    column->addWidget(separator);
    column->addLayout(footerRow);

    connect(m_description, &QTextEdit::textChanged, this, &QDialogFeedback::onDescriptionChanged);
    connect(m_submit, &QPushButton::clicked, this, &QDialogFeedback::onSubmitClicked);
}

void QDialogFeedback::onDescriptionChanged()
{
    const QString text = m_description->toPlainText();
    if (text.size() <= MaximumLength)
        return;
    const QSignalBlocker blocker(m_description);
    m_description->setPlainText(text.left(MaximumLength));
    m_description->moveCursor(QTextCursor::End);
}

void QDialogFeedback::onSubmitClicked()
{
    const QString comment = m_description->toPlainText().trimmed();
    if (comment.size() < MinimumLength) {
        m_description->setWarning(true, comment.isEmpty()
                                            ? tr("请描述您遇到的问题")
                                            : tr("请详细描述您遇到的问题和希望的优化方案（不少于15个字）"));
        m_description->clearFocus();
        return;
    }
    auto *task = new QTaskFeedback(QStringList(), comment, m_contact->text(), 1);
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    task->start(QThread::InheritPriority);
    close();
}
