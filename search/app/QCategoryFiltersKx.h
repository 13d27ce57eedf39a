#pragma once

// A self-painted row of rounded chips, one per result category, with the
// category's hit count once known (large counts in units of 万). Exactly one
// chip is current; chips can be disabled; the user picks a chip with the
// mouse or steps through the enabled chips with the arrow keys. When the row
// is too narrow the chips shrink, their labels are elided, and the spare
// width is shared in proportion to what each chip lost. The height follows
// the 11-px chip font.
//
// The widget reports choices by index (currentIndexChanged, categoryClicked)
// and never filters anything itself.

#include <QRectF>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QCategoryFiltersKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    struct CategoryChip
    {
        QString name;
        int count = -1; // -1: no count shown
        bool enabled = true;
        bool operator==(const CategoryChip &o) const
        {
            return name == o.name && count == o.count && enabled == o.enabled;
        }
    };
    struct ChipLayout
    {
        QVector<QRectF> rects;
        QStringList labels; // elided to their chips
        int contentWidth = 0;
        int barHeight = 0;
    };

    explicit QCategoryFiltersKx(QWidget *parent = nullptr);

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    void resetCurrentIndex();
    void setCategories(const QStringList &names);
    void setCategoryCount(int index, int count);
    void setCategoriesEnabled(bool enabled);
    const QVector<CategoryChip> &chips() const { return m_chips; }
    int hoverIndex() const { return m_hovered ? m_hoverIndex : -1; }

    int chipBarHeight() const;
    void applyChipBarHeight();
    static QString chipLabel(const QString &name, int count);
    QFont chipFont() const;
    ChipLayout layoutChips(int width) const;
    int chipAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentIndexChanged(int index);
    void categoryClicked(int index);
    void categoriesChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ensureValidCurrentIndex();
    void stepCurrentIndex(int step);
    void paintChip(QPainter *painter, const QRectF &rect, const QString &label, bool current, bool hovered,
                   bool enabled) const;
    static void paintChipFrame(QPainter *painter, const QRectF &rect, const QColor &fill, const QColor &border);

    QVector<CategoryChip> m_chips;
    int m_currentIndex = 0;
    int m_hoverIndex = -1;
    bool m_hovered = false;
};
