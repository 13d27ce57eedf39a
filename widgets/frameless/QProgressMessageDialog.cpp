/*
 * Sets up a transfer dialog in two stages and then keeps its texts up to date. The constructor
 * prepares only the frame and an empty rounded panel; buildBody() reads the public flags and fills
 * that panel, so changing a flag afterwards has no effect here. From then on the setters pass
 * texts and values to whichever widgets were created, and m_detailsExpanded decides which line a
 * message goes to. A close request ends in closeEvent(), which lets through closes started by code
 * and refuses those from the window system.
 */
#include "QProgressMessageDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include "widgets/QProgressLw.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {

// The name must equal the `#name` selector inside `style`, otherwise the colour rule does not
// match the label. The label has no parent until a layout adopts it.
QLabel *makeLabel(const QString &name, const QString &style)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

// Shows `text` elided in the middle to `width`; the full text becomes the
// tool tip (as literal text) when it did not fit.
void setElided(QLabel *label, const QString &text, int width)
{
    const QString elided = label->fontMetrics().elidedText(text, Qt::ElideMiddle, width);
    label->setText(elided);
    // Qt tool tips detect markup by themselves, so the text is escaped first. The empty string
    // removes a tip left by an earlier, longer text.
    label->setToolTip(elided == text ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

} // namespace

QProgressMessageDialog::QProgressMessageDialog(QWidget *parent, const QString &title)
    : QDialogEx(parent, 8)
    , m_title(title)
{
    // An accepted close deletes the object, so the dialog has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the parent window but leaves unrelated windows of the application usable.
    setWindowModality(Qt::WindowModal);
    QFramelessWindowHelper *h = helper();
    h->setMinimumContentSize(430, 194);
    h->doubleClickMaximize = false;
    h->setResizable(false);
    h->titleDragEnabled = true;
    h->titleHeight = 40;

    m_panel = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")));
    m_panel->setRadius(8, 8, 8, 8);
    auto *central = new QVBoxLayout(centralContent());
    central->setContentsMargins(8, 8, 8, 8);
    central->setSpacing(0);
    central->addWidget(m_panel, 1);
}

void QProgressMessageDialog::buildBody()
{
    // A second run would create every widget again and try to put a second layout on m_panel.
    if (m_built)
        return;
    m_built = true;

    m_titleLabel = new QLabel(m_title);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:14px;font-weight:600"));

    m_messageLabel =
        makeLabel(QStringLiteral("messageBoxLabel"), QStringLiteral("QLabel#messageBoxLabel{ color:#8B90A0; }"));
    m_targetLabel = makeLabel(QStringLiteral("messageBoxLabelTarget"),
                              QStringLiteral("QLabel#messageBoxLabelTarget{ color:#4A6CF7; }"));
    m_percentLabel =
        makeLabel(QStringLiteral("messageBoxLabel"), QStringLiteral("QLabel#messageBoxLabel{ color:#8B90A0; }"));
    m_percentLabel->setMinimumWidth(50);
    m_percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString bottomStyle = QStringLiteral("QLabel#messageBoxLabelBottom{ color:#8B90A0; }");
    m_statusLabel = makeLabel(QStringLiteral("messageBoxLabelBottom"), bottomStyle);
    m_detailLabel = makeLabel(QStringLiteral("messageBoxLabelBottom"), bottomStyle);
    m_progressBar = new QProgressLw(this);
    m_progressBar->setFixedHeight(3);

    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(20, 24, 20, 20);
    panelLayout->addWidget(m_titleLabel);
    panelLayout->addSpacing(16);

    // With buttons the size is fixed; without them only the width is, and the height may grow from
    // 163.
    if (hasButtonRow) {
        setFixedSize(430, 194);
    } else {
        setFixedWidth(430);
        setMinimumHeight(163);
    }

    m_totalRow = new QWidget;
    m_totalRow->setObjectName(QStringLiteral("tipTotal"));
    m_totalRow->setFixedHeight(47);
    auto *totalLayout = new QHBoxLayout(m_totalRow);
    totalLayout->setSpacing(0);
    totalLayout->setContentsMargins(0, 0, 0, 3);
    totalLayout->addWidget(m_messageLabel);
    totalLayout->addWidget(m_targetLabel);
    totalLayout->addStretch(1);
    totalLayout->addWidget(m_percentLabel);

    m_detailRow = new QWidget;
    m_detailRow->setObjectName(QStringLiteral("tipSingle"));
    m_detailRow->setFixedHeight(40);
    auto *detailLayout = new QHBoxLayout(m_detailRow);
    detailLayout->setSpacing(0);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_detailLabel);
    detailLayout->addStretch();

    // A widget instead of layout spacing, because a hidden widget takes no room and the gap must
    // come and go with the detail row.
    m_detailGap = new QWidget;
    m_detailGap->setFixedHeight(6);

    panelLayout->addWidget(m_detailGap);
    panelLayout->addWidget(m_totalRow);
    panelLayout->addWidget(m_progressBar);
    panelLayout->addSpacing(9);
    panelLayout->addWidget(m_detailRow);
    m_detailGap->hide();
    m_detailRow->hide();

    // Returning here leaves both button pointers and m_buttonGap null, which is why the later
    // setters test them.
    if (!hasButtonRow) {
        panelLayout->addStretch(1);
        return;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_statusLabel, 0, Qt::AlignLeft);
    row->addStretch();
    if (hasCancelButton) {
        m_cancelButton = new QPushButtonKx(tr("取消"), QPushButtonKx::StyleOutlineSoft, this);
        m_cancelButton->setFixedHeight(30);
        // Without keyboard focus a stray Space key cannot trigger the button.
        m_cancelButton->setFocusPolicy(Qt::NoFocus);
        connect(m_cancelButton, &QPushButton::clicked, this, &QProgressMessageDialog::slotBtnCloseClicked);
        row->addWidget(m_cancelButton, 0, Qt::AlignRight);
    }
    if (hasBackgroundButton) {
        m_buttonGap = new QWidget;
        m_buttonGap->setFixedWidth(12);
        row->addWidget(m_buttonGap);
        m_backgroundButton = new QPushButtonKx(tr("后台下载"), QPushButtonKx::StylePrimary, this);
        m_backgroundButton->setFixedHeight(30);
        m_backgroundButton->setFocusPolicy(Qt::NoFocus);
        connect(m_backgroundButton, &QPushButton::clicked, this,
                &QProgressMessageDialog::signalBackgroundBtnClicked);
        row->addWidget(m_backgroundButton, 0, Qt::AlignRight);
    }
    panelLayout->addStretch(1);
    panelLayout->addLayout(row);
    // With Cancel disabled, only a close() call from code can end the dialog.
    if (!cancelEnabled && m_cancelButton)
        m_cancelButton->setEnabled(false);
}

