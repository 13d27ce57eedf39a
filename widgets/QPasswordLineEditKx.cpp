/*
 * Turns the trailing button of the base field into a visibility switch. Both the button and
 * outside callers go through setPasswordVisible(), which keeps the echo mode, the icon and the
 * signal in step.
 */
#include "QPasswordLineEditKx.h"

#include <QToolButton>

QPasswordLineEditKx::QPasswordLineEditKx(QWidget *parent)
    : QLineEditKx(parent)
{
    initPasswordMode();
}

QPasswordLineEditKx::~QPasswordLineEditKx() = default;

void QPasswordLineEditKx::initPasswordMode()
{
    setEchoMode(QLineEdit::Password);
    setTrailingIconAutoHide(false);
    setTrailingButtonAllowed(true);
    // Removes the base forwarding, so that a click toggles the text and is not also reported as
    // trailingIconClicked.
    disconnect(trailingButton(), &QToolButton::clicked, this, &QLineEditKx::trailingIconClicked);
    connect(trailingButton(), &QToolButton::clicked, this, [this] { setPasswordVisible(!m_passwordVisible); });
    updateEyeIcon();
    if (width() > 0)
        relayout();
}

void QPasswordLineEditKx::setPasswordVisible(bool visible)
{
    if (visible == m_passwordVisible)
        return;
    m_passwordVisible = visible;
    setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    updateEyeIcon();
    emit passwordVisibilityChanged(visible);
}

void QPasswordLineEditKx::updateEyeIcon()
{
    // The icon shows what a click will do, not the current state.
    setTrailingSvgIcon(m_passwordVisible ? QStringLiteral(":/Img/res/colorsvg/icon-eye-off.svg")
                                         : QStringLiteral(":/Img/res/colorsvg/icon-eye.svg"),
                       QColor(139, 144, 160));
}
