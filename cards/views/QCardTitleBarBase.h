#pragma once

// What the title bars of the card windows share: a 40 px bar, transparent
// over the card's skin, with the title and the collapse, skin, lock and menu
// buttons, laid out collapse, title, ..., skin, the bar's own buttons, lock,
// menu. A click is reported through sigOperation with the button's operation
// number before the collapse and lock buttons flip their own shown state; the
// card decides what happens.
//
// Each button carries the dynamic properties "opt" (its operation) and
// "svgIcon" (the resource of the icon it shows); collapse and lock also
// "value" (collapse: 0 expanded, 1 collapsed; lock: 0 unlocked, 1 locked).
// Their icon shows the state the card is in; the tooltip names what a click
// does.

#include "widgets/QRoundWidget.h"

#include <QList>

class QHBoxLayout;
class QLabel;
class QPushButtonKx;

class QCardTitleBarBase : public QRoundWidget
{
    Q_OBJECT

public:
    void setTitle(const QString &title);
    // Tooltips and "value" of the collapse and lock buttons for the state.
    void setState(bool expanded, bool locked);
    // Title colour, icon tint and button fills of the skin's card palette.
    void applySkin(int skinId);
    int skinId() const { return m_skinId; }
    // Whether p (title-bar coordinates) lies on the bar but off its buttons.
    bool isDragArea(const QPoint &p) const;

    QLabel *titleLabel() const { return m_titleLabel; }
    QPushButtonKx *collapseButton() const { return m_collapseButton; }
    QPushButtonKx *lockButton() const { return m_lockButton; }
    QPushButtonKx *menuButton() const { return m_menuButton; }
    QPushButtonKx *skinButton() const { return m_skinButton; }
    // Every button, in layout order from the left.
    QList<QPushButtonKx *> buttons() const { return m_buttons; }

signals:
    void sigOperation(int opt);

public slots:
    void slotBtnClicked();

protected:
    // The menu, collapse and lock buttons report operations 0, 1 and 2; the
    // skin button reports `skinOperation`.
    QCardTitleBarBase(const QString &title, int skinOperation, QWidget *parent);

    // Adds a button of the bar's own before the lock button; it reports `opt`.
    void addButton(QPushButtonKx *button, int opt);
    // Called at the end of applySkin with the palette's icon colour, for the
    // bar's own buttons.
    virtual void tintOwnButtons(const QColor &icon) {}

private:
    QHBoxLayout *m_row = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButtonKx *m_collapseButton = nullptr;
    QPushButtonKx *m_lockButton = nullptr;
    QPushButtonKx *m_menuButton = nullptr;
    QPushButtonKx *m_skinButton = nullptr;
    QList<QPushButtonKx *> m_buttons;
    int m_skinId = 0;
};
