/*
 * Shows a to-do as a coloured dot and one line of text: setTodo picks the colour, shortens the
 * content through firstLine and then elides it to a fixed width.
 */
#include "QTodoLine.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

QTodoLine::QTodoLine(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(18);
    m_dot = new QLabel(this);
    m_dot->setFixedSize(6, 6);
    m_dot->setStyleSheet(QStringLiteral("background:#00FF00;border-radius:3px;"));
    m_text = new QLabel(this);
    m_text->setWordWrap(false);
    m_text->setStyleSheet(QStringLiteral("font-size:11px;color:#8B90A0;"));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dot);
    layout->addSpacing(4);
    layout->addWidget(m_text, 1);
}

QString QTodoLine::firstLine(const QString &content)
{
    QString text = content;
    // Carriage returns become line breaks, so "\r\n" yields an extra empty part, which the loop
    // skips. For example "  Buy milk\r\n\r\nCall" gives "Buy milk…".
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString first;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (first.isEmpty()) {
            first = trimmed;
        } else {
            first += QChar(0x2026);
            break;
        }
    }
    return first;
}

void QTodoLine::setTodo(int priority, const QString &content)
{
    // Priority 0 is red and 1 is orange; any other value, negative ones included, is green.
    const char *colour = priority == 0 ? "#FF0000" : priority == 1 ? "#E67E22" : "#22A068";
    m_dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(QLatin1String(colour)));
    // A first line wider than 221 pixels is cut again here, so text() returns the shortened form,
    // not the stored content.
    m_text->setText(QFontMetrics(m_text->font()).elidedText(firstLine(content), Qt::ElideRight, 221));
}

QString QTodoLine::text() const
{
    return m_text->text();
}

QString QTodoLine::dotStyle() const
{
    return m_dot->styleSheet();
}
