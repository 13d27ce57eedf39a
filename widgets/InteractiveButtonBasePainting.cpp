// The animation tick and the painting of InteractiveButtonBase.
#include "widgets/InteractiveButtonBase.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The callers pass progress / 100.0 as k, so a hover alpha of 32 at progress 50 is painted with
// 16.
QColor withAlphaScaled(QColor color, double k)
{
    color.setAlpha(std::clamp(int(color.alpha() * k), 0, 255));
    return color;
}

} // namespace

// Advances each effect by one step, emits the signals for phases that end in this tick, and then
// requests a repaint. Press, hover, ripple and click effects run independently, so several can be
// active at once.
void InteractiveButtonBase::anchorTimeOut()
{
    const qint64 t = now();

    if (m_pressing) {
        if (m_pressProgress < 100) {
            m_pressProgress += m_pressStep;
            if (m_pressProgress >= 100) {
                m_pressProgress = 100;
                if (m_pendingPress) {
                    // Moved out before the emission, so the event is reported once and a press
                    // handled inside a slot can store its own copy.
                    auto e = std::move(m_pendingPress);
                    emit signalMousePressLater(e.get());
                }
            }
        }
    } else if (m_pressProgress > 0) {
        m_pressProgress -= m_pressStep;
        if (m_pressProgress <= 0) {
            m_pressProgress = 0;
            if (m_pendingRelease) {
                auto e = std::move(m_pendingRelease);
                emit signalMouseReleaseLater(e.get());
            }
        }
    }

    if (m_hovering) {
        if (m_hoverProgress < 100) {
            m_hoverProgress += m_hoverStep;
            if (m_hoverProgress >= 100) {
                m_hoverProgress = 100;
                emit signalMouseEnterLater();
            }
        }
    } else if (!m_pressing && m_hoverProgress > 0) {
        m_hoverProgress -= m_hoverStep;
        if (m_hoverProgress <= 0) {
            m_hoverProgress = 0;
            emit signalMouseLeaveLater();
        }
    }

    if (m_waterAnimation) {
        for (int i = 0; i < m_ripples.size();) {
            Ripple &r = m_ripples[i];
            if (!r.finished && r.progress < 100) {
                // Held for 400 ms, the ripple is at 400 * 100 / 800 = 50. If it is then released,
                // 100 ms later the faster speed has added 100 * 100 / 400 = 25, which gives 75.
                if (r.releaseTime == 0)
                    r.progress = int((t - r.pressTime) * 100 / m_rippleSpreadHeld);
                else
                    r.progress = int((t - r.releaseTime) * 100 / m_rippleSpreadReleased
                                     + (r.releaseTime - r.pressTime) * 100 / m_rippleSpreadHeld);
                if (r.progress >= 100) {
                    r.progress = 100;
                    // With ripples on, the press tint above counts as well; whichever reaches 100
                    // first takes the pending event, and the other finds none.
                    if (m_pendingPress) {
                        auto e = std::move(m_pendingPress);
                        emit signalMousePressLater(e.get());
                    }
                }
            } else if (!r.finished) {
                // A full ripple waits here until it is released, which keeps the tint for as long
                // as the button is held.
                if (r.releaseTime != 0) {
                    r.finishTime = t;
                    r.finished = true;
                }
            } else {
                // Fades from 100 to 0 over m_rippleFade: 150 ms after the finish, 100 - 150 * 100
                // / 300 = 50 remains.
                r.progress = int(100 + (r.finishTime - t) * 100 / m_rippleFade);
                if (r.progress < 1) {
                    // The next ripple moves into index i, so i must not advance, and r may not be
                    // used after this.
                    m_ripples.removeAt(i);
                    if (m_pendingRelease) {
                        auto e = std::move(m_pendingRelease);
                        emit signalMouseReleaseLater(e.get());
                    }
                    continue;
                }
            }
            ++i;
        }
    }

    // Handled before the rising phase, so a switch to falling made below takes effect on the next
    // tick.
    if (m_clickFalling) {
        const qint64 d = t - m_releaseTime - m_clickDuration;
        // Starts one duration after the release: with 300 ms, 450 ms after the release d is 150
        // and the progress is 50. The max avoids a division by zero for a duration of 0.
        m_clickProgress = d <= 0 ? 100 : int(100 - d * 100 / std::max(1, m_clickDuration));
        if (m_clickProgress < 0) {
            m_clickProgress = 0;
            m_clickFalling = false;
            emit pressAppearAniFinished();
        }
    }
    if (m_clickRising) {
        const qint64 e = t - m_releaseTime;
        // With 300 ms, 150 ms after the release gives 50.
        m_clickProgress = e <= 0 ? 0 : int(e * 100 / std::max(1, m_clickDuration));
        if (m_clickProgress > 100) {
            m_clickProgress = 100;
            m_clickRising = false;
            m_clickFalling = true;
            emit pressDisappearAniFinished();
        }
    }

    // Stopping while something is still moving would freeze it halfway, so every condition must
    // hold. handleEnter or slotClicked starts the timer again.
    if (m_mousePoint == m_anchorPoint && !m_pressing && !m_hovering && m_hoverProgress == 0 && m_pressProgress == 0
        && !m_clickRising && !m_clickFalling && m_ripples.isEmpty())
        m_anchorTimer->stop();
    update();
}

