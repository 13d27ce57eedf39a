/*
 * Builds the bar's filter field and view button, then keeps the button's icon and tooltip in step
 * with its "value" property. A click first sends the button's "opt" through sigOperation and then
 * flips "value" through setListMode, which picks the new icon by calling applySkin with the
 * remembered skin id. The filter field's text changes are relayed as they come, and its trailing
 * icon empties it.
 */
#include "QCardBottomBar.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardBarButtons.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QHBoxLayout>
#include <QVariant>

namespace {

QString viewIcon(int value)
{
    return cardbars::iconPath(value == 1 ? "icon-desk-file-list" : "icon-desk-file-icon");
}

} // namespace

QCardBottomBar::QCardBottomBar(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#00000000")), parent)
{
    setFixedHeight(40);
    m_viewButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-file-list"), this);
    m_viewButton->setToolTip(tr("切换至列表视图"));

    m_searchEdit = new QLineEditKx(this);
    m_searchEdit->setPlaceholderText(tr("输入名称查找…"));
    m_searchEdit->setFixedHeight(28);
    m_searchEdit->setGlowEnabled(false);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(10);
    row->addWidget(m_searchEdit, 1);
    row->addSpacing(10);
    row->addWidget(m_viewButton, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    // The button's state lives in these properties: slotBtnClicked sends "opt", and applySkin
    // picks the icon from "value".
    m_viewButton->setProperty("opt", 0);
    m_viewButton->setProperty("value", 0);
    connect(m_viewButton, &QPushButtonKx::clicked, this, &QCardBottomBar::slotBtnClicked);
    connect(m_searchEdit, &QLineEditKx::textChanged, this, &QCardBottomBar::sigSearchChanged);
    connect(m_searchEdit, &QLineEditKx::trailingIconClicked, m_searchEdit, &QLineEditKx::clear);
}

void QCardBottomBar::setListMode(bool list)
{
    m_viewButton->setToolTip(list ? tr("切换至图标视图") : tr("切换至列表视图"));
    m_viewButton->setProperty("value", list ? 1 : 0);
    // applySkin chooses the icon from "value", so it has to run after the property is set; until a
    // skin is applied it uses id 0.
    applySkin(m_skinId);
}

void QCardBottomBar::slotBtnClicked()
{
    QObject *source = sender();
    // sender() is null when the slot is called directly instead of through a signal; nothing is
    // reported or flipped then.
    if (!source)
        return;
    // Emitted before the flip, so a directly connected handler still reads the old "value". The
    // property is read afresh afterwards: a handler that called setListMode itself would have its
    // change reversed.
    emit sigOperation(source->property("opt").toInt());
    if (source == m_viewButton)
        setListMode(m_viewButton->property("value").toInt() == 0);
}

void QCardBottomBar::applySkin(int id)
{
    m_skinId = id;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(id);
    QColor tint = palette.color(CardPalette::Icon);
    tint.setAlpha(255);
    cardbars::setIcon(m_viewButton, viewIcon(m_viewButton->property("value").toInt()), tint);
    cardbars::applyFills(m_viewButton, palette);
    m_searchEdit->setBackgroundColor(palette.color(CardPalette::EditBackground));
    m_searchEdit->setHoverBackgroundColor(palette.color(CardPalette::EditHoverBackground));
    m_searchEdit->setBorderColor(palette.color(CardPalette::EditBorder));
    m_searchEdit->setFocusBorderColor(palette.color(CardPalette::EditFocusBorder));
    m_searchEdit->setTextColor(palette.color(CardPalette::Text));
    m_searchEdit->setPlaceholderTextColor(palette.color(CardPalette::TextSecondary));
    m_searchEdit->setLeadingSvgIcon(cardbars::iconPath("icon-search"), tint);
    m_searchEdit->setTrailingSvgIcon(cardbars::iconPath("icon-clear"), tint);
    m_searchEdit->update();
}
