/*
 * Sizes a label to its text, places it over its parent and hides it by a single-shot timer.
 * showText sets the text before calling place(), which measures it, and the event filter places
 * the label again when the parent is resized while it is visible.
 */
#include "cards/views/CardToast.h"

#include <QEvent>

CardToast::CardToast(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel{background:rgba(20,22,28,210);color:#FFFFFF;border-radius:6px;"
                                 "padding:6px 12px;font-size:12px;}"));
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    // The parent must not be null; place() depends on it too.
    parent->installEventFilter(this);
    hide();
}

void CardToast::showText(const QString &text)
{
    setText(text);
    place();
    show();
    raise();
    m_hideTimer.start(DurationMs);
}

bool CardToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void CardToast::place()
{
    const QWidget *host = parentWidget();
    // A host 300 px wide allows 268; a very narrow one still gets 40.
    const int maxWidth = qMax(40, host->width() - 32);
    setMaximumWidth(maxWidth);
    adjustSize();
    const int w = qMin(width(), maxWidth);
    const int h = heightForWidth(w) > 0 ? heightForWidth(w) : height();
    setGeometry((host->width() - w) / 2, host->height() - h - 24, w, h);
}
