/*
 * Paints a push button in layers: background, icon, text, then badge. drawControl turns the style
 * option into a state index from 0 to 4 and hands it to drawButtonState, which uses it to pick
 * colours and image rows. The setters only store values for the next paint. The icon is placed
 * before the text is drawn, so its position relies on the text size kept from the previous paint,
 * and the first measured paint asks for a second one.
 */
#include "QStyleImageButton.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

// Each array is indexed by the state. The strings are parsed by QColor, whose eight-digit form
// puts alpha first: "#198E9AA9" is colour 8E9AA9 with alpha 0x19, or 25 of 255.
struct TypePreset
{
    const char *text[5];
    const char *fill[5];
    const char *border[5]; // nullptr: no ring
};

// Indexed by the button type minus one, so type 4 reads the last entry, the one with a ring in
// states 0, 3 and 4.
const TypePreset kPresets[4] = {
    {{"#7882A0", "#2879FF", "#246DE6", "#7f7882a0", "#2879FF"},
     {"#E4E9F3", "#E4E9F3", "#E4E9F3", "#E4E9F3", "#E4E9F3"},
     {nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{"#2785FF", "#F6F9FC", "#F6F9FC", "#8E9AA9", "#2785FF"},
     {"#FFFFFF", "#006FFF", "#0063E5", "#198E9AA9", "#FFFFFF"},
     {nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"},
     {"#006FFF", "#4093FF", "#0063E5", "#198E9AA9", "#006FFF"},
     {nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{"#FF4D4F", "#FFFFFF", "#FFFFFF", "#998E9AA9", "#FF4D4F"},
     {"#FFFFFF", "#FF4D4F", "#E54546", "#198E9AA9", "#FFFFFF"},
     {"#D0DBE9", nullptr, nullptr, "#D0DBE9", "#D0DBE9"}},
};

// Guards each index into the five-element colour arrays.
bool validState(int s)
{
    return s >= 0 && s < 5;
}

} // namespace

QStyleImageButton::QStyleImageButton()
{
    // Rendered once here and reused at each paint. If rendering fails the pixmap stays null and
    // drawButtonState leaves the badge out.
    m_badge = QImageHelper::renderPixmap(QStringLiteral(":/Img/res/icon_new_msg.svg"), QSize(16, 16));
    if (!m_badge.isNull())
        m_badge = m_badge.copy(0, 0, 16, 16);
}

QStyleImageButton::QStyleImageButton(const QString &backgroundPath, int column)
    : QStyleImageButton()
{
    // Four rows cover states 0 to 3; drawButtonState draws state 4 with row 0.
    m_backgroundImage.load(backgroundPath, 4, 2);
    backgroundColumn = column;
}

void QStyleImageButton::polish(QWidget *widget)
{
    // With WA_Hover Qt repaints the button when the pointer enters or leaves, which the hover look
    // depends on.
    if (qobject_cast<QPushButton *>(widget))
        widget->setAttribute(Qt::WA_Hover, true);
    QProxyStyle::polish(widget);
}

void QStyleImageButton::unpolish(QWidget *widget)
{
    if (qobject_cast<QPushButton *>(widget))
        widget->setAttribute(Qt::WA_Hover, false);
    QProxyStyle::unpolish(widget);
}

// With four rows and fixedRow -1, state 3 gives row 3 and state 4 gives row 1. With two rows,
// state 2 gives row 0.
int QStyleImageButton::imageRowFor(int fixedRow, int rows, int state)
{
    if (fixedRow >= 0 && fixedRow < rows)
        return fixedRow;
    if (state < rows)
        return state;
    if (state == StateFocusOrChecked)
        return 1;
    return 0;
}

void QStyleImageButton::setButtonType(int type)
{
    m_buttonType = type;
    // A loaded background image takes precedence over the type when painting, so it has to go for
    // the preset to show. A type outside 1 to 4 also drops the image, but keeps the current text
    // colours and leaves the background to the per-state colours.
    m_backgroundImage.clear();
    if (type < 1 || type > 4)
        return;
    // Text colours are copied here, while fills and rings are read from the preset at paint time.
    // A later setTextColor therefore overrides the preset, and an earlier one is lost.
    for (int s = 0; s < 5; ++s)
        m_textColors[s] = QColor(QString::fromLatin1(kPresets[type - 1].text[s]));
}

void QStyleImageButton::setStateImage(const QString &path, const QSize &size, int rows, int fixed, int gap)
{
    // Loading an icon also resets its position to the left of the text and its column to 0, so an
    // owner who wants other values sets them after this call.
    spacing = gap;
    imagePosition = 0;
    frameSize = size;
    m_stateImage.load(path, rows, 1);
    imageColumn = 0;
    fixedRow = fixed;
}

void QStyleImageButton::setStateImageData(const QByteArray &svg, const QSize &size, int rows, int gap)
{
    spacing = gap;
    imagePosition = 0;
    frameSize = size;
    m_stateImage.loadSvgData(svg, rows, 1);
    imageColumn = 0;
    // -1 matches no row, so the drawn row follows the state.
    fixedRow = -1;
}

void QStyleImageButton::setBackgroundImage(const QString &path, int column)
{
    // Dropping the type means that clearing the image later does not bring the preset background
    // back. Text colours taken from the preset stay.
    m_buttonType = 0;
    m_backgroundImage.load(path, 4, 2);
    backgroundColumn = column;
}

void QStyleImageButton::setTextColor(int state, const QColor &color)
{
    if (validState(state))
        m_textColors[state] = color;
}

QColor QStyleImageButton::textColor(int state) const
{
    return validState(state) ? m_textColors[state] : QColor();
}

void QStyleImageButton::setBackgroundColor(int state, const QColor &color)
{
    // Storing an invalid colour turns the plain fill off for that state, and with it the ring.
    if (validState(state))
        m_backgroundColors[state] = color;
}

QColor QStyleImageButton::backgroundColor(int state) const
{
    return validState(state) ? m_backgroundColors[state] : QColor();
}

void QStyleImageButton::setBorderColor(int state, const QColor &color)
{
    if (validState(state))
        m_borderColors[state] = color;
}

QColor QStyleImageButton::borderColor(int state) const
{
    return validState(state) ? m_borderColors[state] : QColor();
}

void QStyleImageButton::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element == CE_PushButton && button && button->version > 0) {
        // Without a QAbstractButton both the checkable and the checked flag are passed as false.
        const auto *ab = qobject_cast<const QAbstractButton *>(widget);
        const int s = stateIndex(option->state, ab && ab->isCheckable(), ab && ab->isChecked());
        drawButtonState(painter, s, button, widget);
        return;
    }
    // Elements that drawOtherControl does not report as drawn go to the proxied style.
    if (!drawOtherControl(element, option, painter, widget))
        QProxyStyle::drawControl(element, option, painter, widget);
}

