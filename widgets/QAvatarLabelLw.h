#pragma once

// A circular user avatar: the user's picture in a white ring, or a disc with
// the first letter of the user's name. The widget is a fixed square of side
// size (at least 16).

#include <QPixmap>
#include <QWidget>

class QAvatarLabelLw : public QWidget
{
    Q_OBJECT

public:
    enum Style {
        StyleMember = 0,  // light accent disc, white ring, accent initial
        StyleGuest = 1,   // grey disc, grey initial or "?"
        StyleProfile = 2, // the picture in a white ring, else as StyleMember with "?"
    };
    Q_ENUM(Style)

    QAvatarLabelLw(int size, Style style, QWidget *parent = nullptr);

    void setName(const QString &name);
    void setPixmap(const QPixmap &picture);
    QString initial() const { return m_initial; }
    Style avatarStyle() const { return m_style; }
    int avatarSize() const { return m_size; }

    // Pixel size of the initial for an avatar of the given side.
    static int initialPixelSize(int size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawInitial(QPainter &painter, const QRectF &circle, const QString &text, int weight,
                     const QColor &color);

    int m_size;
    Style m_style;
    QString m_initial;
    QPixmap m_picture;
};
