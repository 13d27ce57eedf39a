/*
 * Looks up a kind's colours and icon in a table, tints and loads the SVG in setKind(), and keeps
 * it for paintEvent(), which fills the badge and draws the image over it.
 */
#include "QBoxIcon.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/SvgTint.h"

namespace {

struct KindLook
{
    int kind;
    const char *background;
    const char *image;
    const char *stroke; // the colour the line icon is drawn in
};

// Kinds are matched as whole values, not bit by bit: 0x30 has its own row although it contains the
// bits of 0x10 and 0x20.
const KindLook kLooks[] = {
    {0x40, "#EEF2FF", ":/Img/res/colorsvg/icon-info.svg", "#4A6CF7"},
    {0x20, "#EEF2FF", ":/Img/res/colorsvg/icon-question.svg", "#4A6CF7"},
    {0x30, "#FFF8EE", ":/Img/res/colorsvg/icon-warning.svg", "#F59E0B"},
    {0x100, "#ECFDF5", ":/Img/res/colorsvg/icon-ok.svg", "#10B981"},
    {0x10, "#FEF2F2", ":/Img/res/colorsvg/icon-error.svg", "#DC2626"},
};

} // namespace

QBoxIcon::QBoxIcon(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(36, 36);
}

void QBoxIcon::setKind(int flags)
{
    // Drops the button set and the default nibble: 0x10000024 becomes 0x20. The resets below keep
    // an unlisted kind from showing the previous look.
    m_kind = flags & 0x0FFFFFF0;
    m_background = Qt::white;
    m_image.clear();
    m_imagePath.clear();
    for (const KindLook &look : kLooks) {
        if (look.kind != m_kind)
            continue;
        m_background = QColor(look.background);
        const QString tinted = tintSvg(QString::fromLatin1(look.image), QColor(look.stroke));
        // The path is recorded only when tinting and loading both succeed.
        if (!tinted.isEmpty() && m_image.loadSvgData(tinted.toUtf8(), 1, 1))
            m_imagePath = QString::fromLatin1(look.image);
        break;
    }
    update();
}

void QBoxIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, m_background);
    // Centred: (36 - 20) / 2 leaves 8 on each side.
    const QRect target((width() - 20) / 2, (height() - 20) / 2, 20, 20);
    m_image.draw(&painter, 0, 0, target);
}
