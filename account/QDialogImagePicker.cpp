/*
 * Lets the user frame a picture and returns the view's content as an image. The zoom index held by
 * the view is the reference for slider and buttons: slotSliderChanged() passes a dragged value to
 * the view, and the view's signalScaleChanged leads to slotScaleChanged(), which brings the
 * controls into line. slotChoose() and slotNotChoose() end the dialog with the same result, so
 * only the image field tells them apart.
 */
#include "QDialogImagePicker.h"

#include "AccountDialogFrame.h"
#include "QImageCoverWidget.h"
#include "QImagePickerWidget.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSliderKx.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

QDialogImagePicker::QDialogImagePicker(const QString &path, QWidget *parent)
    : QDialogEx(parent, 8)
{
    QRoundWidget *panel = buildAccountDialogFrame(this, tr("选取头像"), 400, 520);

    m_view = new QImagePickerWidget(path, panel);

    m_zoomOut = makeToolButton(QStringLiteral(":/Img/res/icon_scale_down.svg"), tr("缩小"));
    m_zoomIn = makeToolButton(QStringLiteral(":/Img/res/icon_scale_add.svg"), tr("放大"));
    m_rotateLeft = makeToolButton(QStringLiteral(":/Img/res/icon_turn_left.svg"), tr("向左旋转"));
    m_rotateRight = makeToolButton(QStringLiteral(":/Img/res/icon_turn_right.svg"), tr("向右旋转"));
    connect(m_zoomOut, &QPushButton::clicked, m_view, &QImagePickerWidget::zoomOut);
    connect(m_zoomIn, &QPushButton::clicked, m_view, &QImagePickerWidget::zoomIn);
    connect(m_rotateLeft, &QPushButton::clicked, m_view, &QImagePickerWidget::rotateLeft);
    connect(m_rotateRight, &QPushButton::clicked, m_view, &QImagePickerWidget::rotateRight);

    m_slider = new QSliderKx(panel);
    m_slider->setFixedSize(234, 22);
    m_slider->setValueLabelVisible(false);
    m_slider->setMinimum(m_view->minZoomIndex());
    // std::max keeps the range valid when the view's highest index lies below its lowest.
    m_slider->setMaximum(std::max(m_view->minZoomIndex(), m_view->maxZoomIndex()));
    // Connected after the range is set, so a value shifted by setting the limits does not zoom the
    // view during construction.
    connect(m_slider, &QSliderKx::valueChanged, this, &QDialogImagePicker::slotSliderChanged);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(20, 0, 0, 0);
    tools->setSpacing(0);
    tools->addWidget(m_zoomOut);
    tools->addSpacing(5);
    tools->addWidget(m_slider);
    tools->addSpacing(5);
    tools->addWidget(m_zoomIn);
    tools->addSpacing(5);
    tools->addWidget(m_rotateLeft);
    tools->addSpacing(5);
    tools->addWidget(m_rotateRight);
    tools->addStretch();

    m_cancel = new QPushButtonKx(tr("取消"), QPushButtonKx::StyleOutlineSoft, panel);
    m_choose = new QPushButtonKx(tr("选取"), QPushButtonKx::StylePrimary, panel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialogImagePicker::slotNotChoose);
    connect(m_choose, &QPushButton::clicked, this, &QDialogImagePicker::slotChoose);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 20, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addSpacing(10);
    buttons->addWidget(m_choose);

    auto *content = new QVBoxLayout(panel);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addSpacing(10);
    content->addWidget(m_view, 0, Qt::AlignHCenter);
    content->addSpacing(20);
    content->addLayout(tools);
    content->addSpacing(10);
    content->addLayout(buttons);
    content->addStretch();

    connect(m_view, &QImagePickerWidget::signalScaleChanged, this, &QDialogImagePicker::slotScaleChanged);
    // Brings the controls to the view's present state, since a signal sent before the connection
    // above would have been missed.
    slotScaleChanged();
}

QPushButtonKx *QDialogImagePicker::makeToolButton(const QString &icon, const QString &tip)
{
    // The button starts as a child of the dialog; adding the tool row to the panel's layout later
    // makes the panel its parent.
    QPushButtonKx *button = QPushButtonKx::createChromeIconButton(QIcon(), this);
    button->setSvgIcon(icon);
    button->setToolTip(tip);
    button->setFixedSize(30, 30);
    return button;
}

void QDialogImagePicker::slotScaleChanged()
{
    const bool loaded = m_view->loadState() == QImagePickerWidget::Loaded;
    if (!loaded) {
        // Without a loaded picture even the cancel button is disabled. The title bar's close
        // button remains, and image stays null.
        for (QWidget *w : std::initializer_list<QWidget *>{m_choose, m_cancel, m_zoomOut, m_zoomIn, m_rotateLeft,
                                                           m_rotateRight, m_slider})
            w->setEnabled(false);
        m_slider->setValue(m_slider->minimum());
        return;
    }
    const int index = m_view->zoomIndex();
    const int lowest = m_view->minZoomIndex();
    const int highest = m_view->maxZoomIndex();
    // At either end of the range the matching button is disabled, so a click cannot step past it.
    m_zoomOut->setEnabled(index != lowest);
    m_zoomIn->setEnabled(index != highest);
    m_slider->setMinimum(lowest);
    m_slider->setMaximum(std::max(lowest, highest));
    m_slider->setValue(m_slider->value());
    // When a button moves the index from 4 to 5, the slider is set to 5 here; its valueChanged
    // calls slotSliderChanged(5), which finds the view at 5 and returns. The two slots therefore
    // do not call each other forever.
    if (m_slider->value() != index)
        m_slider->setValue(index);
}

void QDialogImagePicker::slotSliderChanged(int value)
{
    if (value == m_view->zoomIndex())
        return;
    m_view->setZoomIndex(value);
    m_view->zoom();
}

void QDialogImagePicker::slotChoose()
{
    // render() skips hidden children, so hiding the tip and the mask keeps both out of the
    // picture.
    m_view->hideScaleTip();
    m_view->cover()->hide();
    QImage shot(m_view->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; places no child paints over must come out transparent.
    shot.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is handed on.
        QPainter painter(&shot);
        // DrawChildren alone leaves out the view's window background.
        m_view->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    }
    image = shot;
    result = ResultNo;
    close();
}

void QDialogImagePicker::slotNotChoose()
{
    // A null image is how the caller recognises a cancel.
    image = QImage();
    result = ResultNo;
    close();
}
