#pragma once

// The floating preview that follows the pointer while the user drags items:
// the items' icon and a caption, in a frameless, click-through window that
// stays on top, never takes focus or activation, and is hidden when made. The dragging window moves and shows it.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDragItem : public QWidget
{
    Q_OBJECT

public:
    explicit QDragItem(const QColor &textColor, QWidget *parent = nullptr);

    // `items` are the dragged paths (for more than one the caption reads
    // "%1，……等%2个项目"); the window becomes (icon width + caption width +
    // 12) x icon height, the caption measured in a 12 px font.
    void setDragData(const QStringList &items, const QPixmap &icon, int iconWidth, int iconHeight,
                     const QString &text);

    int iconWidth() const { return m_iconWidth; }
    int iconHeight() const { return m_iconHeight; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor;
    QPixmap m_icon;
    QString m_text;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
};
