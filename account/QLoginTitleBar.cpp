/*
 * Lays out the header once, in the constructor, as a row of logo, two stacked text lines and close
 * button. The labels hold the only copy of the texts: the setters write to them and the getters
 * read back from them.
 */
#include "QLoginTitleBar.h"

#include "widgets/QPushButtonKx.h"
#include "widgets/QSvgLabelLw.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QLoginTitleBar::QLoginTitleBar(QWidget *dialog)
    : QRoundWidget(dialog)
{
    setFixedHeight(78);
    setRadius(8, 8, 0, 0);
    clampRadii();
    setBackgroundGradient({{0.0, QColor(QStringLiteral("#3d56d9"))},
                           {0.42, QColor(QStringLiteral("#4a6cf7"))},
                           {1.0, QColor(QStringLiteral("#6b8cff"))}},
                          1);

    auto *logo = new QSvgLabelLw(QStringLiteral(":/Img/res/logo.svg"), QSize(38, 38), this);
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:16px;font-weight:bold"));
    m_subtitle = new QLabel(this);
    m_subtitle->setStyleSheet(QStringLiteral("color:#D1FFFFFF;font-size:11px;font-weight:400"));

    QPushButtonKx *close = QPushButtonKx::createAuthCloseButton(this);
    // The dialog is also the context object of the connection, so the lambda is disconnected when
    // the dialog is destroyed and cannot use a dead pointer.
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(0, 0, 0, 0);
    // This stretch and its twin below the subtitle centre the two lines in the header's height.
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addSpacing(4);
    texts->addWidget(m_subtitle);
    texts->addStretch();

    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(16);
    row->addWidget(logo);
    row->addSpacing(8);
    row->addLayout(texts);
    // Takes up the spare width, which keeps the close button at the right edge.
    row->addStretch();
    row->addWidget(close);
    row->addSpacing(16);
    update();
}

void QLoginTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void QLoginTitleBar::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

QString QLoginTitleBar::title() const
{
    return m_title->text();
}

QString QLoginTitleBar::subtitle() const
{
    return m_subtitle->text();
}
