#pragma once

// The avatar picker's view: a fixed 360 x 360 square that shows a picture
// file over a dark fill, scaled by the zoom index (core/Account/AvatarZoom.h),
// panned by dragging while the picture is larger than the view, rotated by
// quarter turns, under a QImageCoverWidget mask. A zoom change that alters
// the shown percentage flashes the percentage for a second and emits
// signalScaleChanged.
//
// The file is read by its content (not its suffix) with the orientation it
// records applied. A file that is no picture leaves the view in load state
// 1 with "加载失败" and the failed icon; a loaded picture is state 2.
//
// A drag that cannot pan the picture drags the window instead.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QWidget>

class QImageCoverWidget;
class QLabel;
class QSvgLabelLw;
class QTimer;

class QImagePickerWidget : public QWidget
{
    Q_OBJECT

public:
    enum LoadState { LoadFailed = 1, Loaded = 2 };

    QImagePickerWidget(const QString &path, QWidget *parent = nullptr);

    void setImage(const QString &path);
    int loadState() const { return m_loadState; }
    const QImage &picture() const { return m_picture; }

    int zoomIndex() const { return m_zoomIndex; }
    void setZoomIndex(int index) { m_zoomIndex = index; }
    double minimumScale() const { return m_minimumScale; }
    double scaleForIndex(int index) const;
    double currentScale() const { return scaleForIndex(m_zoomIndex); }
    int minZoomIndex() const;
    int maxZoomIndex() const;

    QPointF origin() const { return m_origin; }
    QPointF pan() const { return m_pan; }
    // Moves the picture when it is larger than the view; whether it moved.
    bool panBy(const QPointF &delta);

    QLabel *scaleTip() const { return m_scaleTip; }
    QImageCoverWidget *cover() const { return m_cover; }

signals:
    void signalScaleChanged();

public slots:
    void zoomIn();
    void zoomOut();
    void zoom();
    void hideScaleTip();
    void rotateLeft();
    void rotateRight();
    void normalSize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setStatus(int state);
    void recenter();
    void clampPan();
    void fitToView();
    void rotate(int degrees);

    QImage m_picture;
    int m_zoomIndex = 0;
    double m_minimumScale = 0.05;
    int m_lastShownPercent = 1;
    QPointF m_origin;
    QPointF m_pan;
    QPoint m_lastPos;
    QPoint m_lastGlobalPos;
    bool m_windowDrag = false;
    bool m_systemMove = false;
    int m_loadState = Loaded;
    QTimer *m_tipTimer = nullptr;
    QImageCoverWidget *m_cover = nullptr;
    QLabel *m_scaleTip = nullptr;
    QSvgLabelLw *m_failedIcon = nullptr;
    QLabel *m_status = nullptr;
};
