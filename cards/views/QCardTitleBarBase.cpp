/*
 * Builds the bar's row of buttons and title, and turns button clicks into operation numbers for
 * the card. Each button carries its number in "opt"; slotBtnClicked reads it from the sender,
 * emits it, then flips a toggle if the button is one. m_buttons mirrors the layout from left to
 * right, and painting the fills, hit testing and the connections work from that list. applySkin
 * remembers its skin id so that a state change can tint the bar again without asking the card.
 */
#include "QCardTitleBarBase.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardBarButtons.h"
#include "widgets/QPushButtonKx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

QCardTitleBarBase::QCardTitleBarBase(const QString &title, int skinOperation, QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#00000000")), parent)
{
    setFixedHeight(40);
    m_menuButton = cardbars::createIconButton(cardbars::iconPath("icon-menu"), this);
    m_skinButton = cardbars::createIconButton(cardbars::iconPath("icon-skin"), this);
    m_collapseButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-collapse"), this);
    m_lockButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-lock-idle"), this);
    m_menuButton->setToolTip(tr("更多"));
    m_collapseButton->setToolTip(cardbars::collapseTip(0));
    m_lockButton->setToolTip(cardbars::lockTip(0));
    m_skinButton->setToolTip(tr("个性化"));

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText); // card titles are the user's text
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:13px;color:#FFFFFF"));

    m_row = new QHBoxLayout(this);
    // The layout adds no gaps of its own; the explicit addSpacing calls are the whole spacing,
    // which addButton has to match.
    m_row->setSpacing(0);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addSpacing(10);
    m_row->addWidget(m_collapseButton);
    m_row->addSpacing(6);
    m_row->addWidget(m_titleLabel);
    m_row->addStretch();
    m_row->addWidget(m_skinButton);
    m_row->addSpacing(2);
    m_row->addWidget(m_lockButton);
    m_row->addSpacing(2);
    m_row->addWidget(m_menuButton);
    m_row->addSpacing(10);

    m_menuButton->setProperty("opt", 0);
    m_collapseButton->setProperty("opt", 1);
    m_lockButton->setProperty("opt", 2);
    m_skinButton->setProperty("opt", skinOperation);
    m_collapseButton->setProperty("value", 0);
    m_lockButton->setProperty("value", 0);
    // Kept in layout order: addButton finds its insert position in this list from the lock button,
    // as it does in the row.
    m_buttons = {m_collapseButton, m_skinButton, m_lockButton, m_menuButton};
    for (QPushButtonKx *b : qAsConst(m_buttons))
        connect(b, &QPushButtonKx::clicked, this, &QCardTitleBarBase::slotBtnClicked);
}

void QCardTitleBarBase::addButton(QPushButtonKx *button, int opt)
{
    m_row->insertWidget(m_row->indexOf(m_lockButton), button);
    // The lock button's index is looked up again because the insert above moved it by one. The row
    // then reads skin, 2, new button, 2, lock.
    m_row->insertSpacing(m_row->indexOf(m_lockButton), 2);
    button->setProperty("opt", opt);
    m_buttons.insert(m_buttons.indexOf(m_lockButton), button);
    connect(button, &QPushButtonKx::clicked, this, &QCardTitleBarBase::slotBtnClicked);
}

void QCardTitleBarBase::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void QCardTitleBarBase::setState(bool expanded, bool locked)
{
    cardbars::setToggleStates(m_collapseButton, m_lockButton, expanded, locked);
    applySkin(m_skinId);
}

void QCardTitleBarBase::slotBtnClicked()
{
    auto *b = qobject_cast<QPushButtonKx *>(sender());
    // sender() is null when the slot is called directly instead of through a signal.
    if (!b)
        return;
    // During the emit, the "value" of a toggle is still the one from before the click.
    emit sigOperation(b->property("opt").toInt());
    if (cardbars::flipToggle(b, m_collapseButton, m_lockButton))
        applySkin(m_skinId);
}

void QCardTitleBarBase::applySkin(int skinId)
{
    m_skinId = skinId;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(skinId);
    const QColor text(palette.color(CardPalette::Text).name());
    const QColor icon(palette.color(CardPalette::Icon).name());
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:13px;color:%1").arg(text.name()));
    cardbars::tintBarIcons(m_menuButton, m_skinButton, m_collapseButton, m_lockButton, icon);
    for (QPushButtonKx *b : qAsConst(m_buttons))
        cardbars::applyFills(b, palette);
    // tintBarIcons gets the four shared buttons only, so the icons of added buttons are left to
    // the subclass here; their fills were set in the loop.
    tintOwnButtons(icon);
}

// Gaps between the buttons and the title label count as drag area, since the buttons' rectangles
// alone are cut out.
bool QCardTitleBarBase::isDragArea(const QPoint &p) const
{
    for (const QPushButtonKx *b : m_buttons) {
        if (b->geometry().contains(p))
            return false;
    }
    return rect().contains(p);
}
