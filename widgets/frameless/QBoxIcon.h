#pragma once

// The 36 x 36 coloured badge of a message box: a rounded square in the
// kind's light background with the kind's icon drawn 20 x 20 in its centre.
// Kinds are the icon bits of the message-box flags (0x10 error, 0x20
// question, 0x30 warning, 0x40 information, 0x100 success); any other value
// gives a white badge without an image.

#include <QColor>
#include <QWidget>

#include "widgets/QImageHelper.h"

class QBoxIcon : public QWidget
{
    Q_OBJECT

public:
    explicit QBoxIcon(QWidget *parent = nullptr);

    // Takes the icon bits of `flags` (flags & 0x0FFFFFF0).
    void setKind(int flags);
    int kind() const { return m_kind; }
    QColor background() const { return m_background; }
    bool hasImage() const { return m_image.isLoaded(); }
    QString imagePath() const { return m_imagePath; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImageHelper m_image;
    QColor m_background = Qt::white;
    int m_kind = 0;
    QString m_imagePath;
};
