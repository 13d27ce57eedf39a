#include "NotificationAreaIcon.h"

#include "platform/tray.h"

#include <QGuiApplication>

NotificationAreaIcon::NotificationAreaIcon(QObject *parent)
    : QSystemTrayIcon(parent)
    // Qt chooses between the two kinds of icon as it is made, the same way.
    , m_statusNotifier(platform::trayHost() == platform::TrayHost::StatusNotifier)
{}

bool NotificationAreaIcon::hasNotificationArea() const
{
    return platform::trayHostPresent(m_statusNotifier ? platform::TrayHost::StatusNotifier
                                                      : platform::TrayHost::XEmbed);
}

void NotificationAreaIcon::showBalloon(const QString &title, const QString &text, int msecs)
{
    if (isVisible() && hasNotificationArea()) {
        showMessage(title, text, QSystemTrayIcon::Information, msecs);
        return;
    }
    QString entry = QGuiApplication::desktopFileName();
    if (entry.isEmpty())
        entry = QStringLiteral("norvo");
    platform::showDesktopNotification(entry, title, text, msecs);
}
