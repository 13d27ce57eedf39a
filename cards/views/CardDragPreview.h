#pragma once

// The picture that follows the pointer while a row is dragged inside a card:
// the row's icon above its name (icon view) or beside it (list view), on a
// dark rounded plate. A top-level window that takes no input and no
// focus; the view moves it. GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class CardDragPreview : public QWidget
{
    Q_OBJECT

public:
    CardDragPreview();

    void setDragData(const QPixmap &icon, const QSize &iconSize, const QString &text);
    void setTextColor(const QColor &color);
    // Centres the preview on a global point.
    void centreOn(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_icon;
    QSize m_iconSize;
    QString m_text;
    QColor m_textColor = QColor(255, 255, 255, 230);
};
