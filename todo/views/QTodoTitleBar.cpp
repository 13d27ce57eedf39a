#include "todo/views/QTodoTitleBar.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardBarButtons.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QTotoSyncButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVariant>

QTodoTitleBar::QTodoTitleBar(const QString &title, QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#00000000")), parent)
{
    setFixedHeight(40);
    m_moreButton = cardbars::createIconButton(cardbars::iconPath("icon-menu"), this);
    m_skinButton = cardbars::createIconButton(cardbars::iconPath("icon-skin"), this);
    m_collapseButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-collapse"), this);
    m_lockButton = cardbars::createIconButton(cardbars::iconPath("icon-desk-lock-idle"), this);
    m_moreButton->setToolTip(tr("更多"));
    m_collapseButton->setToolTip(cardbars::collapseTip(0));
    m_lockButton->setToolTip(cardbars::lockTip(0));
    m_skinButton->setToolTip(tr("个性化"));

    // The button sets its own chrome style, 28 x 28 size, cursor and 20 ms spin timer.
    m_syncButton = new QTotoSyncButton(this);
    m_syncButton->setIconColor(QStringLiteral("#FFFFFF"));
    m_syncButton->setBackgroundColors(Qt::transparent, QColor(255, 255, 255, 41), QColor(255, 255, 255, 66));
    m_syncButton->setToolTip(tr("同步到云端"));

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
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
    row->addWidget(m_syncButton);
    row->addSpacing(2);
    row->addWidget(m_lockButton);
    row->addSpacing(2);
    row->addWidget(m_moreButton);
    row->addSpacing(10);

    m_moreButton->setProperty("opt", int(OpMore));
    m_collapseButton->setProperty("opt", int(OpCollapse));
    m_lockButton->setProperty("opt", int(OpLock));
    m_syncButton->setProperty("opt", int(OpSync));
    m_skinButton->setProperty("opt", int(OpSkin));
    m_collapseButton->setProperty("value", 0);
    m_lockButton->setProperty("value", 0);
    for (QPushButtonKx *b : buttons())
        connect(b, &QPushButtonKx::clicked, this, &QTodoTitleBar::slotBtnClicked);
}

QList<QPushButtonKx *> QTodoTitleBar::buttons() const
{
    return {m_collapseButton, m_skinButton, m_syncButton, m_lockButton, m_moreButton};
}

void QTodoTitleBar::slotBtnClicked()
{
    auto *b = qobject_cast<QPushButtonKx *>(sender());
    if (!b)
        return;
    emit sigOperation(b->property("opt").toInt());
    if (cardbars::flipToggle(b, m_collapseButton, m_lockButton))
        applySkin(m_skinId);
}

void QTodoTitleBar::setState(bool expanded, bool fixed)
{
    cardbars::setToggleStates(m_collapseButton, m_lockButton, expanded, fixed);
    applySkin(m_skinId);
}

void QTodoTitleBar::setSyncing(bool on)
{
    m_syncButton->setSyncing(on);
    m_syncButton->update();
}

void QTodoTitleBar::applySkin(int skinId)
{
    m_skinId = skinId;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(skinId);
    const QColor text(palette.color(CardPalette::Text).name());
    const QColor icon(palette.color(CardPalette::Icon).name());
    m_titleLabel->setStyleSheet(QStringLiteral("font-size:13px;color:%1").arg(text.name()));
    cardbars::tintBarIcons(m_moreButton, m_skinButton, m_collapseButton, m_lockButton, icon);
    for (QPushButtonKx *b : buttons())
        cardbars::applyFills(b, palette);
    m_syncButton->setIconColor(icon.name());
    m_syncButton->update();
}

bool QTodoTitleBar::isDragArea(const QPoint &p) const
{
    for (const QPushButtonKx *b : buttons()) {
        if (b->geometry().contains(p))
            return false;
    }
    return rect().contains(p);
}
