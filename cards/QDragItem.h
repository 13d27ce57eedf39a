#pragma once

// The floating preview that follows the pointer while the user drags items
// (out of a card, or inside the quick-access panel): the pressed item's icon
// and a caption, in a frameless, click-through window that stays on top,
// never takes focus or activation, and is hidden when made. Whoever drags
// moves and shows it; the card drags keep their items in it (the payload of
// the whole drag, QDrapHandler). GUI thread only.

#include "core/QFileData.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDragItem : public QWidget
{
    Q_OBJECT

public:
    explicit QDragItem(const QColor &textColor = QColor(QStringLiteral("#2C3039")), QWidget *parent = nullptr);

    // The dragged items, the pressed item's icon in an iconWidth x
    // iconHeight cell and its name. For more than one item the caption reads
    // "%1，……等%2个项目"; the window becomes (icon width + caption width +
    // 12) x icon height, the caption measured in a 12 px font.
    void setDragData(const QList<QFileData> &items, const QPixmap &icon, int iconWidth, int iconHeight,
                     const QString &name);
    // The same for a drag that carries paths only (its items stay empty).
    void setDragData(const QStringList &items, const QPixmap &icon, int iconWidth, int iconHeight,
                     const QString &name);

    const QList<QFileData> &items() const { return m_items; }
    QStringList itemPaths() const;
    void clearItems() { m_items.clear(); }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    // Moves the window so that its centre is at a global point.
    void centreOn(const QPoint &globalPos);

    int iconWidth() const { return m_iconWidth; }
    int iconHeight() const { return m_iconHeight; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyCaption(int count, const QString &name);

    QColor m_textColor;
    QPixmap m_icon;
    QString m_text;
    QList<QFileData> m_items;
    int m_iconWidth = -1;
    int m_iconHeight = -1;
};
