/*
 * Joins a popup-style calendar with an OK button and reports the day only through that button. The
 * calendar holds the selection, and the popup reads it at the moment of the click.
 */
#include "todo/QPopupDateSelector.h"

#include "todo/QLunarCalendar.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QStyleImageButton.h"

#include <QVBoxLayout>

QPopupDateSelector::QPopupDateSelector(const QString &targetId)
    : QDialogPopupBase(nullptr)
    , m_targetId(targetId)
{
    // With a fixed size, the adjustSize() call in showAt() leaves 360 by 380, which the placement
    // then uses.
    setFixedSize(360, 380);

    m_okButton = new QPushButtonLw(0, tr("确定"), QSize(72, 30), this);
    const QColor base(0x3D, 0x6B, 0x5C);
    QColor disabled = base;
    disabled.setAlpha(120);
    m_okButton->setBackgroundColors(base, QColor(0x48, 0x7A, 0x6A), QColor(0x35, 0x5F, 0x52), disabled, base);
    m_okButton->setBorderColors(Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent,
                                Qt::transparent);
    m_okButton->setTextColor(Qt::white);
    m_okButton->imageStyle()->cornerRadius = 8;
    m_okButton->setCursor(Qt::PointingHandCursor);

    m_calendar = new QLunarCalendar(true, this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    // The base paints its face 6 pixels inside the widget, so 22 leaves 16 pixels between face and
    // content.
    layout->setContentsMargins(22, 22, 22, 22);
    layout->addWidget(m_calendar, 1);
    layout->addSpacing(10);
    layout->addWidget(m_okButton, 0, Qt::AlignRight);

    connect(m_okButton, &QPushButton::clicked, this, &QPopupDateSelector::slotBtnOkClicked);
}

void QPopupDateSelector::slotBtnOkClicked()
{
    // Must precede hide(), which closes the popup and sets its deletion going.
    emit sigDateChanged(m_calendar->selectedDate());
    hide();
}
