#include "QSystemTray.h"

#include "widgets/QIconEngineLw.h"

#include <QCoreApplication>

namespace searchapp {

QSystemTray::QSystemTray(QObject *parent)
    : QSystemTrayIcon(parent)
{
    setIcon(QIcon(new QIconEngineLw(QStringLiteral(":/Img/res/logo.svg"))));
    setToolTip(QCoreApplication::translate("QStaticManager", "诺沃搜索"));
}

} // namespace searchapp
