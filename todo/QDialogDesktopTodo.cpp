#include "todo/QDialogDesktopTodo.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/QCardTitleBar.h"
#include "todo/data/QLunarCalendarInfo.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMinimumWidth = 256;
constexpr int kMinimumHeight = 560;
constexpr int kCollapsedHeight = 40;
} // namespace

QDialogDesktopTodo::QDialogDesktopTodo(const QString &iniPath, QWidget *parent)
    : QDialogSkinBase(iniPath, parent)
{
    m_minimumContentSize = QSize(kMinimumWidth, kMinimumHeight);
    m_collapsedHeight = kCollapsedHeight;
    helper()->setMinimumContentSize(kMinimumWidth, kMinimumHeight);
    setWindowTitle(tr("我的待办"));

    m_titleBar = new QCardTitleBar(tr("我的待办"), centralContent());
    m_body = new QWidget(centralContent());
    m_dayLabel = new QLabel(m_body);
    m_dateLabel = new QLabel(m_body);
    m_emptyLabel = new QLabel(tr("今天没有待办事项"), m_body);
    for (QLabel *label : {m_dayLabel, m_dateLabel, m_emptyLabel})
        label->setAlignment(Qt::AlignCenter);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(16, 24, 16, 16);
    bodyLayout->setSpacing(6);
    bodyLayout->addWidget(m_dayLabel);
    bodyLayout->addWidget(m_dateLabel);
    bodyLayout->addStretch(2);
    bodyLayout->addWidget(m_emptyLabel);
    bodyLayout->addStretch(3);

    auto *layout = new QVBoxLayout(centralContent());
    layout->setSpacing(0);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_titleBar, 0, Qt::AlignTop);
    layout->addWidget(m_body, 1);
    m_titleBar->skinButton()->hide();
    connect(m_titleBar, &QCardTitleBar::sigOperation, this, &QDialogDesktopTodo::slotTitleOperation);
    refreshDate();
    updateResizeMode();
    QTimer::singleShot(10, this, [this] { applySkinColors(skinId(), false); });
}

QDialogDesktopTodo::~QDialogDesktopTodo() = default;

void QDialogDesktopTodo::refreshDate()
{
    const QDate today = QDate::currentDate();
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    m_dayLabel->setText(QString::number(today.day()));
    QString lunar = QLunarCalendarInfo::lunarLabel(today.year(), today.month(), today.day(), true);
    m_dateLabel->setText(chinese.toString(today, QStringLiteral("yyyy年M月 dddd"))
                         + (lunar.isEmpty() ? QString() : QStringLiteral(" · ") + lunar));
}

void QDialogDesktopTodo::showEvent(QShowEvent *event)
{
    QDialogSkinBase::showEvent(event);
    setCardGeometry(QRect(deskSettings().pos(), deskSettings().size() + QSize(16, 16)), false);
    m_titleBar->setState(deskSettings().expanded(), deskSettings().fixed());
    refreshDate();
    QTimer::singleShot(10, this, [this] {
        setCardExpanded(deskSettings().expanded(), true, false);
        slotWallpaperChanged();
    });
}

void QDialogDesktopTodo::applySkinColors(int skin, bool preview)
{
    const CardPalette palette = QSkinManager::cardPaletteForSkin(skin);
    m_titleBar->applySkin(skin);
    const QString text = palette.color(CardPalette::Text).name(QColor::HexArgb);
    const QString secondary = palette.color(CardPalette::TextSecondary).name(QColor::HexArgb);
    m_dayLabel->setStyleSheet(QStringLiteral("color:%1;font-size:44px;font-weight:600;background:transparent;").arg(text));
    m_dateLabel->setStyleSheet(QStringLiteral("color:%1;font-size:13px;background:transparent;").arg(secondary));
    m_emptyLabel->setStyleSheet(QStringLiteral("color:%1;font-size:12px;background:transparent;").arg(secondary));
    for (QWidget *b : {static_cast<QWidget *>(m_titleBar->collapseButton()),
                       static_cast<QWidget *>(m_titleBar->lockButton()),
                       static_cast<QWidget *>(m_titleBar->menuButton())})
        b->setVisible(!preview);
}

void QDialogDesktopTodo::setExpandedContentVisible(bool visible)
{
    m_body->setVisible(visible);
}

void QDialogDesktopTodo::updateExpandState()
{
    const bool expanded = deskSettings().expanded();
    if (!isFolded() && !isAnimating() && !isInCleanMode()) {
        setMinimumHeight(expanded ? kMinimumHeight + 16 : 56);
        const QRect g = geometry();
        const int h = expanded ? deskSettings().size().height() + 16 : m_titleBar->height() + 16;
        setCardGeometry(QRect(g.left(), g.top(), g.width(), h), false);
    }
    setExpandedContentVisible(expanded);
    updateResizeMode();
    refreshScreenGeometry();
}

void QDialogDesktopTodo::slotShowDialog(int)
{
    show();
    raise();
}

void QDialogDesktopTodo::slotExpandCard(bool bExpand)
{
    if (isFolded()) {
        autoFold(true);
        QTimer::singleShot(110, this, [this, bExpand] { slotExpandCard(bExpand); });
        return;
    }
    if (deskSettings().expanded() != bExpand)
        setCardExpanded(bExpand, false, true);
    m_titleBar->setState(deskSettings().expanded(), deskSettings().fixed());
}

void QDialogDesktopTodo::slotFixCard(bool bFix)
{
    deskSettings().setFixed(bFix);
    updateResizeMode();
    m_titleBar->setState(deskSettings().expanded(), bFix);
}

void QDialogDesktopTodo::slotTitleOperation(int opt)
{
    // The bar flips the button it reported by itself.
    if (opt == 1) {
        setCardExpanded(!deskSettings().expanded(), false, true);
    } else if (opt == 2) {
        deskSettings().setFixed(!deskSettings().fixed());
        updateResizeMode();
    }
}
