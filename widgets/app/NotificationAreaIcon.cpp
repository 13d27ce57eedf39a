#include "NotificationAreaIcon.h"

#include "platform/tray.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace {

// How often an expired balloon that the pointer still rests on is looked at
// again.
constexpr int kBalloonRecheckMs = 500;

// Qt's own balloon of an embedded tray icon: at most one is shown at a time.
QWidget *visibleBalloon()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (w->isVisible() && w->inherits("QBalloonTip"))
            return w;
    }
    return nullptr;
}

} // namespace

NotificationAreaIcon::NotificationAreaIcon(QObject *parent)
    : QSystemTrayIcon(parent)
    // Qt chooses between the two kinds of icon as it is made, the same way.
    , m_statusNotifier(platform::trayHost() == platform::TrayHost::StatusNotifier)
{
    m_balloonGuard.setSingleShot(true);
    connect(&m_balloonGuard, &QTimer::timeout, this, &NotificationAreaIcon::closeExpiredBalloon);
}

bool NotificationAreaIcon::hasNotificationArea() const
{
    return platform::trayHostPresent(m_statusNotifier ? platform::TrayHost::StatusNotifier
                                                      : platform::TrayHost::XEmbed);
}

void NotificationAreaIcon::showBalloon(const QString &title, const QString &text, int msecs)
{
    QString entry = QGuiApplication::desktopFileName();
    if (entry.isEmpty())
        entry = QStringLiteral("norvo");
    // A notification server shows the text as long as the user set it to,
    // which a short time asked by the program would cut.
    if (platform::showDesktopNotification(entry, title, text, -1))
        return;
    if (!isVisible() || !hasNotificationArea())
        return;
    showMessage(title, text, QSystemTrayIcon::Information, msecs);
    // Qt keeps its balloon for good when its time runs out under the
    // pointer; it closes here once the pointer has left.
    m_balloonGuard.start(qMax(0, msecs) + kBalloonRecheckMs);
}

void NotificationAreaIcon::closeExpiredBalloon()
{
    QWidget *balloon = visibleBalloon();
    if (!balloon)
        return;
    if (balloon->underMouse()) {
        m_balloonGuard.start(kBalloonRecheckMs);
        return;
    }
    balloon->close();
}
