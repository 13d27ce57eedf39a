#pragma once

// The modal "选取头像" dialog: a picture file in the 360 x 360 view of a
// QImagePickerWidget under the circular mask, a tool row (zoom out, a
// slider over the zoom indexes, zoom in, rotate left, rotate right) and the
// buttons "取消" and "选取".
//
// Every way out ends with result 7, so the caller reads image(): after
// "选取" the 360 x 360 view as the user framed it (the dark fill, covered by
// the scaled, panned and rotated picture, without the mask); a null image
// after "取消", the title-bar close, or a file that could not be read (then
// every tool is disabled and only the close is left).

#include "widgets/frameless/QDialogEx.h"

#include <QImage>

class QImagePickerWidget;
class QPushButtonKx;
class QSliderKx;

class QDialogImagePicker : public QDialogEx
{
    Q_OBJECT

public:
    QDialogImagePicker(const QString &path, QWidget *parent);

    QImage image;

    QImagePickerWidget *view() const { return m_view; }
    QSliderKx *slider() const { return m_slider; }
    QPushButtonKx *chooseButton() const { return m_choose; }
    QPushButtonKx *cancelButton() const { return m_cancel; }
    QPushButtonKx *zoomOutButton() const { return m_zoomOut; }
    QPushButtonKx *zoomInButton() const { return m_zoomIn; }
    QPushButtonKx *rotateLeftButton() const { return m_rotateLeft; }
    QPushButtonKx *rotateRightButton() const { return m_rotateRight; }

public slots:
    void slotChoose();
    void slotNotChoose();
    void slotScaleChanged();
    void slotSliderChanged(int value);

private:
    QPushButtonKx *makeToolButton(const QString &icon, const QString &tip);

    QImagePickerWidget *m_view = nullptr;
    QSliderKx *m_slider = nullptr;
    QPushButtonKx *m_choose = nullptr;
    QPushButtonKx *m_cancel = nullptr;
    QPushButtonKx *m_zoomOut = nullptr;
    QPushButtonKx *m_zoomIn = nullptr;
    QPushButtonKx *m_rotateLeft = nullptr;
    QPushButtonKx *m_rotateRight = nullptr;
};
