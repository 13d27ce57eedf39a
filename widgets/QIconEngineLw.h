#pragma once

// A QIconEngine that paints one frame of a QImageHelper, so that a frame of
// a state image or an SVG file can be handed to any QIcon user. Engines made
// from a path or SVG data own their helper, shared by every clone; an engine
// made from a helper owned elsewhere takes no ownership.

#include <QIconEngine>
#include <QSharedPointer>

class QImageHelper;

class QIconEngineLw : public QIconEngine
{
public:
    QIconEngineLw(QImageHelper *helper, int row, int column);
    explicit QIconEngineLw(const QString &path);
    explicit QIconEngineLw(const QByteArray &svgData);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QSharedPointer<QImageHelper> m_owned;
    QImageHelper *m_helper = nullptr;
    int m_row = 0;
    int m_column = 0;
};
