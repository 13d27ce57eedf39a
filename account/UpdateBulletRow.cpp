/*
 * Lays out a bullet in a fixed 14 px column beside a wrapped label and derives the row's height
 * from the wrapped text.
 */
#include "UpdateBulletRow.h"

#include "account/UpdateDialogStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const char *const kTextStyle =
    "color:#5C6178;font-size:12px;background:transparent;border:none;padding:0;margin:0;";
const char *const kBulletStyle =
    "color:#4A6CF7;font-size:12px;font-weight:bold;background:transparent;border:none;padding:0;margin:0;";

} // namespace

UpdateBulletRow::UpdateBulletRow(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel *bullet = makeUpdateLabel(QStringLiteral("·"), QLatin1String(kBulletStyle), this);
    bullet->setFixedWidth(14);
    bullet->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text = makeUpdateLabel(text, QLatin1String(kTextStyle), this);
    m_text->setWordWrap(true);
    row->addWidget(bullet, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

QSize UpdateBulletRow::minimumSizeHint() const
{
    int width = this->width();
    // Before the row has a useful width it assumes the parent's width less 28; a parent of 404
    // gives 376. The label is then measured at the width less the bullet column, 362.
    if (width <= 14)
        width = parentWidget() && parentWidget()->width() > 28 ? parentWidget()->width() - 28 : 376;
    return {width, qMax(1, m_text->heightForWidth(qMax(1, width - 14)))};
}

void UpdateBulletRow::resizeEvent(QResizeEvent *event)
{
    // Fixes the label to the same width that minimumSizeHint measures with, so the drawn lines
    // match the reserved height.
    m_text->setFixedWidth(qMax(1, width() - 14));
    QWidget::resizeEvent(event);
}
