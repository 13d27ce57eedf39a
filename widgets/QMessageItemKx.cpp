/*
 * Shows one message as a card whose height follows its wrapped summary. The labels hold the texts
 * themselves, so the getters read them back from there. Title and summary changes go through
 * refreshHeight(), and width changes through resizeEvent(), since a new width can change the
 * number of summary lines. The mouse handlers keep the hover and press flags, from which the card
 * colour and clicked() follow.
 */
#include "QMessageItemKx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMinimumRowHeight = 68;

// Builds a label that the given parent owns. A negative weight keeps the weight of the default
// font.
QLabel *makeLabel(int pixelSize, int weight, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (weight >= 0)
        font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}
} // namespace

QMessageItemKx::QMessageItemKx(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_dot = new QWidget(this);
    m_dot->setFixedSize(8, 8);
    // A radius of 4 on an 8 x 8 widget makes the square a circle.
    m_dot->setStyleSheet(QStringLiteral("background-color:#4A6CF7;border-radius:4px;"));
    m_dot->hide();

    m_titleLabel = makeLabel(13, 63, QStringLiteral("color:#1A1E2E;background:transparent;"), this);
    m_titleLabel->setWordWrap(false);
    m_summaryLabel = makeLabel(12, -1, QStringLiteral("color:#5C6178;background:transparent;"), this);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_timeLabel = makeLabel(11, -1, QStringLiteral("color:#8B90A0;background:transparent;"), this);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_summaryLabel);
    texts->addWidget(m_timeLabel);
    texts->addStretch();

    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 0, 0, 0);
    dotColumn->setSpacing(0);
    dotColumn->addSpacing(4);
    dotColumn->addWidget(m_dot);
    dotColumn->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addLayout(dotColumn);
    // The stretch of 1 gives the texts the width that the dot column leaves over.
    row->addLayout(texts, 1);
    refreshHeight();
}

QString QMessageItemKx::title() const
{
    return m_titleLabel->text();
}
QString QMessageItemKx::summary() const
{
    return m_summaryLabel->text();
}
QString QMessageItemKx::timeText() const
{
    return m_timeLabel->text();
}

// Fixes the height to what the layout needs at the current width, with the minimum row height as
// the floor: a need of 54 gives 68, a need of 90 stays 90.
void QMessageItemKx::refreshHeight()
{
    QLayout *l = layout();
    // Brings the layout up to date with a text just set, before its sizes are read.
    l->activate();
    // A wrapping summary needs the height it takes at the row's width.
    int needed = l->minimumSize().height();
    if (l->hasHeightForWidth() && width() > 0)
        needed = std::max(needed, l->heightForWidth(width()));
    setMinimumHeight(std::max(kMinimumRowHeight, needed));
    setFixedHeight(minimumHeight());
    updateGeometry();
}

void QMessageItemKx::setTitle(const QString &title)
{
    if (title == m_titleLabel->text())
        return;
    m_titleLabel->setText(title);
    refreshHeight();
    emit titleChanged(title);
}

void QMessageItemKx::setSummary(const QString &summary)
{
    if (summary == m_summaryLabel->text())
        return;
    m_summaryLabel->setText(summary);
    refreshHeight();
    emit summaryChanged(summary);
}

// Emits on each call, even for an unchanged text, unlike the other setters.
void QMessageItemKx::setTimeText(const QString &timeText)
{
    m_timeLabel->setText(timeText);
    emit timeTextChanged(timeText);
}

void QMessageItemKx::setUnread(bool unread)
{
    if (unread == m_unread)
        return;
    m_unread = unread;
    m_dot->setVisible(unread);
    update();
    emit unreadChanged(unread);
}

// Asks for at least 240 px of width. The height here leaves out the wrapping at the actual width,
// which refreshHeight() and resizeEvent() handle.
QSize QMessageItemKx::minimumSizeHint() const
{
    const QSize base = QWidget::minimumSizeHint();
    const int layoutHeight = layout() ? layout()->minimumSize().height() : 0;
    return QSize(std::max(240, base.width()), std::max(kMinimumRowHeight, layoutHeight));
}

void QMessageItemKx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The minimum height equals the height fixed last, because setFixedHeight() sets both limits.
    const int before = minimumHeight();
    QLayout *l = layout();
    if (l && l->hasHeightForWidth()) {
        const int needed =
            std::max(kMinimumRowHeight, std::max(l->minimumSize().height(), l->heightForWidth(width())));
        // Fixing the height causes another resize event. The width is then unchanged, so the same
        // height comes out and the comparison ends the loop.
        if (needed != before)
            setFixedHeight(needed);
    }
}

void QMessageItemKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void QMessageItemKx::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared before the test, so a press counts for one release at most. Releasing
    // outside the card, or with another button, emits nothing.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->pos()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void QMessageItemKx::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void QMessageItemKx::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Leaving the row also drops a press that has not been completed.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void QMessageItemKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of half a pixel centres the 1 px border on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, m_hovered ? QColor(250, 251, 252) : QColor(Qt::white));
    painter.setPen(QPen(QColor(232, 234, 239), 1));
    painter.drawPath(path);
    if (m_unread) {
        // Without the clip, the square corners of the accent bar would stick out of the rounded
        // card.
        painter.setClipPath(path);
        painter.fillRect(QRect(0, 0, 3, height()), QColor(74, 108, 247));
    }
}
