/*
 * Builds the repeated pieces of settings pages from Qt widgets: switch rows, panels, separators,
 * section headings, bullets and scroll areas. The widgets are created under a parent given by the
 * caller, while headings and bullets come back as loose layouts that the caller must add to its
 * own. Changes by the user travel from the card or the switch through toggled(bool) to a receiver
 * and slot passed in as strings. No state is kept between calls.
 */
#include "SettingRows.h"

#include "widgets/ColorLabel.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSuspendedScrollBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace settingrows {

const char kTitleStyle[] = "color:#1A1E2E;font-size:13px;font-weight:500;";
const char kDescriptionStyle[] = "color:#8B90A0;font-size:11px;";
// Qt reads eight hex digits as #AARRGGBB, so #991A1E2E is the normal title colour at alpha 0x99,
// 153 of 255 or 60 percent. The disabled rule applies once the label or an ancestor is disabled.
const char kTitleStyleDisabled[] = "QLabel{color:#1A1E2E;font-size:13px;font-weight:500;}\t\tQLabel:disabled{"
                                   "color:#991A1E2E;font-size:13px;font-weight:500;}";
const char kDescriptionStyleDisabled[] =
    "QLabel{color:#8B90A0;font-size:11px;}QLabel:disabled{color:#998B90A0;font-size:11px;}";

QVBoxLayout *createTextColumn(QLabel *title, QLabel *description)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(title);
    column->addWidget(description, 1);
    column->addStretch();
    return column;
}

// The slot must be a string made with SLOT(), and its arguments must fit toggled(bool). A mismatch
// still compiles and only shows as a warning at run time, with the switch then having no effect on
// the receiver.
QCardWidgetKx *createSwitchRow(QWidget *parent, const SwitchRowOptions &o, const QObject *receiver,
                               const char *slot)
{
    auto *card = new QCardWidgetKx(parent);
    card->setFixedSize(o.width, o.height);
    card->setCardStyle(QCardWidgetKx::CardPlain);
    card->setHoverEffect(QCardWidgetKx::HoverNone);
    card->setHoverLiftEnabled(false);
    card->setBorderVisible(false);
    // With this option the card and its switch share one object name, so a lookup by name must
    // also give the widget type.
    if (o.nameOnCard)
        card->setObjectName(o.objectName);

    auto *title = new QLabel(o.title, card);
    title->setStyleSheet(QLatin1String(o.disabledStyles ? kTitleStyleDisabled : kTitleStyle));
    auto *onOff = new QSettingSwitchKx(card);
    onOff->setFixedWidth(40);
    // Set before the connections below, so the initial state does not reach the receiver as if the
    // user had changed it.
    onOff->setChecked(o.checked);
    onOff->setObjectName(o.objectName);
    auto *description = new QLabel(o.description, card);
    description->setStyleSheet(QLatin1String(o.disabledStyles ? kDescriptionStyleDisabled : kDescriptionStyle));
    description->setWordWrap(true);
    // 86 is what the rest of the row takes: margins 18 + 18, gap 10 and switch 40. A row 600 wide
    // leaves 514 for the wrapped text, so changing any of those numbers means changing this one.
    description->setFixedWidth(o.width - 86);

    auto *row = new QHBoxLayout(card);
    row->setSpacing(0);
    row->setContentsMargins(18, 12, 18, 12);
    row->addLayout(createTextColumn(title, description), 1);
    row->addSpacing(10);
    row->addWidget(onOff, 0, Qt::AlignRight | Qt::AlignVCenter);

    // A click on the text flips the switch as a click on the switch does.
    QObject::connect(card, &QCardWidgetKx::clicked, onOff, &QSettingSwitchKx::toggle);
    QObject::connect(onOff, SIGNAL(toggled(bool)), receiver, slot);
    return card;
}

QSettingSwitchKx *rowSwitch(QWidget *row)
{
    // The search is by type and recursive, so it works whatever name the row has. A null row, or
    // one without a switch, gives null.
    return row ? row->findChild<QSettingSwitchKx *>() : nullptr;
}

