/*
 * Puts the frame together inside the dialog's central content and hands back the white panel,
 * which the calling constructor uses as parent for its own widgets.
 */
#include "AccountDialogFrame.h"

#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QDialogEx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QVBoxLayout>

QRoundWidget *buildAccountDialogFrame(QDialogEx *dialog, const QString &title, int contentWidth, int contentHeight)
{
    QFramelessWindowHelper *h = dialog->helper();
    h->setResizable(false);
    h->setFixedContentSize(contentWidth, contentHeight);

    QFramelessWindowHelper::TitleBarOptions options;
    options.boldTitle = true;
    options.title = title;
    options.height = 40;
    options.buttons = QFramelessWindowHelper::ChromeCloseButton;
    options.background = QColor(QStringLiteral("#FAFBFC"));
    QWidget *titleBar = h->createTitleBar(options);
    QObject::connect(h, &QFramelessWindowHelper::sigTitlebarBtnClicked, dialog, [dialog](int id) {
        if (id == QFramelessWindowHelper::ChromeCloseButton) {
            // The result is set before close(), so whatever closing sets off already reads it.
            dialog->result = QDialogEx::ResultNo;
            dialog->close();
        }
    });

    auto *panel = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), dialog);
    panel->setRadius(0, 0, 8, 8);

    auto *layout = new QVBoxLayout(dialog->centralContent());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    // With a stretch of 1 the panel takes the height that the 40-pixel title bar leaves, while the
    // title bar gets no stretch of its own.
    layout->addWidget(panel, 1);
    return panel;
}
