#include "QCardTitleBar.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardBarButtons.h"
#include "widgets/QPushButtonKx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

QCardTitleBar::QCardTitleBar(const QString &title, QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#00000000")), parent)
{
    setFixedHeight(40);
    m_menuButton = cardbars::createIconButton(cardbars::iconPath("icon-menu"), this);
    m_skinButton = cardbars::createIconButton(cardbars::iconPath("icon-skin"), this);
    m_collapseButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-collapse"), this);
    m_lockButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-lock-idle"), this);
    m_collapseButton->setToolTip(tr("收起"));
    m_lockButton->setToolTip(tr("锁定 · 不可移动和改变大小"));
    m_menuButton->setToolTip(tr("更多"));
    m_skinButton->setToolTip(tr("个性化"));

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText); // partition titles are the user's text
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:13px;color:#FFFFFF"));

    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(10);
    row->addWidget(m_collapseButton);
    row->addSpacing(6);
    row->addWidget(m_titleLabel);
    row->addStretch();
    row->addWidget(m_skinButton);
    row->addSpacing(2);
    row->addWidget(m_lockButton);
    row->addSpacing(2);
    row->addWidget(m_menuButton);
    row->addSpacing(10);

    m_menuButton->setProperty("opt", 0);
    m_collapseButton->setProperty("opt", 1);
    m_lockButton->setProperty("opt", 2);
    m_skinButton->setProperty("opt", 3);
    m_collapseButton->setProperty("value", 0);
    m_lockButton->setProperty("value", 0);
    for (QPushButtonKx *b : {m_menuButton, m_collapseButton, m_lockButton, m_skinButton})
        connect(b, &QPushButtonKx::clicked, this, &QCardTitleBar::slotBtnClicked);
}

void QCardTitleBar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

void QCardTitleBar::setState(bool expanded, bool locked)
{
    cardbars::setToggleStates(m_collapseButton, m_lockButton, expanded, locked);
    applySkin(m_skinId);
}

void QCardTitleBar::slotBtnClicked()
{
    auto *b = qobject_cast<QPushButtonKx *>(sender());
    if (!b)
        return;
    emit sigOperation(b->property("opt").toInt());
    if (cardbars::flipToggle(b, m_collapseButton, m_lockButton))
        applySkin(m_skinId);
}

void QCardTitleBar::applySkin(int id)
{
    m_skinId = id;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(id);
    const QColor text(palette.color(CardPalette::Text).name());
    const QColor icon(palette.color(CardPalette::Icon).name());
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:13px;color:%1").arg(text.name()));
    cardbars::tintBarIcons(m_menuButton, m_skinButton, m_collapseButton, m_lockButton, icon);
    for (QPushButtonKx *b : {m_menuButton, m_collapseButton, m_lockButton, m_skinButton})
        cardbars::applyFills(b, palette);
}

bool QCardTitleBar::isDragArea(const QPoint &p) const
{
    for (const QPushButtonKx *b : {m_collapseButton, m_lockButton, m_menuButton, m_skinButton}) {
        if (b->geometry().contains(p))
            return false;
    }
    return rect().contains(p);
}
