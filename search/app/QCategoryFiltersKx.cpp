/*
 * Draws a row of rounded category chips, with optional counts, and lets the user pick one by mouse
 * or keyboard. Painting, hit testing and the size hint all take their geometry from layoutChips,
 * which is computed anew from the chips, the font, the current index and a width, so nothing
 * cached can go stale. Clicks and key steps go through setCurrentIndex, which reports a real
 * change, and then emit categoryClicked, which also reports a choice of the chip already current.
 * Setters change the state first and emit afterwards, so that listeners read the new values.
 */
#include "search/app/QCategoryFiltersKx.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "search/app/ResultViewStyle.h"

namespace {

constexpr int ChipGap = 4;
constexpr int ChipPadding = 16; // label advance + this = natural chip width
constexpr double ChipRadius = 12.0;

double snap(double value, double ratio)
{
    return std::floor(value * ratio + 0.5) / ratio;
}

} // namespace

QCategoryFiltersKx::QCategoryFiltersKx(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and the hover state would
    // not follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyChipBarHeight();
}

QFont QCategoryFiltersKx::chipFont() const
{
    return resultstyle::font(font(), 11);
}

int QCategoryFiltersKx::chipBarHeight() const
{
    // A chip is the text height plus 12; the other 4 px are 2 px of space above and 2 px below it.
    return QFontMetrics(chipFont()).height() + 16;
}

void QCategoryFiltersKx::applyChipBarHeight()
{
    const int height = chipBarHeight();
    setMinimumHeight(height);
    setMaximumHeight(height);
    setFixedHeight(height);
    // Also tells the parent layout that the width hint may have changed, which setCategoryCount
    // relies on when a label gets longer.
    updateGeometry();
}

// A negative count means no number, and the name stands alone. Larger numbers are cut, not
// rounded: 9999 stays 9999, 19999 becomes 1.9万, 20999 becomes 2万 and 123456 becomes 12万.
QString QCategoryFiltersKx::chipLabel(const QString &name, int count)
{
    if (count < 0)
        return name;
    QString number;
    if (count < 10000) {
        number = QString::number(count);
    } else if (count < 100000) {
        const int tenThousands = count / 10000;
        const int thousands = (count % 10000) / 1000;
        number = thousands != 0 ? QStringLiteral("%1.%2万").arg(tenThousands).arg(thousands)
                                : QStringLiteral("%1万").arg(tenThousands);
    } else {
        number = QStringLiteral("%1万").arg(count / 10000);
    }
    // Both values go into one arg() call, so that a name containing a place marker such as %2 is
    // not filled in by the second replacement.
    return QStringLiteral("%1(%2)").arg(name, number);
}

