/*
 * Lays out a fixed-size window with a QR code picture above a two-line caption; the constructor
 * does all the work and the dialog adds no state of its own.
 */
#include "QDialogWeChat.h"

#include "AccountDialogFrame.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSvgLabelLw.h"

#include <QLabel>
#include <QVBoxLayout>

QDialogWeChat::QDialogWeChat(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QRoundWidget *body = buildAccountDialogFrame(this, tr("微信公众号"), 300, 340);
    auto *code = new QSvgLabelLw(QStringLiteral(":/Img/res/wechat_qrcode.svg"), QSize(240, 240), body);
    code->setObjectName(QStringLiteral("weChatCode"));
    auto *caption = new QLabel(tr("微信扫描二维码") + QLatin1Char('\n') + tr("关注诺沃宝盒公众号"), body);
    // In plain text the newline between the two parts breaks the line; rich text would treat it as
    // a space.
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setWordWrap(true);
    caption->setStyleSheet(QStringLiteral("color:#5C6178;font-size:13px;background:transparent;"));

    auto *content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(code, 0, Qt::AlignHCenter);
    // Takes the spare height, which holds the caption 20 pixels above the bottom edge.
    content->addStretch();
    content->addWidget(caption, 0, Qt::AlignHCenter);
    content->addSpacing(20);
}