// Texts sent before buildBody() are dropped, not stored for later. Until the details are expanded,
// `second` is ignored.
void QProgressMessageDialog::setMessage(const QString &text, const QString &second)
{
    if (!m_built)
        return;
    if (m_detailsExpanded) {
        setElided(m_detailLabel, text, 330);
        m_statusLabel->setText(second);
        // The status line may still carry the full text of a message elided before the details
        // were expanded.
        m_statusLabel->setToolTip(QString());
    } else {
        setElided(m_statusLabel, text, 280);
    }
}

// Moves the bar only; the percentage label is left to the owner.
void QProgressMessageDialog::setProgress(int value)
{
    if (m_progressBar)
        m_progressBar->setValue(value);
}

void QProgressMessageDialog::expandDetails()
{
    if (m_detailsExpanded || !m_built)
        return;
    m_detailsExpanded = true;
    m_detailRow->show();
    m_detailGap->show();
    // Qt enlarges a window that is below its new minimum. From 194 to 243 gives 49 px, of which
    // the gap and the detail row use 6 + 40.
    setMinimumHeight(243);
}

void QProgressMessageDialog::setCloseButtonHidden(bool hidden)
{
    if (m_cancelButton)
        m_cancelButton->setHidden(hidden);
}

void QProgressMessageDialog::setBackgroundButtonHidden(bool hidden)
{
    if (!m_backgroundButton)
        return;
    m_backgroundButton->setHidden(hidden);
    // The 12 px gap goes too, so that Cancel moves up to the right edge.
    m_buttonGap->setHidden(hidden);
}

void QProgressMessageDialog::slotBtnCloseClicked()
{
    // The signal goes out while the dialog is still open, and members are used after it, so a
    // directly connected handler must not delete the dialog. The result is set before close()
    // because the close event runs inside that call.
    emit signalCancelOrCloseBtnClicked(1);
    result = ResultNo;
    close();
}

void QProgressMessageDialog::closeEvent(QCloseEvent *event)
{
    // Only the owner or Cancel end a transfer dialog, never Alt+F4.
    if (event->spontaneous()) {
        // An ignored close event keeps the dialog open and therefore undeleted.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
