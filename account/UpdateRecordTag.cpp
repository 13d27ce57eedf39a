/*
 * Measures and paints the pill with the same font and text, so the size hint matches what is
 * drawn; a change to either must be made in both methods.
 */
#include "UpdateRecordTag.h"

#include "account/UpdateDialogStyle.h"

#include <QPainter>

UpdateRecordTag::UpdateRecordTag(QWidget *parent)
    : QWidget(parent)
{}

QSize UpdateRecordTag::sizeHint() const
{
    const QFontMetrics metrics(updatePillFont(this));
    // The extra 12 leaves 6 pixels at each end for the rounding.
    return {metrics.horizontalAdvance(tr("当前")) + 12, metrics.height() + 2};
}

void UpdateRecordTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#EEF2FF")));
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    drawUpdatePillText(painter, rect(), updatePillFont(this), QColor(QStringLiteral("#4A6CF7")), tr("当前"));
}
