/*
 * Lays out titled sections in a vertical column and turns the whole window into a picture.
 * section() opens a new host and grid and makes them current, add() and addRowLabel() fill that
 * current grid, and save() shows the page, runs the deferred steps and grabs it. A section must
 * therefore be opened before the first cell is added, and interaction states belong in later()
 * steps, which run while the page is visible.
 */
#include "GalleryPage.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

GalleryPage::GalleryPage(const QString &title, const QString &background)
{
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // object name limits the rule to the page, so child widgets do not inherit the colour.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("page"));
    setStyleSheet(QStringLiteral("#page { background: %1; }").arg(background));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(28, 24, 28, 28);
    m_column->setSpacing(14);
    auto *heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("color: #1A1E2E; font-size: 20px; font-weight: 600;"));
    m_column->addWidget(heading);
}

void GalleryPage::section(const QString &title, const QString &background)
{
    auto *caption = new QLabel(title, this);
    caption->setStyleSheet(QStringLiteral("color: #5C6178; font-size: 12px; font-weight: 600; margin-top: 6px;"));
    m_column->addWidget(caption);

    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("host"));
    m_host->setAttribute(Qt::WA_StyledBackground);
    // Decides whether captions are drawn light or dark. "#4A6CF7" has a lightness of about 160,
    // below 180, and gets whitish text; "#FAFBFC" is at 251 and gets grey. An empty background
    // means white and counts as light.
    m_dark = !background.isEmpty() && QColor(background).lightness() < 180;
    m_host->setStyleSheet(
        QStringLiteral("#host { background: %1; border: 1px solid #E8EAEF; border-radius: 10px; }")
            .arg(background.isEmpty() ? QStringLiteral("#FFFFFF") : background));
    m_grid = new QGridLayout(m_host);
    m_grid->setContentsMargins(18, 16, 18, 14);
    m_grid->setHorizontalSpacing(22);
    m_grid->setVerticalSpacing(6);
    m_column->addWidget(m_host, 0, Qt::AlignLeft);
}

void GalleryPage::add(int row, int column, QWidget *widget, const QString &caption)
{
    auto *cell = new QWidget(m_host);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(5);
    // The cell takes ownership, so widgets passed in are destroyed with the page.
    widget->setParent(cell);
    v->addWidget(widget, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    if (!caption.isEmpty()) {
        auto *text = new QLabel(caption, cell);
        text->setAlignment(Qt::AlignHCenter);
        text->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10px;")
                .arg(m_dark ? QStringLiteral("rgba(255,255,255,170)") : QStringLiteral("#8B90A0")));
        v->addWidget(text, 0, Qt::AlignHCenter);
    }
    // Grid column 0 is reserved for addRowLabel(), hence the shift: column 0 of the caller is grid
    // column 1.
    m_grid->addWidget(cell, row, column + 1, Qt::AlignCenter);
}

void GalleryPage::addRowLabel(int row, const QString &text)
{
    auto *label = new QLabel(text, m_host);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                             .arg(m_dark ? QStringLiteral("rgba(255,255,255,200)") : QStringLiteral("#5C6178")));
    m_grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

bool GalleryPage::save(const QString &path)
{
    // Takes up spare height at the bottom so the sections keep their natural size.
    m_column->addStretch(1);
    adjustSize();
    show();
    auto settle = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The events that come with showing must be through before the steps run, as they could undo a
    // simulated hover or focus.
    settle(100);
    for (const auto &step : m_later)
        step();
    // Let the hover lifts (200 ms) finish.
    settle(400);
    // False means that the picture could not be written.
    return grab().save(path);
}