// Fills the shape, then lays the ring over its edge if that colour is valid. With shrinkToFill,
// rect comes back as the area inside: a 100 by 30 rect at 0,0 becomes 99 by 29, or 97 by 27 at 1,1
// with a ring. Otherwise rect is unchanged.
void QStyleImageButton::fillWithRing(QPainter *painter, QRect &rect, const QColor &fill, const QColor &ring,
                                     bool shrinkToFill) const
{
    // The fill shape leaves the inclusive right and bottom pixel free; a
    // ring is the band between that shape and the shape moved in by one.
    const QRect fillRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(fillRect, cornerRadius, cornerRadius);
    painter->fillPath(path, fill);
    QRect result = fillRect;
    if (ring.isValid()) {
        const QRect inner = fillRect.adjusted(1, 1, -1, -1);
        path.addRoundedRect(inner, cornerRadius, cornerRadius);
        // Odd-even filling leaves out the area inside both outlines. Winding would paint the ring
        // colour over the whole fill.
        path.setFillRule(Qt::OddEvenFill);
        painter->fillPath(path, ring);
        result = inner;
    }
    if (shrinkToFill)
        rect = result;
}

void QStyleImageButton::drawButtonState(QPainter *painter, int s, const QStyleOptionButton *option,
                                        const QWidget *widget) const
{
    // An unknown state is painted as state 0, which also keeps the array indexes below in range.
    if (!validState(s))
        s = 0;
    // Opacity, pen and font change below, so each way out has to pass a restore.
    painter->save();
    if (opacity != 1.0)
        painter->setOpacity(opacity);

    QRect R = option->rect;
    if (m_backgroundImage.isLoaded()) {
        const int row = s < m_backgroundImage.rows() ? s : 0;
        const_cast<QImageHelper &>(m_backgroundImage).draw(painter, row, backgroundColumn, R);
    } else if (m_buttonType >= 1 && m_buttonType <= 4) {
        const TypePreset &p = kPresets[m_buttonType - 1];
        // A border colour set by the owner wins over the preset's ring. If neither exists the
        // colour stays invalid, which fillWithRing takes as no ring.
        QColor ring = m_borderColors[s].isValid()
                          ? m_borderColors[s]
                          : (p.border[s] ? QColor(QString::fromLatin1(p.border[s])) : QColor());
        // R shrinks here, so the icon and text are placed within the fill and not over the ring.
        fillWithRing(painter, R, QColor(QString::fromLatin1(p.fill[s])), ring, true);
    } else if (m_backgroundColors[s].isValid()) {
        fillWithRing(painter, R, m_backgroundColors[s], m_borderColors[s], false);
    }

    const bool hasText = !option->text.isEmpty();
    const bool hasImage = m_stateImage.isLoaded();
    QRect imageRect;
    if (hasImage) {
        // The gap counts only when there is text to separate from the icon.
        const int g = hasText ? spacing : 0;
        const int W = frameSize.width();
        const int H = frameSize.height();
        const int TW = m_textSize.width();
        const int TH = m_textSize.height();
        int x = 0;
        int y = 0;
        // A positive inset on the icon's side pins it to that edge; zero centres icon, gap and
        // text as one block. QRect::right() is left plus width minus 1, hence the + 1. With R from
        // 0 to 99, a 16 wide icon, 40 wide text and gap 5, x is (99 - 40 - 16 - 5 + 1) / 2 = 19,
        // and the text starts at 34 + 5 = 39.
        switch (imagePosition) {
        case 1:
        case 3:
            x = R.left() + (R.right() - R.left() - W + 1) / 2;
            if (imagePosition == 1)
                y = insets.top() > 0 ? R.top() + insets.top()
                                     : R.top() + (R.bottom() - R.top() - H - TH - g + 1) / 2;
            else
                y = insets.bottom() > 0 ? R.bottom() - H - insets.bottom()
                                        : R.bottom() - (R.bottom() - R.top() - H - TH - g + 1) / 2 - H;
            break;
        // Mirrors the left case: with the same numbers x is 99 - 19 - 16 = 64 and the text ends at
        // 59.
        case 2:
            x = insets.right() > 0 ? R.right() - insets.right() - W
                                   : R.right() - (R.right() - R.left() - TW - W - g + 1) / 2 - W;
            y = R.top() + (R.bottom() - R.top() - H + 1) / 2;
            break;
        default:
            x = insets.left() > 0 ? R.left() + insets.left()
                                  : R.left() + (R.right() - R.left() - TW - W - g + 1) / 2;
            y = R.top() + (R.bottom() - R.top() - H + 1) / 2;
            break;
        }
        imageRect = QRect(x, y, W, H);
        const int row = imageRowFor(fixedRow, m_stateImage.rows(), s);
        const_cast<QImageHelper &>(m_stateImage).draw(painter, row, imageColumn, imageRect);
    }

    // The badge is anchored to the drawn text, so a button without text shows none.
    if (!hasText) {
        painter->restore();
        return;
    }

    painter->setPen(m_textColors[s]);
    if (widget)
        painter->setFont(widget->font());
    QRect textRect = R;
    int align = Qt::AlignCenter;
    bool drawText = true;
    // The text gets what R has left beyond the icon and the gap, and is aligned towards the icon
    // so that the two stay together.
    if (hasImage) {
        switch (imagePosition) {
        case 0:
            textRect.setLeft(imageRect.right() + spacing);
            align = Qt::AlignLeft | Qt::AlignVCenter;
            break;
        case 2:
            textRect.setRight(imageRect.left() - spacing);
            align = Qt::AlignRight | Qt::AlignVCenter;
            break;
        case 1:
            textRect.setTop(imageRect.bottom() + spacing);
            align = Qt::AlignHCenter | Qt::AlignTop;
            break;
        case 3:
            textRect.setBottom(imageRect.top() - spacing);
            align = Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom;
            break;
        // An unknown position still draws the icon, placed as for 0, but no text.
        default: drawText = false;
        }
    } else {
        const int L = insets.left(), T = insets.top(), Rt = insets.right(), B = insets.bottom();
        if (L > 0 && T == 0 && B == 0) {
            // Only the left inset, or the left and right ones.
            textRect.setLeft(textRect.left() + L);
            align = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (T > 0 && L == 0 && Rt == 0 && B == 0) {
            textRect.setTop(textRect.top() + T);
            align = Qt::AlignHCenter | Qt::AlignTop;
        } else if (Rt > 0 && L == 0 && T == 0 && B == 0) {
            textRect.setRight(textRect.right() - Rt);
            align = Qt::AlignRight | Qt::AlignVCenter;
        } else if (B > 0 && L == 0 && T == 0 && Rt == 0) {
            textRect.setBottom(textRect.bottom() - B);
            align = Qt::AlignHCenter | Qt::AlignBottom;
        } else if (!insets.isNull()) {
            // Other combinations keep the text centred in what the insets leave. Top 4 and bottom
            // 10 move it up by 3.
            textRect = textRect.marginsRemoved(insets);
        }
    }
    if (!drawText) {
        painter->restore();
        return;
    }

    // drawText reports the area the text really took, which places the badge and gives the size
    // for the next layout.
    QRect bound;
    painter->drawText(textRect, align, option->text, &bound);

    if (badgeShown && !m_badge.isNull()) {
        // The dot scales the badge pixmap to 8 by 8, overlapping the text's right edge; a number
        // gets the full 16 by 16 beside the text.
        if (badgeCount == -1) {
            painter->drawPixmap(
                QRect(QPoint(bound.right() - 2, bound.top()), QPoint(bound.right() + 5, bound.top() + 7)),
                m_badge);
        } else {
            const QRect badge(QPoint(bound.right() + 2, bound.top()),
                              QPoint(bound.right() + 17, bound.top() + 15));
            painter->drawPixmap(badge, m_badge);
            painter->setPen(QColor(0xFF, 0xFF, 0xFF));
            QFont badgeFont = QGuiApplication::font();
            badgeFont.setPixelSize(11);
            badgeFont.setWeight(QFont::Normal);
            painter->setFont(badgeFont);
            painter->drawText(badge, Qt::AlignCenter, QString::number(badgeCount));
        }
    }
    painter->restore();

    // The icon was placed with a size of -1, so one more paint is needed to centre it with the
    // real size. Asking only on the first measurement keeps the paint from rescheduling itself
    // endlessly.
    const bool firstMeasure = m_textSize.width() < 0 || m_textSize.height() < 0;
    m_textSize = bound.size();
    if (firstMeasure && hasImage && widget && widget->isVisible())
        const_cast<QWidget *>(widget)->update();
}
