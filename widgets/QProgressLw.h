#pragma once

// A thin progress bar (value 0..100) with rounded ends and a light sweep
// that runs left to right across the filled part while the bar is visible.
// The sweep starts with the first positive value; setValue(0) shows only the
// background. Colours are the older control set: track #F0F4F8, chunk
// #2785FF.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTimer;

class QProgressLw : public QWidget
{
    Q_OBJECT

public:
    explicit QProgressLw(QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Values are kept in 0..100.
    void setValue(int value);
    bool isAnimated() const { return m_animate; }
    void setAnimated(bool animate);
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColors(const QColor &background, const QColor &chunk);

    bool isSweepRunning() const;
    int sweepOffset() const { return m_offset; }
    QSize sweepSize() const { return m_pixmap.size(); }

public slots:
    void slotUpdateAnimation();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_interval = 30;
    int m_value = 0;
    QTimer *m_timer = nullptr;
    QPixmap m_pixmap;
    int m_offset = 0;
    bool m_animate = true;
    QColor m_background = QColor(0xF0, 0xF4, 0xF8);
    QColor m_chunk = QColor(0x27, 0x85, 0xFF);
    QString m_text;
};
