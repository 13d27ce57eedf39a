#pragma once

// The older image button: a QPushButton whose whole look is painted by the
// QStyleImageButton it creates and owns (type presets 1-4, per-state
// background and border colours, a 4 x 2 background image, a multi-row state
// icon, per-state text colours and a new-message badge).

#include <QPushButton>

class QStyleImageButton;

class QPushButtonLw : public QPushButton
{
    Q_OBJECT

public:
    QPushButtonLw(int type = 0, const QString &text = QString(), const QSize &fixedSize = QSize(-1, -1),
                  QWidget *parent = nullptr);
    ~QPushButtonLw() override;

    void setImage(const QString &path, const QSize &frameSize, int rows, int fixedRow = -1, int spacing = 5);
    void setImageData(const QByteArray &svg, const QSize &frameSize, int rows, int spacing = 5);
    void setBackgroundImage(const QString &path, int column);
    void setBackgroundColors(const QColor &normal, const QColor &hover, const QColor &pressed,
                             const QColor &disabled, const QColor &focusOrChecked);
    void setBorderColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled,
                         const QColor &focusOrChecked);
    void setTextColor(const QColor &color);

    // The painting style; owners tune radius, insets, badge and spacing on it
    // directly and then call update().
    QStyleImageButton *imageStyle() const { return m_style; }

protected:
    // The constructor of subclasses that build their own look.
    explicit QPushButtonLw(QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void repolish();

private:
    void ensureStyle();

    QStyleImageButton *m_style = nullptr;
};
