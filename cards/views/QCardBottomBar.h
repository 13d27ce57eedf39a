#pragma once

// The bottom bar of a partition card: the name filter field and the button
// that switches the item list between icon view and list view, transparent
// over the card's skin. The view button reports operation 0 through
// sigOperation and then flips its own shown state; the filter reports every
// change of its text through sigSearchChanged. The view button carries the
// dynamic properties "opt" (0), "value" (0 icon view, 1 list view) and
// "svgIcon" (the resource of the icon it shows).

#include "widgets/QRoundWidget.h"

class QLineEditKx;
class QPushButtonKx;

class QCardBottomBar : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QCardBottomBar(QWidget *parent = nullptr);

    // Tooltip and "value" of the view button for the view style.
    void setListMode(bool list);
    void applySkin(int skinId);

    QPushButtonKx *viewButton() const { return m_viewButton; }
    QLineEditKx *searchEdit() const { return m_searchEdit; }
    int skinId() const { return m_skinId; }

signals:
    void sigOperation(int opt);
    void sigSearchChanged(QString sText);

public slots:
    void slotBtnClicked();

private:
    QPushButtonKx *m_viewButton = nullptr;
    QLineEditKx *m_searchEdit = nullptr;
    int m_skinId = 0;
};
