/*
 * Paints without a style sheet background: gradient and line are worked out from the current size
 * at every paint, the line last because the gradient fills the whole area.
 */
#include "UpdateHeadPanel.h"

#include "account/UpdateDialogStyle.h"

#include <QLinearGradient>
#include <QPainter>

UpdateHeadPanel::UpdateHeadPanel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void UpdateHeadPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(QStringLiteral("#F8FAFF")));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(rect(), gradient);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(QStringLiteral("#E8EAEF")));
}
