#pragma once

// Building blocks shared by the desktop-settings and preferences pages: the
// grey panels, the switch rows (a card whose click flips its switch), the
// section heads with their "恢复默认" link, the bullets, and the scroll area
// with its overlay scroll bar that holds a tab's content.

#include <QString>

class QBoxLayout;
class QCardWidgetKx;
class QLabel;
class QObject;
class QRoundWidget;
class QScrollArea;
class QSettingSwitchKx;
class QVBoxLayout;
class QWidget;

namespace settingrows {

// Label styles of a row: title and description, with disabled variants.
extern const char kTitleStyle[];
extern const char kDescriptionStyle[];
extern const char kTitleStyleDisabled[];
extern const char kDescriptionStyleDisabled[];

struct SwitchRowOptions
{
    int width = 804;
    int height = 68;
    QString title;
    QString description;
    bool checked = false;
    QString objectName;
    bool nameOnCard = true;     // the card carries the object name as well as the switch
    bool disabledStyles = true; // the labels grey out when the row is disabled
};

// A card of the given size with title, description and a 40 px switch;
// a click anywhere on the card flips the switch. The switch's toggled goes
// to `slot` of `receiver` (a SLOT() string).
QCardWidgetKx *createSwitchRow(QWidget *parent, const SwitchRowOptions &options, const QObject *receiver,
                               const char *slot);
// The switch of a row made by createSwitchRow.
QSettingSwitchKx *rowSwitch(QWidget *row);

// A "#E8EAEF" panel with all corners rounded (12) and its vertical layout
// (spacing 0, margins 0, 6, 0, 6).
QRoundWidget *createPanel(QWidget *parent, int width, int height, QVBoxLayout **layout);
// A one-pixel "#EEEEEE" separator added with stretch factor 1.
void addSeparator(QBoxLayout *layout, QWidget *parent);
// The accent bar, the title and, with a slot, the "恢复默认" link.
QBoxLayout *createSectionHeader(QWidget *parent, const QString &title, const QObject *receiver = nullptr,
                                const char *slot = nullptr);
// A dot of `dotColor`, 6 px and the text.
QBoxLayout *createBullet(QWidget *parent, const QString &text, const QString &dotColor);
// A text column: title, description (stretch 1) and a stretch.
QVBoxLayout *createTextColumn(QLabel *title, QLabel *description);
// Sets a page's scroll area up: no frame or focus, resizable, centred,
// expanding, no horizontal bar (nor a vertical one with `verticalBarOff`),
// no context menu on the vertical bar; `content` becomes its widget.
void setUpScrollArea(QScrollArea *area, QWidget *content, bool verticalBarOff);
// Names `content` "ScrollAreaWidget" with the page background.
void setUpContentWidget(QWidget *content);
// A frameless scroll area holding `content` (named "ScrollAreaWidget"),
// built-in bars off, with an overlay bar (margins 0, 140, 0, 8) hidden
// 500 ms later.
QScrollArea *createScrollArea(QWidget *page, QWidget *tab, QWidget *content);

} // namespace settingrows