// A width of 0 or less asks for natural widths, as sizeHint does. With a real width the chips are
// narrowed when they do not fit, but not stretched when there is room to spare.
QCategoryFiltersKx::ChipLayout QCategoryFiltersKx::layoutChips(int width) const
{
    ChipLayout layout;
    layout.barHeight = chipBarHeight();
    const QFontMetrics metrics(chipFont());
    // The current chip's label is bold: it is measured (and elided) in the
    // font it is drawn in, to whole pixels upwards, so that a chip of its
    // natural width never cuts its label.
    const QFontMetricsF plain(chipFont());
    const QFontMetricsF bold(resultstyle::font(font(), 11, resultstyle::WeightBold));
    const int chipHeight = metrics.height() + 12;
    const int n = m_chips.size();
    QStringList full;
    QVector<int> natural(n), widths(n);
    int naturalTotal = n > 0 ? ChipGap * (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        full.append(chipLabel(m_chips[i].name, m_chips[i].count));
        const QFontMetricsF &m = i == m_currentIndex ? bold : plain;
        // A label 40.3 px wide gives 41 + 16 = 57.
        natural[i] = int(std::ceil(m.horizontalAdvance(full[i]))) + ChipPadding;
        naturalTotal += natural[i];
    }
    widths = natural;
    if (width > 0 && n > 0) {
        // The row keeps 2 px free at both ends, hence the 4.
        const int available = width < 5 ? 0 : width - 4;
        if (available < naturalTotal) {
            // Room for an ellipsis and the padding, the least width at which a shortened label
            // still shows something.
            const int narrowest = int(std::ceil(plain.horizontalAdvance(QStringLiteral("\u2026")))) + ChipPadding;
            const int free = std::max(0, available - ChipGap * (n - 1));
            // Not even the narrowest widths fit, so the space is shared equally. Each chip keeps
            // at least 1 px, so in a very small widget the row can reach past the edge.
            if (free < n * narrowest) {
                std::fill(widths.begin(), widths.end(), std::max(1, free / n));
            } else {
                // Every chip gets the narrowest useful width; the rest goes by
                // what each chip lost against its natural width.
                const int extra = free - n * narrowest;
                int lostTotal = 0;
                for (int i = 0; i < n; ++i)
                    lostTotal += std::max(0, natural[i] - narrowest);
                std::fill(widths.begin(), widths.end(), narrowest);
                // Keeps the division below from running with a zero divisor.
                if (lostTotal <= 0) {
                    widths[n - 1] += extra;
                } else {
                    int given = 0;
                    for (int i = 0; i + 1 < n; ++i) {
                        // Natural widths 60 and 100, narrowest 26 and 120 px free leave 68 extra.
                        // The chips lost 34 and 74, together 108, so the first gets 34 * 68 / 108
                        // = 21 and becomes 47. The product is 64 bits wide so that it cannot
                        // overflow an int.
                        const int share =
                            std::max(0, int((qint64(std::max(0, natural[i] - narrowest)) * extra) / lostTotal));
                        widths[i] += share;
                        given += share;
                    }
                    // The last chip takes what the rounding down left over, so the widths add up
                    // to the free space exactly: 47 + 73 = 120 in the example above.
                    widths[n - 1] += std::max(0, extra - given);
                }
            }
        }
    }
    double x = 2;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        layout.rects.append(QRectF(x, 2, widths[i], chipHeight));
        // A chip of 16 px or less has no room beside its padding, so its label gets width 0
        // instead of a negative one.
        const int labelWidth = widths[i] < 17 ? 0 : widths[i] - ChipPadding;
        layout.labels.append((i == m_currentIndex ? bold : plain).elidedText(full[i], Qt::ElideRight, labelWidth));
        x += widths[i] + ChipGap;
        sum += widths[i];
    }
    // The natural width has n - 1 gaps of 4 px plus 2 px at each end, which makes 4 * n. Chips of
    // 60 and 100 give 168, and laying out at 168 leaves 164, just enough to avoid narrowing.
    layout.contentWidth = width > 0 ? width : sum + ChipGap * n;
    return layout;
}

// Gives -1 for the gaps and the border. Disabled chips are found too, so callers must test for
// them.
int QCategoryFiltersKx::chipAt(const QPoint &pos) const
{
    const ChipLayout layout = layoutChips(width());
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (layout.rects[i].contains(pos))
            return i;
    }
    return -1;
}

QSize QCategoryFiltersKx::sizeHint() const
{
    return QSize(m_chips.isEmpty() ? 0 : layoutChips(0).contentWidth, chipBarHeight());
}

QSize QCategoryFiltersKx::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the row; layoutChips then shortens the labels.
    return QSize(0, chipBarHeight());
}

// ---- state --------------------------------------------------------------------

void QCategoryFiltersKx::setCurrentIndex(int index)
{
    // Without chips the index can only be 0, whatever was asked for.
    if (m_chips.isEmpty()) {
        if (m_currentIndex != 0) {
            m_currentIndex = 0;
            Q_EMIT currentIndexChanged(0);
        }
        return;
    }
    // An index out of range, a disabled chip or the current one is ignored without a signal.
    if (index < 0 || index >= m_chips.size() || !m_chips[index].enabled || index == m_currentIndex)
        return;
    m_currentIndex = index;
    update();
    Q_EMIT currentIndexChanged(index);
}

