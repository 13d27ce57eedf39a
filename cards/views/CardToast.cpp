#include "cards/views/CardToast.h"

#include <QEvent>

CardToast::CardToast(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel{background:rgba(20,22,28,210);color:#FFFFFF;border-radius:6px;"
                                 "padding:6px 12px;font-size:12px;}"));
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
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
    const int maxWidth = qMax(40, host->width() - 32);
    // One line when it fits; wrapped to the card's width otherwise.
    ensurePolished();
    setWordWrap(false);
    const QSize oneLine = sizeHint();
    setWordWrap(oneLine.width() > maxWidth);
    const int w = qMin(oneLine.width(), maxWidth);
    const int h = wordWrap() ? heightForWidth(w) : oneLine.height();
    // Over the body, above the bottom bar.
    setGeometry((host->width() - w) / 2, host->height() * 2 / 3 - h / 2, w, h);
}
