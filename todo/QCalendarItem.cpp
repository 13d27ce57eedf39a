/*
 * Paints one day cell from fields that the calendar sets, and reports clicks. The setters store a
 * value and call update(); the next paintEvent then asks the const helpers for colours, rectangles
 * and font sizes, so these return what is drawn for the current fields. Enter and leave events
 * switch the hover state, which fillColor and frameColor rank below selection. A press emits
 * sigClicked and leaves the selection as it is, so a cell becomes selected through setSelected
 * alone.
 */
#include "todo/QCalendarItem.h"

#include "todo/data/QHolidayData.h"
#include "todo/data/QLunarCalendarInfo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

const QColor QCalendarItem::kRestDayColor(217, 79, 79);
const QColor QCalendarItem::kWorkingDayColor(90, 100, 120);
const QColor QCalendarItem::kHighDotColor(224, 122, 122);
const QColor QCalendarItem::kMiddleDotColor(240, 160, 90);
const QColor QCalendarItem::kLowDotColor(107, 203, 119);

namespace {

const QColor kFestivalColor(196, 92, 74);

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

QCalendarItem::QCalendarItem(QWidget *parent)
    : QWidget(parent)
    , m_date(QDate::currentDate())
    , m_lunarText(QStringLiteral("初一"))
{
    // Registered by name so that sigClicked can carry a DayType through a queued connection.
    qRegisterMetaType<QCalendarItem::DayType>("QCalendarItem::DayType");
    qRegisterMetaType<QCalendarItem::SelectType>("QCalendarItem::SelectType");
    setAttribute(Qt::WA_Hover);
    // Gives the seven theme colours their first values; they have no defaults of their own.
    setPopupStyle(false);
}

const QStringList &QCalendarItem::dayNames()
{
    static const QStringList names = [] {
        // The entry at index 0 shifts the names so that lunar day n sits at index n.
        QStringList list{QStringLiteral("*")};
        QLunarCalendarInfo *info = QLunarCalendarInfo::instance();
        for (int day = 1; day <= 30; ++day)
            list.append(info->lunarDayName(day));
        return list;
    }();
    return names;
}

void QCalendarItem::setDate(const QDate &date)
{
    if (m_date == date)
        return;
    m_date = date;
    update();
}

void QCalendarItem::setLunarText(const QString &text)
{
    if (m_lunarText == text)
        return;
    m_lunarText = text;
    update();
}

void QCalendarItem::setDayType(DayType type)
{
    if (m_dayType == type)
        return;
    m_dayType = type;
    update();
}

void QCalendarItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void QCalendarItem::setTodoMarks(int marks)
{
    if (m_todoMarks == marks)
        return;
    m_todoMarks = marks;
    update();
}

// Compares the pointers, not the contents: a record changed in place needs an update() from
// elsewhere to show.
void QCalendarItem::setHoliday(const QHolidayData *holiday)
{
    if (m_holiday == holiday)
        return;
    m_holiday = holiday;
    update();
}

// Replaces all seven colours, so a caller's own colours must go in through setColors after this
// call. It repaints even if the look stays the same.
void QCalendarItem::setPopupStyle(bool popup)
{
    m_popupStyle = popup;
    if (popup) {
        const QColor text(0x1A, 0x1E, 0x2E);
        const QColor accent(61, 107, 92);
        setColors(text, withAlpha(text, 199), kFestivalColor, accent, withAlpha(accent, 26), withAlpha(accent, 56),
                  withAlpha(accent, 102));
    } else {
        const QColor accent(110, 140, 255);
        setColors(Qt::white, withAlpha(Qt::white, 199), kFestivalColor, accent, withAlpha(accent, 36),
                  withAlpha(accent, 56), withAlpha(accent, 97));
    }
}

void QCalendarItem::setColors(const QColor &text, const QColor &mutedText, const QColor &festival,
                              const QColor &accent, const QColor &hoverFill, const QColor &selectedFill,
                              const QColor &selectedFrame)
{
    m_textColor = text;
    m_mutedTextColor = mutedText;
    m_festivalColor = festival;
    m_accentColor = accent;
    m_hoverFillColor = hoverFill;
    m_selectedFillColor = selectedFill;
    m_selectedFrameColor = selectedFrame;
    update();
}

bool QCalendarItem::isToday() const
{
    return m_date == QDate::currentDate();
}

bool QCalendarItem::isOtherMonth() const
{
    return m_dayType == DayType_MonthPre || m_dayType == DayType_MonthNext;
}

// The first match wins: selected, hovered, today, holiday. Today on a day off therefore gets the
// accent at alpha 20, not the red. Alpha 0 tells paintEvent to draw no fill.
QColor QCalendarItem::fillColor() const
{
    if (m_selected)
        return m_selectedFillColor;
    if (m_hovered)
        return m_hoverFillColor;
    if (isToday())
        return withAlpha(m_accentColor, 20);
    if (m_holiday)
        return withAlpha(m_holiday->isOffDay ? kRestDayColor : kWorkingDayColor, 20);
    return QColor(0, 0, 0, 0);
}

QColor QCalendarItem::frameColor() const
{
    if (m_selected)
        return m_selectedFrameColor;
    if (m_hovered)
        return withAlpha(m_accentColor, 70);
    if (isToday())
        return withAlpha(m_accentColor, 115);
    return QColor(0, 0, 0, 0);
}

// Later steps override earlier ones: a day off replaces the weekend blend, and selection or hover
// brings back the plain text colour even in another month, where paintEvent still dims the number
// through the painter's opacity.
QColor QCalendarItem::numberColor() const
{
    QColor color = m_textColor;
    if (isOtherMonth())
        color = withAlpha(m_textColor, 100);
    else if (m_dayType == DayType_WeekEnd)
        color = blendColor(m_festivalColor, m_mutedTextColor, 0.35);
    if (m_holiday && m_holiday->isOffDay && !isOtherMonth())
        color = blendColor(kRestDayColor, m_textColor, 0.45);
    if (m_selected || m_hovered)
        color = m_textColor;
    return color;
}

// A holiday record of either kind gives even an ordinary day name the festival colour. The text
// must equal an entry of dayNames() exactly to count as ordinary.
QColor QCalendarItem::lunarTextColor() const
{
    if (isOtherMonth())
        return withAlpha(m_textColor, 90);
    if (!dayNames().contains(m_lunarText) || m_holiday)
        return m_festivalColor;
    return m_mutedTextColor;
}

// Starts 2 px above the middle and gives up 6 px of height when there are dots. In a cell 100 high
// with dots the text takes rows 48 to 89 and the dots start at row 91.
QRect QCalendarItem::lunarTextRect() const
{
    const int h = height();
    return QRect(0, h / 2 - 2, width(), m_todoMarks ? h / 2 - 8 : h / 2 - 2);
}

// Tries sizes from a fifth of the shorter side downwards until the text is narrower than the cell
// less 4 px. A 100 x 100 cell starts at 20. The floor of 9 is returned unmeasured, so a long text
// can still be too wide.
int QCalendarItem::lunarTextPixelSize() const
{
    const int s = std::min(width(), height());
    QFont f = font();
    for (int n = std::max(9, s / 5); n > 9; --n) {
        f.setPixelSize(n);
        if (QFontMetrics(f).horizontalAdvance(m_lunarText) < width() - 4)
            return n;
    }
    return 9;
}

QList<QRect> QCalendarItem::dotRects() const
{
    QList<QRect> rects;
    int count = 0;
    for (int bit : {MarkHigh, MarkMiddle, MarkLow})
        count += (m_todoMarks & bit) ? 1 : 0;
    // Each dot takes 8 px, 5 for itself and 3 for the gap, less the gap after the last. Two dots
    // in a width of 100 need 13, so they start at 43 and 51.
    const int left = (width() - (8 * count - 3)) / 2;
    for (int i = 0; i < count; ++i)
        rects.append(QRect(left + 8 * i, height() - 9, 5, 5));
    return rects;
}

QRect QCalendarItem::badgeRect() const
{
    // In card style a shorter side of 100 gives 25, cut to 16; 56 gives 14.
    const int side = m_popupStyle ? 12 : std::clamp(std::min(width(), height()) / 4, 12, 16);
    return QRect(2, 2, side, side);
}

void QCalendarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int w = width();
    const int h = height();
    const int s = std::min(w, h);

