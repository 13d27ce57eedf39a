/*
 * Holds the painted parts of an update dialog: a head panel, a badge, a bar with two tabs, and
 * record cards made of a header and bullet rows. A card builds its children once from its record,
 * and its height follows from how the change lines wrap at the current width. The tab bar keeps
 * its own selection and reports a change through a callback. Colours are painted by hand or set as
 * label styles.
 */
#include "UpdateDialogWidgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const char *const kTextStyle = "color:#5C6178;font-size:12px;background:transparent;border:none;padding:0;margin:0;";
const char *const kBulletStyle =
    "color:#4A6CF7;font-size:12px;font-weight:bold;background:transparent;border:none;padding:0;margin:0;";
const char *const kCardTitleStyle =
    "color:#1A1E2E;font-size:13px;font-weight:600;background:transparent;border:none;padding:0;margin:0;";
const char *const kSubtitleStyle = "color:#8B90A0;font-size:11px;background:transparent;border:none;padding:0;margin:0;";

// Used both for the size hints and for painting, so a pill is as wide as the text drawn in it.
QFont pillFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(10);
    font.setWeight(63);
    return font;
}

void drawPillText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color, const QString &text)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

// Transparent by attribute, palette and style, so the gradient or card painted behind the label
// shows through.
QLabel *makeUpdateLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFrameShape(QFrame::NoFrame);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    label->setPalette(palette);
    label->setStyleSheet(style);
    return label;
}

UpdateHeadPanel::UpdateHeadPanel(QWidget *parent)
    : QWidget(parent)
{
    // The panel paints its whole area itself, so no style sheet background is wanted.
    setAttribute(Qt::WA_StyledBackground, false);
}

void UpdateHeadPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(QStringLiteral("#F8FAFF")));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(rect(), gradient);
    // The dividing line takes the last pixel row and is drawn after the gradient, which would
    // otherwise cover it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(QStringLiteral("#E8EAEF")));
}

UpdateBadge::UpdateBadge(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
}

// The hint depends on m_text, so the text is stored first. The maximum width then keeps a layout
// from stretching the pill, and updateGeometry makes the layout ask for the new hint.
void UpdateBadge::setText(const QString &text)
{
    m_text = text;
    setMaximumWidth(sizeHint().width());
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize UpdateBadge::sizeHint() const
{
    const QFontMetrics metrics(pillFont(this));
    return {metrics.horizontalAdvance(m_text) + 18, metrics.height() + 4};
}

void UpdateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, QColor(QStringLiteral("#4A6CF7")));
    gradient.setColorAt(1, QColor(QStringLiteral("#6B8CFF")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // A radius of half the height makes the ends full half circles: a badge 16 px high has a
    // rectangle of 15 and a radius of 7.5.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawPillText(painter, r, pillFont(this), Qt::white, m_text);
}

UpdateSegmentTabBar::UpdateSegmentTabBar(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hover colour would
    // not follow the pointer.
    setMouseTracking(true);
}

// The 42 px are the side margins of 18 each and the gap of 6; the 20 px are 10 above and 10 below.
// A bar 442 wide has tabs of 200, from 18 to 218 and from 224 to 424.
QRectF UpdateSegmentTabBar::tabRect(int index) const
{
    const qreal tabWidth = (width() - 42) / 2.0;
    const qreal tabHeight = height() - 20;
    return index == 0 ? QRectF(18, 10, tabWidth, tabHeight) : QRectF(18 + tabWidth + 6, 10, tabWidth, tabHeight);
}

// Tests against the rectangles stored by the last paint, so the clickable areas are the ones on
// screen. The margins and the gap give -1.
int UpdateSegmentTabBar::tabAt(const QPointF &pos) const
{
    for (int i = 0; i < 2; ++i) {
        if (m_tabs[i].contains(pos))
            return i;
    }
    return -1;
}

void UpdateSegmentTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(QStringLiteral("#E8EAEF")));
    painter.setRenderHint(QPainter::Antialiasing);
    const QString texts[2] = {tr("本次更新"), tr("更新历史")};
    QFont font = this->font();
    font.setPixelSize(12);
    for (int i = 0; i < 2; ++i) {
        // Stored for tabAt, which the mouse handlers use.
        m_tabs[i] = tabRect(i);
        const bool selected = i == selectedIndex;
        if (selected) {
            QColor pen(QStringLiteral("#4A6CF7"));
            // An alpha of 51 out of 255 is a fifth, which leaves a faint outline.
            pen.setAlpha(51);
            painter.setPen(QPen(pen, 1));
            painter.setBrush(QColor(QStringLiteral("#EEF2FF")));
        } else {
            painter.setPen(Qt::NoPen);
            // Hover matters only for the tab that is not selected.
            painter.setBrush(QColor(i == hoveredIndex ? QStringLiteral("#E4E6EB") : QStringLiteral("#F0F2F5")));
        }
        painter.drawRoundedRect(m_tabs[i], 6, 6);
        font.setWeight(selected ? 63 : 57);
        painter.setFont(font);
        painter.setPen(QColor(selected ? QStringLiteral("#4A6CF7") : QStringLiteral("#8B90A0")));
        painter.drawText(m_tabs[i], Qt::AlignCenter, texts[i]);
    }
}