// Goes to 0 without asking whether that chip is enabled or exists, unlike setCurrentIndex.
void QCategoryFiltersKx::resetCurrentIndex()
{
    if (m_currentIndex == 0)
        return;
    m_currentIndex = 0;
    update();
    Q_EMIT currentIndexChanged(0);
}

void QCategoryFiltersKx::ensureValidCurrentIndex()
{
    if (m_chips.isEmpty()) {
        if (m_currentIndex != 0) {
            m_currentIndex = 0;
            Q_EMIT currentIndexChanged(0);
        }
        return;
    }
    if (m_currentIndex >= 0 && m_currentIndex < m_chips.size() && m_chips[m_currentIndex].enabled)
        return;
    // Falls back to the first enabled chip. If none is enabled, the index stays as it was, so it
    // may lie outside the list.
    for (int i = 0; i < m_chips.size(); ++i) {
        if (m_chips[i].enabled) {
            if (i != m_currentIndex) {
                m_currentIndex = i;
                Q_EMIT currentIndexChanged(i);
            }
            return;
        }
    }
}

void QCategoryFiltersKx::setCategories(const QStringList &names)
{
    QVector<CategoryChip> chips;
    // New chips start enabled and without a number; counts have to be set again after the names
    // change.
    for (const QString &name : names)
        chips.append(CategoryChip{name, -1, true});
    if (chips == m_chips)
        return;
    // The chips are replaced before the index is checked against them, so currentIndexChanged, if
    // needed, comes before categoriesChanged.
    m_chips = chips;
    ensureValidCurrentIndex();
    applyChipBarHeight();
    updateGeometry();
    update();
    Q_EMIT categoriesChanged();
}

void QCategoryFiltersKx::setCategoryCount(int index, int count)
{
    if (index < 0 || index >= m_chips.size() || m_chips[index].count == count)
        return;
    m_chips[index].count = count;
    applyChipBarHeight();
    update();
    Q_EMIT categoriesChanged();
}

// The current index is kept even if its chip is now disabled.
void QCategoryFiltersKx::setCategoriesEnabled(bool enabled)
{
    bool changed = false;
    for (CategoryChip &chip : m_chips) {
        changed = changed || chip.enabled != enabled;
        chip.enabled = enabled;
    }
    if (!changed)
        return;
    update();
    Q_EMIT categoriesChanged();
}

// Walks in the direction of step past disabled chips and wraps at the ends. At most n tries are
// made, so it also ends when no chip is enabled.
void QCategoryFiltersKx::stepCurrentIndex(int step)
{
    const int n = m_chips.size();
    int index = m_currentIndex;
    for (int tries = 0; tries < n; ++tries) {
        // The remainder of a negative number is negative in C++, so n is added: from 0 with step
        // -1 and 4 chips, -1 + 4 gives 3.
        index = ((index + step) % n + n) % n;
        if (m_chips[index].enabled) {
            setCurrentIndex(index);
            Q_EMIT categoryClicked(index);
            return;
        }
    }
}

// ---- input --------------------------------------------------------------------