    QPainterPath shape;
    const qreal radius = m_popupStyle ? 8 : 6;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    const QColor fill = fillColor();
    if (fill.alpha() > 0)
        painter.fillPath(shape, fill);
    const QColor frame = frameColor();
    if (frame.alpha() > 0) {
        painter.setPen(QPen(frame, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

    // Dims the number, the lunar text and the dots; the fill and frame are already drawn, and the
    // opacity is back at 1 before the badge and the tag.
    if (isOtherMonth())
        painter.setOpacity(0.38);

    QFont numberFont = font();
    numberFont.setWeight(isToday() || m_selected ? QFont::Bold : QFont::Normal);
    painter.setPen(numberColor());
    const QString number = QString::number(m_date.day());
    if (m_popupStyle) {
        numberFont.setPixelSize(std::max(11, s / 2));
        painter.setFont(numberFont);
        painter.drawText(rect(), Qt::AlignCenter, number);
    } else {
        numberFont.setPixelSize(std::max(12, s / 3));
        painter.setFont(numberFont);
        painter.drawText(QRect(QPoint(0, 2), QPoint(w - 1, h / 2 + 1)), Qt::AlignHCenter | Qt::AlignBottom,
                         number);

        QFont lunarFont = font();
        lunarFont.setWeight(QFont::Normal);
        lunarFont.setPixelSize(lunarTextPixelSize());
        painter.setFont(lunarFont);
        painter.setPen(lunarTextColor());
        painter.drawText(lunarTextRect(), Qt::AlignHCenter | Qt::AlignTop, m_lunarText);

        const QList<QRect> dots = dotRects();
        const QColor dotColors[] = {kHighDotColor, kMiddleDotColor, kLowDotColor};
        int dot = 0;
        painter.setPen(Qt::NoPen);
        // Walks the bits in the order dotRects() counted them, and dot moves on only for a set
        // bit. Marks of 5 (high and low) put the high colour in the first square and the low
        // colour in the second.
        for (int i = 0; i < 3 && dot < dots.size(); ++i) {
            if (!(m_todoMarks & (1 << i)))
                continue;
            painter.setBrush(dotColors[i]);
            painter.drawEllipse(dots.at(dot++));
        }
    }
    painter.setOpacity(1);

    if (m_holiday)
        paintBadge(painter);
    if (isToday())
        paintTodayTag(painter);
}

void QCalendarItem::paintBadge(QPainter &painter) const
{
    const QRect badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_holiday->isOffDay ? kRestDayColor : kWorkingDayColor);
    painter.drawRoundedRect(badge, 3, 3);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(m_popupStyle ? 8 : (badge.width() >= 14 ? 10 : 9));
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, m_holiday->isOffDay ? tr("休") : tr("班"));
}

void QCalendarItem::paintTodayTag(QPainter &painter) const
{
    painter.setOpacity(m_selected ? 0.55 : 1);
    const int margin = m_popupStyle ? 2 : 3;
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(m_popupStyle ? 7 : 9);
    const QFontMetrics metrics(f);
    const QString text = tr("今");
    const int tagWidth = metrics.horizontalAdvance(text) + 4;
    // Placed from the right edge: width 100, margin 3 and a tag 13 wide give x = 83.
    const QRect tag(width() - 1 - margin - tagWidth, margin, tagWidth, metrics.height() + 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(m_accentColor, m_popupStyle ? 46 : 56));
    painter.drawRoundedRect(tag, 3, 3);
    painter.setFont(f);
    painter.setPen(m_accentColor);
    painter.drawText(tag, Qt::AlignCenter, text);
    painter.setOpacity(1);
}

void QCalendarItem::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void QCalendarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// Emits on the press, for any mouse button. The cell is used again after the signal, so a directly
// connected slot must not delete it.
void QCalendarItem::mousePressEvent(QMouseEvent *event)
{
    update();
    emit sigClicked(m_date, m_dayType, m_todoMarks != 0);
    QWidget::mousePressEvent(event);
}

void QCalendarItem::mouseReleaseEvent(QMouseEvent *event)
{
    update();
    QWidget::mouseReleaseEvent(event);
}
