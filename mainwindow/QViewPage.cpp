/*
 * Builds a page as three nested layers: the rounded background, a scroll area filling it without
 * margins, and a transparent content widget whose top-aligned column starts with the title. Pages
 * append their own widgets to that column.
 */
#include "QViewPage.h"

#include "widgets/QScrollAreaEx.h"

#include <QLabel>
#include <QVBoxLayout>

QViewPage::QViewPage(const QString &title, QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollAreaWidget"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("#ScrollAreaWidget{background:transparent;}"));
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(24, 20, 24, 20);
    m_contentLayout->setSpacing(12);

    m_title = new QLabel(title, content);
    m_title->setStyleSheet(
        QStringLiteral("color:#1A1E2E;font-size:18px;font-weight:600;background:transparent;border:none;"));
    m_contentLayout->setAlignment(Qt::AlignTop);
    m_contentLayout->addWidget(m_title);

    m_scrollArea = new QScrollAreaEx(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    // The viewport is a widget of its own and would otherwise fill its background over the page
    // colour and the rounded corner.
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scrollArea);
}
