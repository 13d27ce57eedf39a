/*
 * Forwards images and colours to a private QStyleImageButton that does the painting. The
 * constructors create the style and install it on the button; the image and background setters
 * change it and then go through repolish(), so a visible button shows the result at once. The
 * button also filters its own events to repaint when hover or focus changes.
 */
#include "QPushButtonLw.h"

#include "widgets/QStyleImageButton.h"

#include <QEvent>

QPushButtonLw::QPushButtonLw(int type, const QString &text, const QSize &fixedSize, QWidget *parent)
    : QPushButton(parent)
{
    if (!text.isEmpty())
        setText(text);
    // The default size of (-1, -1) fails this test and leaves the button free to be laid out; both
    // sides must be given to fix it.
    if (fixedSize.width() >= 0 && fixedSize.height() >= 0)
        setFixedSize(fixedSize);
    m_style = new QStyleImageButton;
    m_style->setButtonType(type);
    setStyle(m_style);
    installEventFilter(this);
}

QPushButtonLw::QPushButtonLw(QWidget *parent)
    : QPushButton(parent)
{
    m_style = new QStyleImageButton;
    setStyle(m_style);
    installEventFilter(this);
}

QPushButtonLw::~QPushButtonLw()
{
    // A widget does not own the style it was given.
    setStyle(nullptr);
    // Must follow the reset above, or the base destructor would run with the widget still pointing
    // at a deleted style.
    delete m_style;
}

void QPushButtonLw::ensureStyle()
{
    if (m_style)
        return;
    m_style = new QStyleImageButton;
    setStyle(m_style);
}

// Has the style set the button up again after its content changed. A button that was never shown
// can skip this, since Qt polishes a widget before its first show.
void QPushButtonLw::repolish()
{
    if (!isVisible())
        return;
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void QPushButtonLw::setImage(const QString &path, const QSize &frameSize, int rows, int fixedRow, int spacing)
{
    ensureStyle();
    m_style->setStateImage(path, frameSize, rows, fixedRow, spacing);
    repolish();
}

void QPushButtonLw::setImageData(const QByteArray &svg, const QSize &frameSize, int rows, int spacing)
{
    ensureStyle();
    m_style->setStateImageData(svg, frameSize, rows, spacing);
    repolish();
}

void QPushButtonLw::setBackgroundImage(const QString &path, int column)
{
    if (!m_style) {
        m_style = new QStyleImageButton(path, column);
        setStyle(m_style);
    } else {
        m_style->setBackgroundImage(path, column);
    }
    repolish();
}

void QPushButtonLw::setBackgroundColors(const QColor &normal, const QColor &hover, const QColor &pressed,
                                        const QColor &disabled, const QColor &focusOrChecked)
{
    ensureStyle();
    // Drops the background image and goes back to type 0 before the five colours are written.
    m_style->clearBackgroundImage();
    m_style->setButtonType(0);
    // The position is the state index passed to the style: 0 normal, 1 hover, 2 pressed, 3
    // disabled, 4 focused or checked.
    const QColor colors[5] = {normal, hover, pressed, disabled, focusOrChecked};
    for (int s = 0; s < 5; ++s)
        m_style->setBackgroundColor(s, colors[s]);
    repolish();
}

void QPushButtonLw::setBorderColors(const QColor &normal, const QColor &hover, const QColor &pressed,
                                    const QColor &disabled, const QColor &focusOrChecked)
{
    ensureStyle();
    const QColor colors[5] = {normal, hover, pressed, disabled, focusOrChecked};
    for (int s = 0; s < 5; ++s)
        m_style->setBorderColor(s, colors[s]);
}

void QPushButtonLw::setTextColor(const QColor &color)
{
    ensureStyle();
    for (int s = 0; s < 5; ++s)
        m_style->setTextColor(s, color);
}

bool QPushButtonLw::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Enter:
        case QEvent::Leave: update(); break;
        default: break;
        }
    }
    // The base result is returned even for the handled types, so the button still processes its
    // own focus and hover events.
    return QPushButton::eventFilter(watched, event);
}