QPainterPath InteractiveButtonBase::backgroundPath() const
{
    QPainterPath path;
    const QRectF r(0, 0, width(), height());
    if (m_radiusX == 0 && m_radiusY == 0)
        path.addRect(r);
    else
        path.addRoundedRect(r, m_radiusX, m_radiusY, Qt::AbsoluteSize);
    return path;
}

// The radius grows with the square root of the progress, quickly at first: progress 25 gives
// isqrt(2500) / 100 = 0.5, half the full radius, and 50 gives 0.7.
QPainterPath InteractiveButtonBase::ripplePath(const Ripple &ripple) const
{
    double f = 1;
    if (ripple.progress <= 0)
        f = 0;
    else if (ripple.progress < 100)
        f = isqrt(ripple.progress * 100) / 100.0;
    const double R = m_rippleRadius * f;
    QPainterPath path;
    path.addEllipse(QRectF(ripple.point.x() - R, ripple.point.y() - R, 2 * R, 2 * R));
    // With square corners no clipping is needed, because painting ends at the widget's edge
    // anyway.
    if (m_radiusX || m_radiusY)
        path = path.intersected(backgroundPath());
    return path;
}

// Called just for a picture beside a text; lone icons and pixmaps are drawn directly by
// paintEvent. The pixmap is stretched to rect, while the icon is aligned within it.
void InteractiveButtonBase::paintIcon(QPainter *painter, QRect rect)
{
    if (m_mode == IconText)
        m_icon.paint(painter, rect, m_align, iconMode(), QIcon::On);
    else if (m_mode == PixmapText)
        painter->drawPixmap(rect, m_pixmap);
}