// The layout pointer is written unconditionally and must not be null. The vertical margins leave
// height - 12 for the rows added to it.
QRoundWidget *createPanel(QWidget *parent, int width, int height, QVBoxLayout **layout)
{
    auto *panel = new QRoundWidget(QColor(QStringLiteral("#E8EAEF")), 12, 12, 12, 12, parent);
    panel->setFixedSize(width, height);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(0);
    column->setContentsMargins(0, 6, 0, 6);
    *layout = column;
    return panel;
}

void addSeparator(QBoxLayout *layout, QWidget *parent)
{
    layout->addWidget(createColorLabel(parent, 1, QStringLiteral("#EEEEEE")), 1);
}

QBoxLayout *createSectionHeader(QWidget *parent, const QString &title, const QObject *receiver, const char *slot)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QLabel(parent);
    bar->setFixedSize(3, 14);
    bar->setStyleSheet(QStringLiteral("background-color:#4A6CF7;border-radius:1px;"));
    auto *label = new QLabel(title, parent);
    label->setStyleSheet(QStringLiteral("color:#1A1E2E; font-weight:600;font-size:14px;"));
    label->setFixedHeight(20);
    head->addWidget(bar);
    head->addSpacing(8);
    head->addWidget(label);
    head->addStretch();
    // The reset link appears only when both receiver and slot are given; with either one null the
    // heading is plain text.
    if (receiver && slot) {
        auto *reset = new QPushButtonKx(QObject::tr("恢复默认"), QPushButtonKx::StyleLink, parent);
        reset->setTextPixelSize(12);
        reset->setFocusPolicy(Qt::NoFocus);
        reset->setCursor(Qt::PointingHandCursor);
        QObject::connect(reset, SIGNAL(clicked()), receiver, slot);
        head->addWidget(reset);
        head->addSpacing(4);
    }
    return head;
}

QBoxLayout *createBullet(QWidget *parent, const QString &text, const QString &dotColor)
{
    auto *bullet = new QHBoxLayout;
    bullet->setSpacing(0);
    bullet->setContentsMargins(0, 0, 0, 0);
    auto *dot = new QLabel(parent);
    dot->setFixedSize(6, 6);
    // The radius is half of the 6 pixel side, which turns the square label into a round dot.
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(dotColor));
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:#5C6178;font-size:12px;"));
    bullet->addWidget(dot);
    bullet->addSpacing(6);
    bullet->addWidget(label);
    bullet->addStretch();
    return bullet;
}

void setUpContentWidget(QWidget *content)
{
    // The style below selects by this name, which keeps the background off child widgets. Renaming
    // the content later would lose the colour.
    content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    content->setStyleSheet(QStringLiteral("QWidget#ScrollAreaWidget{ background-color:#F5F7FB;}"));
}

// The area takes ownership of the content and resizes it to the viewport. Switching the vertical
// bar off only hides it: the bar object keeps its range and value, so scrolling still works.
void setUpScrollArea(QScrollArea *area, QWidget *content, bool verticalBarOff)
{
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (verticalBarOff)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area->setWidget(content);
}

// The tab must not have a layout yet, since one is installed here.
QScrollArea *createScrollArea(QWidget *page, QWidget *tab, QWidget *content)
{
    setUpContentWidget(content);
    auto *area = new QScrollArea(tab);
    setUpScrollArea(area, content, true);

    auto *overlay = new QSuspendedScrollBar(Qt::Vertical, true, area, page, area->verticalScrollBar());
    overlay->setMargins(0, 140, 0, 8);
    overlay->updateGeometryInParent();
    // Using the overlay as context cancels the hide if it is destroyed within the half second.
    QTimer::singleShot(500, overlay, &QWidget::hide);

    auto *layout = new QVBoxLayout(tab);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 20, 0, 8);
    layout->addWidget(area, 1);
    return area;
}

} // namespace settingrows
