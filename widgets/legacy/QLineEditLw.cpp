/*
 * Adds copy and cut slots that keep masked text off the clipboard, and a button that toggles
 * between masked and plain text. The button's visibility follows showEye, while the echo mode
 * changes on a click.
 */
#include "QLineEditLw.h"

#include "widgets/QPushButtonLw.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStyle>

namespace {
const QString kEyeImage = QStringLiteral(":/Img/res/icon_eyes.svg");
}

QLineEditLw::QLineEditLw(QWidget *parent)
    : QLineEdit(parent)
    , m_eye(new QPushButtonLw(0, QString(), QSize(20, 20), this))
{
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eye->hide();
    connect(m_eye, &QPushButton::clicked, this, &QLineEditLw::slotBtnEyeClicked);
}

void QLineEditLw::setShowEye(bool on)
{
    m_showEye = on;
    m_eye->setVisible(on);
    // The [showEye="true"] rule depends on the property: re-polish.
    style()->unpolish(this);
    style()->polish(this);
}

void QLineEditLw::slotCopyText()
{
    if (echoMode() != QLineEdit::Normal)
        return;
    QGuiApplication::clipboard()->setText(selectedText());
}

void QLineEditLw::slotCutText()
{
    if (echoMode() != QLineEdit::Normal)
        return;
    QGuiApplication::clipboard()->setText(selectedText());
    // Without a selection del() would remove the character after the cursor. A read-only edit is
    // only copied from.
    if (!isReadOnly() && hasSelectedText())
        del();
}

void QLineEditLw::slotBtnEyeClicked()
{
    // Any mode other than Password, NoEcho included, switches to Password.
    if (echoMode() == QLineEdit::Password) {
        m_eye->setBackgroundImage(kEyeImage, 1);
        setEchoMode(QLineEdit::Normal);
    } else {
        m_eye->setBackgroundImage(kEyeImage, 0);
        setEchoMode(QLineEdit::Password);
    }
}

void QLineEditLw::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // In a 200 x 32 edit a 20 x 20 button lands at (174, 6).
    m_eye->move(width() - m_eye->width() - 6, (height() - m_eye->height()) / 2);
}
