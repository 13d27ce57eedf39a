/*
 * Builds a fixed-size tile from a catalogue entry, with the tinted icon on the left and the name
 * above the problem text. The entry is stored in the tile, so the page can ask info() which tool
 * it stands for.
 */
#include "QSceneItem.h"

#include "widgets/QSvgLabelLw.h"
#include "widgets/SvgTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QSceneItem::QSceneItem(const CatalogueTool &info, QWidget *parent)
    : QCardWidgetKx(parent)
    , m_info(info)
{
    setCardStyle(CardPlain);
    setFixedSize(376, 64);
    // With lift and hover effect both off, the hand cursor set here is what marks the tile as
    // clickable.
    setHoverLiftEnabled(false);
    setHoverEffect(HoverNone);
    setCursor(Qt::PointingHandCursor);

    auto *icon = new QSvgLabelLw(this);
    icon->setFixedSize(22, 22);
    icon->setSvgData(tintSvg(info.iconPath, QColor(QStringLiteral("#000000"))).toUtf8());
    auto *name = new QLabel(info.name, this);
    name->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:12px;font-weight:600;"));
    auto *problem = new QLabel(QStringLiteral("→ ") + info.problem, this);
    problem->setStyleSheet(QStringLiteral("color:#4A6CF7;font-size:11px;"));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(name);
    column->addSpacing(8);
    column->addWidget(problem);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(icon);
    layout->addSpacing(12);
    layout->addLayout(column);
    // Absorbs the spare width and keeps icon and texts at the left edge.
    layout->addStretch();
}
