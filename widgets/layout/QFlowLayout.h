#pragma once

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QStyle>

// A layout that places its widgets left to right and wraps them into rows.
// Every laid-out widget gets the dynamic property "row_col" = QPoint(row, column)
// (x is the row), which drag-to-reorder code reads back.
//
// Callers may rely on:
// - items are owned by the layout, their widgets are not (except removeWidget()
//   and clear(), which delete the widgets they take out);
// - hidden widgets take no place, also after removeWidget() has run;
// - a negative spacing means the style's default spacing;
// - the first widget of a row never wraps, even when it is wider than the row.
class QFlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit QFlowLayout(const QMargins &margins = QMargins(), int horizontalSpacing = -1,
                         int verticalSpacing = -1);
    ~QFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    int horizontalSpacing() const;
    int verticalSpacing() const;

    // index < 0 or > count() - 1 appends.
    void insertWidget(QWidget *widget, int index);
    // Takes the widget's item out, hides and deletes the widget.
    void removeWidget(QWidget *widget);
    // Takes every item out and deletes their widgets; margins become 0.
    void clear();
    // Margins 0 while empty, else the configured ones; lays out again.
    void updateMargins();

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric metric, Qt::Orientation orientation, QLayoutItem *item) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
    bool m_includeHidden = false;
    QMargins m_margins;
};