void QCategoryFiltersKx::mouseMoveEvent(QMouseEvent *event)
{
    const int index = chipAt(event->pos());
    const bool hovered = index >= 0;
    // Repaints when the mouse enters another chip or a gap, not on every move.
    if (index != m_hoverIndex || hovered != m_hovered) {
        m_hoverIndex = index;
        m_hovered = hovered;
        update();
    }
    // The hover test comes first because index is -1 between chips and must not be used on the
    // list.
    setCursor(hovered && m_chips[index].enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void QCategoryFiltersKx::leaveEvent(QEvent *event)
{
    if (m_hoverIndex != -1 || m_hovered) {
        m_hoverIndex = -1;
        m_hovered = false;
        update();
    }
    unsetCursor();
    QWidget::leaveEvent(event);
}

void QCategoryFiltersKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = chipAt(event->pos());
    if (index < 0 || !m_chips[index].enabled)
        return;
    // Does nothing for the chip already current, but the click is still reported below.
    setCurrentIndex(index);
    Q_EMIT categoryClicked(index);
    event->accept();
}

void QCategoryFiltersKx::keyPressEvent(QKeyEvent *event)
{
    if (m_chips.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    // Reports the current chip again without changing the selection.
    case Qt::Key_Enter: Q_EMIT categoryClicked(m_currentIndex); break;
    case Qt::Key_Left:
    case Qt::Key_Up: stepCurrentIndex(-1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: stepCurrentIndex(1); break;
    // Other keys go to the base class and return before accept(), so that a parent can still
    // receive them.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void QCategoryFiltersKx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void QCategoryFiltersKx::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The chip font derives from the widget's font, so the fixed height has to follow it.
        applyChipBarHeight();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// ---- painting -----------------------------------------------------------------

void QCategoryFiltersKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same layout as in chipAt, so a chip is hit exactly where it is drawn.
    const ChipLayout layout = layoutChips(width());
    painter.setFont(chipFont());
    for (int i = 0; i < layout.rects.size(); ++i)
        paintChip(&painter, layout.rects[i], layout.labels[i], i == m_currentIndex, m_hovered && i == m_hoverIndex,
                  m_chips[i].enabled);
}

void QCategoryFiltersKx::paintChip(QPainter *painter, const QRectF &rect, const QString &label, bool current,
                                   bool hovered, bool enabled) const
{
    // Keeps the opacity, font and pen of this chip from reaching the next one.
    painter->save();
    if (!enabled)
        painter->setOpacity(resultstyle::DisabledOpacity);
    // Must match the fonts layoutChips measures with, or a label could be wider than its chip
    // allows.
    painter->setFont(resultstyle::font(font(), 11, current ? resultstyle::WeightBold : resultstyle::WeightNormal));
    // Colours left unset are invalid, and paintChipFrame skips them: a plain chip is text alone,
    // and so is a disabled one under the mouse.
    QColor fill, border, text;
    if (current) {
        fill = resultstyle::chipCurrentFill();
        border = resultstyle::chipCurrentBorder();
        text = resultstyle::accent();
    } else if (hovered && enabled) {
        fill = Qt::white;
        border = resultstyle::chipHoverBorder();
        text = resultstyle::hoverText();
    } else {
        text = resultstyle::secondaryText();
    }
    paintChipFrame(painter, rect, fill, border);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, label);
    painter->restore();
}

void QCategoryFiltersKx::paintChipFrame(QPainter *painter, const QRectF &rect, const QColor &fill,
                                        const QColor &border)
{
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Edges and radius on whole device pixels, so that the outline stays crisp.
    const QRectF snapped(QPointF(snap(rect.left(), ratio), snap(rect.top(), ratio)),
                         QPointF(snap(rect.right(), ratio), snap(rect.bottom(), ratio)));
    const double radius = std::max(0.0, snap(ChipRadius, ratio));
    const double half = 0.5 / ratio;
    if (fill.isValid() && fill.alpha() > 0) {
        // The radius is at most half the shorter side, so a very narrow chip keeps a valid shape.
        const double r = std::min(radius, std::min(snapped.width(), snapped.height()) / 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(snapped, r, r);
    }
    if (border.isValid() && border.alpha() > 0) {
        QPen pen(border, 1);
        // A cosmetic pen keeps its width of 1 whatever the painter's scaling.
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The stroke is centred on its path, so the path moves half a device pixel inwards: at
        // ratio 1 an edge at 2 is drawn along 2.5 and covers 2 to 3.
        const QRectF inner = snapped.adjusted(half, half, -half, -half);
        // Reduced by the same half pixel so that the outline follows the curve of the fill: 12
        // becomes 11.5 at ratio 1.
        const double r = std::max(0.0, std::min(radius, std::min(snapped.width(), snapped.height()) / 2) - half);
        painter->drawRoundedRect(inner, r, r);
    }
}