// Paints from back to front: background, border, hover tint, press effect, overlay, then content.
// Each layer is blended over the previous ones, so changing the order changes the result.
void InteractiveButtonBase::paintEvent(QPaintEvent *event)
{
    // The base class opens a painter of its own, so this has to finish before the one below is
    // created.
    if (m_parentEnabled)
        QPushButton::paintEvent(event);
    if (!m_selfEnabled)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath bg = backgroundPath();

    if (m_backgroundColor.alpha() != 0)
        painter.fillPath(bg, halfIfDisabled(m_backgroundColor));
    if (m_focusing && m_focusBackground.alpha() != 0)
        painter.fillPath(bg, m_focusBackground);
    const bool focusBorder = m_focusing && m_focusBorder.alpha() != 0;
    // A visible focus border replaces the normal one. The pen is centred on the outline, so about
    // half its width lies outside the widget and is cut off.
    if ((m_borderColor.alpha() != 0 || focusBorder) && m_borderWidth > 0) {
        painter.save();
        painter.setPen(QPen(focusBorder ? m_focusBorder : m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(bg);
        painter.restore();
    }

    // A checked button shows the full hover tint permanently, whatever the hover progress is.
    if (isCheckable() && isChecked())
        painter.fillPath(bg, withAlphaScaled(m_hoverColor, 1.0));
    else if (m_hoverProgress != 0 && isEnabled())
        painter.fillPath(bg, withAlphaScaled(m_hoverColor, m_hoverProgress / 100.0));

    if (!m_waterAnimation) {
        if (m_pressProgress != 0)
            painter.fillPath(bg, withAlphaScaled(m_pressColor, m_pressProgress / 100.0));
    } else {
        for (const Ripple &r : m_ripples) {
            if (!r.finished) {
                // A spreading ripple has the full press colour and shows its progress by its size;
                // a fading one fills the whole shape and shows it by its alpha, 64 at progress 50
                // giving 32.
                painter.fillPath(ripplePath(r), m_pressColor);
            } else {
                QColor c = m_pressColor;
                c.setAlpha(std::clamp(c.alpha() * r.progress / 100, 0, 255));
                painter.fillPath(bg, c);
            }
        }
    }

    if (!m_foreEnabled || !m_showForeground)
        return;
    painter.setPen(halfIfDisabled(m_iconColor));

    if (m_overlay.enabled) {
        // Without a given size the overlay is a square of four fifths of the shorter side: 24
        // pixels for a 50 x 30 button.
        const int ow = m_overlay.size.width() > 0 ? m_overlay.size.width() : 4 * std::min(width(), height()) / 5;
        const int oh = m_overlay.size.height() > 0 ? m_overlay.size.height() : 4 * std::min(width(), height()) / 5;
        int left, right, top, bottom;
        if (m_overlay.align & Qt::AlignLeft) {
            left = m_paddingLeft;
            right = left + ow;
        } else if (m_overlay.align & Qt::AlignRight) {
            right = width() - m_paddingRight;
            left = right - ow;
        } else if (m_overlay.align & Qt::AlignHCenter) {
            left = width() / 2 - ow / 2;
            right = left + ow;
        } else {
            // With no horizontal alignment flag the overlay stretches between the paddings; the
            // vertical case below works the same way.
            left = m_paddingLeft;
            right = width() - m_paddingRight;
        }
        if (m_overlay.align & Qt::AlignTop) {
            top = m_paddingTop;
            bottom = top + oh;
        } else if (m_overlay.align & Qt::AlignBottom) {
            bottom = height() - m_paddingBottom;
            top = bottom - oh;
        } else if (m_overlay.align & Qt::AlignVCenter) {
            top = height() / 2 - oh / 2;
            bottom = top + oh;
        } else {
            top = m_paddingTop;
            bottom = height() - m_paddingBottom;
        }
        // The two-point QRect includes its bottom right point, hence the minus one.
        painter.drawPixmap(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), m_overlay.pixmap);
    }

    QRectF content(m_paddingLeft, m_paddingTop, width() - m_paddingLeft - m_paddingRight,
                   height() - m_paddingTop - m_paddingBottom);
    // The click effect takes up to a quarter off each side, so the content has half its size at
    // progress 100. A width of 40 at progress 50 loses 5 on both sides and leaves 30.
    if (m_align == Qt::AlignCenter && m_mode != Text && !m_fixedSize && m_clickProgress != 0) {
        const double dx = content.width() * m_clickProgress / 400;
        const double dy = content.height() * m_clickProgress / 400;
        // Shifts of less than a pixel in both directions are skipped; the small addend keeps a
        // value just below a whole number from being cut down.
        if (int(dx + 1e-6) || int(dy + 1e-6))
            content.adjust(dx, dy, -dx, -dy);
    }

    // Must run before the text is drawn, because the pen still holds the icon colour set above.
    auto textPen = [&] {
        painter.setPen(halfIfDisabled(m_textColor));
        if (m_fontSize > 0) {
            QFont f = painter.font();
            f.setPointSize(m_fontSize);
            painter.setFont(f);
        }
    };

    switch (m_mode) {
    case Text:
        textPen();
        painter.drawText(content, int(m_align), m_text);
        break;
    case Icon: m_icon.paint(&painter, content.toRect(), m_align, iconMode(), QIcon::On); break;
    case Pixmap:
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(content.toRect(), m_pixmap);
        break;
    case IconText:
    case PixmapText: {
        // The square is centred vertically at the left edge of the content, using half the icon
        // size rounded down.
        const QRect square =
            QRectF(content.x(), content.y() + content.height() * 0.5 - m_iconSize / 2, m_iconSize, m_iconSize)
                .toRect();
        paintIcon(&painter, square);
        // setX keeps the right edge, so the text area gets narrower instead of sliding out of the
        // padding.
        content.setX(content.x() + m_iconSize + m_iconTextSpacing);
        textPen();
        // The alignment is fixed here, so m_align has no effect on a text beside a picture.
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, m_text);
        break;
    }
    default: break;
    }
}
