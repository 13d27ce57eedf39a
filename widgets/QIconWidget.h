#pragma once

// A 32 x 32 rounded tile with a 16 x 16 icon in its centre (tool windows).
// The owner loads the icon into image() and chooses the fill and border
// colours by name ("#47FFB020" with border "#FFB020", for example).

#include "widgets/QImageHelper.h"

#include <QWidget>

class QIconWidget : public QWidget
{
public:
    explicit QIconWidget(QWidget *parent = nullptr);

    QImageHelper &image() { return m_image; }
    void setColors(const QString &background, const QString &border);
    QString backgroundColorName() const { return m_background; }
    QString borderColorName() const { return m_border; }

    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImageHelper m_image;
    QString m_background = QStringLiteral("#5F78FD");
    QString m_border = QStringLiteral("#FFFFFF");
};
