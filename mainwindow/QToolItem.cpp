/*
 * Builds a fixed-size tile from a catalogue entry: a tinted icon in a coloured box, the name above
 * the description, and a hint label at the right edge. The hint starts hidden and follows the
 * card's hoveredChanged signal through slotCardHover.
 */
#include "QToolItem.h"

#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QToolItem::QToolItem(const CatalogueTool &info, QWidget *parent)
    : QCardWidgetKx(parent)
    , m_info(info)
{
    setCardStyle(CardPlain);
    setFixedSize(398, 64);
    setHoverLiftEnabled(false);
    setHoverEffect(HoverLift);
    setCursor(Qt::PointingHandCursor);

    auto *box = new QWidget(this);
    // The style sheet selects this object name, so the background and rounding apply to the box
    // and are not inherited by the icon inside it.
    box->setObjectName(QStringLiteral("OBJ_ICON"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setFixedSize(36, 36);
    // An entry without a valid light colour gets the pale blue fallback.
    box->setStyleSheet(QStringLiteral("QWidget#OBJ_ICON{background:%1;border-radius:%2}")
                           .arg(info.lightColor.isValid() ? info.lightColor.name() : QStringLiteral("#EEF2FF"))
                           .arg(8));
    auto *icon = new QSvgLabelLw(box);
    icon->setFixedSize(22, 22);
    icon->setSvgData(tintSvg(info.iconPath, QColor(QStringLiteral("#000000"))).toUtf8());
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(icon, 0, Qt::AlignCenter);

    auto *name = new QLabel(info.name, this);
    // Plain text keeps characters such as "<" in catalogue texts from being read as markup.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600;"));
    auto *description = new QLabel(info.description, this);
    description->setTextFormat(Qt::PlainText);
    description->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:11px;"));
    m_hover = new QLabel(tr("打开 ▸"), this);
    m_hover->setStyleSheet(QStringLiteral("color:#4A6CF7;font-size:12px;font-weight:500;"));
    // Mouse events pass through the hint to the tile, so a click on it still counts as a click on
    // the tile.
    m_hover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hover->hide();

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(name);
    column->addSpacing(8);
    column->addWidget(description);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(box);
    layout->addSpacing(12);
    layout->addLayout(column);
    // The stretch pushes the hint to the right edge.
    layout->addStretch();
    layout->addWidget(m_hover);

    connect(this, &QCardWidgetKx::hoveredChanged, this, &QToolItem::slotCardHover);
}

void QToolItem::slotCardHover(bool bHover)
{
    m_hover->setVisible(bHover);
}