void UpdateSegmentTabBar::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tabAt(event->localPos());
    // Repaints when the pointer enters or leaves a tab, not on each move within it.
    if (index != hoveredIndex) {
        hoveredIndex = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void UpdateSegmentTabBar::leaveEvent(QEvent *event)
{
    hoveredIndex = -1;
    update();
    QWidget::leaveEvent(event);
}

// Acts on the release of the left button over the other tab. Clicks on the selected tab or outside
// both go to the base class, so the callback does not run for them.
void UpdateSegmentTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = tabAt(event->localPos());
    if (event->button() == Qt::LeftButton && index >= 0 && index != selectedIndex) {
        // Set before the callback, which may therefore read the new selection. The callback is
        // optional.
        selectedIndex = index;
        update();
        if (onTabChanged)
            onTabChanged(index);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

UpdateRecordTag::UpdateRecordTag(QWidget *parent)
    : QWidget(parent)
{
}

QSize UpdateRecordTag::sizeHint() const
{
    const QFontMetrics metrics(pillFont(this));
    // Leaves 6 px on each side of the text and 1 px above and below.
    return {metrics.horizontalAdvance(tr("当前")) + 12, metrics.height() + 2};
}

void UpdateRecordTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#EEF2FF")));
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    drawPillText(painter, rect(), pillFont(this), QColor(QStringLiteral("#4A6CF7")), tr("当前"));
}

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

// Gives the height the wrapped text needs. A width of 14 or less has no room beside the bullet, so
// the parent's width less the card's two margins of 14 is used, or 376 without a usable parent.
QSize UpdateBulletRow::minimumSizeHint() const
{
    int width = this->width();
    if (width <= 14)
        width = parentWidget() && parentWidget()->width() > 28 ? parentWidget()->width() - 28 : 376;
    return {width, qMax(1, m_text->heightForWidth(qMax(1, width - 14)))};
}

// Keeps the label at the row's width less the bullet column, the width minimumSizeHint measures
// with. At least 1 px is left for a very narrow row.
void UpdateBulletRow::resizeEvent(QResizeEvent *event)
{
    m_text->setFixedWidth(qMax(1, width() - 14));
    QWidget::resizeEvent(event);
}

// The record is copied because painting needs its highlighted flag later; the texts are read only
// here, so a changed record needs a new card.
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
    headerRow->addWidget(makeUpdateLabel(record.title, QLatin1String(kCardTitleStyle), header), 0, Qt::AlignVCenter);
    headerRow->addWidget(makeUpdateLabel(record.subtitle, QLatin1String(kSubtitleStyle), header), 0, Qt::AlignVCenter);
    if (record.isCurrent) {
        auto *tag = new UpdateRecordTag(header);
        // Holds the tag to the width of its text; the stretch added after it takes the rest of the
        // header.
        tag->setMaximumWidth(tag->sizeHint().width());
        tag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        headerRow->addWidget(tag, 0, Qt::AlignVCenter);
    }
    headerRow->addStretch();
    column->addWidget(header);
    column->addSpacing(8);
    for (const QString &change : record.changes) {
        column->addWidget(new UpdateBulletRow(change, this));
        // Follows the last line as well, so the space below it is 4 px plus the margin of 12.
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
    // Until the card has a width, 404 stands in; less the two margins of 14 this is the 376 that a
    // bullet row falls back to.
    const int w = width() > 0 ? width() : 404;
    return {w, heightForWidth(w)};
}

void UpdateRecordCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel offset centres the 1 px outline on whole pixels. At a width of 404 the
    // rectangle runs from 0.5 to 403.5.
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
    // A new width can wrap the lines differently and so change the minimum height; this makes the
    // parent layout ask for it again.
    updateGeometry();
}
