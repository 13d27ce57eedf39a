/*
 * Fills the dialog in its constructor: a logo, the product name, the version line and a row of two
 * links, stacked in the frame that buildTitledFrame returns. The version line comes from the
 * static versionText, which joins the test-build setting with the version held by QStaticManager.
 * Clicking a link passes an address from QStaticManager to platform::shellOpen, and neither
 * handler closes the dialog.
 */
#include "QDialogAbout.h"

#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "platform/shell.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSvgLabelLw.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Shared by both links so that their weight and size cannot drift apart. The button belongs to the
// given parent; the caller still has to put it in a layout.
QPushButtonKx *linkButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButtonKx(text, QPushButtonKx::StyleLink, parent);
    button->setFontWeight(57);
    button->setTextPixelSize(12);
    return button;
}

} // namespace

QDialogAbout::QDialogAbout(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QRoundWidget *body = buildTitledFrame(tr("关于"), 360, 220);

    auto *logo = new QSvgLabelLw(QStringLiteral(":/Img/res/logo.svg"), QSize(48, 48), body);
    auto *name = new QLabel(tr("诺沃宝盒"), body);
    name->setAlignment(Qt::AlignHCenter);
    name->setStyleSheet(
        QStringLiteral("color:#1A1E2E;font-size:15px;font-weight:600;background:transparent;border:none;"));
    m_version = new QLabel(versionText(QSettingManager::instance()->isTestBuild()), body);
    m_version->setAlignment(Qt::AlignHCenter);
    m_version->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:12px;background:transparent;border:none;"));

    m_agreement = linkButton(tr("用户许可协议"), body);
    m_privacy = linkButton(tr("隐私政策"), body);
    auto *bar = new QLabel(QStringLiteral("|"), body);
    bar->setFixedHeight(10);
    bar->setAlignment(Qt::AlignCenter);
    bar->setStyleSheet(
        QStringLiteral("color:#8B90A0;font-size:12px;background:transparent;border:none;padding:0;margin:0;"));
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    // The stretch here and the one after the last link take equal shares of the spare width, which
    // keeps the pair centred whatever the length of the translated texts.
    links->addStretch();
    links->addWidget(m_agreement);
    links->addSpacing(8);
    links->addWidget(bar);
    links->addSpacing(8);
    links->addWidget(m_privacy);
    links->addStretch();

    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(0, 8, 0, 4);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_version, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addLayout(links);

    // A dialog closes on Escape (the frame keeps Escape from other windows).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // The address is read at the moment of the click, not when the dialog is built.
    connect(m_agreement, &QPushButton::clicked, this,
            [] { platform::shellOpen(QStaticManager::instance()->userAgreementUrl()); });
    connect(m_privacy, &QPushButton::clicked, this,
            [] { platform::shellOpen(QStaticManager::instance()->privacyUrl()); });
}

QString QDialogAbout::versionText(bool testBuild)
{
    // Passing both strings to one arg call replaces the two markers in a single pass, so a percent
    // sign inside the version would not be taken for a marker.
    return tr("%1 V%2").arg(testBuild ? tr("测试版") : tr("版本"), QStaticManager::instance()->version());
}
