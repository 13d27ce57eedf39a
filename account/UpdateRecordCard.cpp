/*
 * Builds one card from a copy of its record and paints the rounded frame behind it. The
 * constructor fills a column layout once, so later changes to the caller's record do not reach the
 * card. The height comes from that layout for a given width, and both size hints go through the
 * same calculation. A resize therefore has to announce new hints, or the parent layout would keep
 * a height that belongs to the old width.
 */
#include "UpdateRecordCard.h"

#include "account/UpdateDialogStyle.h"

#include "account/UpdateBulletRow.h"
#include "account/UpdateRecordTag.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const char *const kCardTitleStyle =
    "color:#1A1E2E;font-size:13px;font-weight:600;background:transparent;border:none;padding:0;margin:0;";
const char *const kSubtitleStyle =
    "color:#8B90A0;font-size:11px;background:transparent;border:none;padding:0;margin:0;";

} // namespace

UpdateRecordCard::UpdateRecordCard(const UpdateRecord &record, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(makeUpdateLabel(record.title, QLatin1String(kCardTitleStyle), header), 0,
                         Qt::AlignVCenter);
    headerRow->addWidget(makeUpdateLabel(record.subtitle, QLatin1String(kSubtitleStyle), header), 0,
                         Qt::AlignVCenter);
    if (record.isCurrent) {
        auto *tag = new UpdateRecordTag(header);
        // The tag may not grow past its text; the stretch added below takes the spare width and
        // keeps the labels at the left.
        tag->setMaximumWidth(tag->sizeHint().width());
        tag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        headerRow->addWidget(tag, 0, Qt::AlignVCenter);
    }
    headerRow->addStretch();
    column->addWidget(header);
    column->addSpacing(8);
    // The column's own spacing is 0, so gaps are explicit. The last row is followed by 4 as well,
    // which with the margin of 12 leaves 16 below it.
    for (const QString &change : record.changes) {
        column->addWidget(new UpdateBulletRow(change, this));
        column->addSpacing(4);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

int UpdateRecordCard::heightForWidth(int width) const
{
    if (width < 1 || !layout())
        return QWidget::heightForWidth(width);
    // A card without wrapped change lines has no height for width of its own.
    const int height = layout()->totalHeightForWidth(width);
    return height >= 0 ? height : layout()->totalSizeHint().height();
}

QSize UpdateRecordCard::minimumSizeHint() const
{
    // The height is worked out for the width the card has now; 404 stands in while it has none.
    const int w = width() > 0 ? width() : 404;
    return {w, heightForWidth(w)};
}

void UpdateRecordCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel pen on whole pixels: at width 100 the edges lie at 0.5
    // and 99.5, so the strokes fill columns 0 and 99.
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    if (m_record.highlighted) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(QStringLiteral("#F8FAFF")));
        gradient.setColorAt(1, Qt::white);
        QColor pen(QStringLiteral("#4A6CF7"));
        pen.setAlpha(64);
        painter.setPen(QPen(pen, 1));
        painter.setBrush(gradient);
    } else {
        painter.setPen(QPen(QColor(QStringLiteral("#E8EAEF")), 1));
        painter.setBrush(QColor(QStringLiteral("#FAFBFC")));
    }
    painter.drawRoundedRect(r, 8, 8);
}

void UpdateRecordCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}
