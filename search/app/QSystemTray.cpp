/*
 * Gives the inherited tray icon its logo and a tool tip with the product title, without version.
 */
#include "QSystemTray.h"

#include "QStaticManager.h"

#include "widgets/QIconEngineLw.h"

namespace searchapp {

QSystemTray::QSystemTray(QObject *parent)
    : NotificationAreaIcon(parent)
{
    setIcon(QIcon(new QIconEngineLw(QStringLiteral(":/Img/res/logo.svg"))));
    setToolTip(QStaticManager::instance()->productTitle(false));
}

} // namespace searchapp
