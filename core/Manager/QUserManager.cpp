#include "QUserManager.h"

#include "core/InstallDir.h"

#include <QSettings>

QUserManager *QUserManager::instance()
{
    static QUserManager manager;
    return &manager;
}

QString QUserManager::account(bool masked) const
{
    QString value;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_loaded) {
            QSettings s(norvo::installPath(QStringLiteral("config/user.ini")), QSettings::IniFormat);
            m_account = s.value(QStringLiteral("User/Account")).toString();
            m_loaded = true;
        }
        value = m_account;
    }
    if (masked && value.size() == 11)
        value.replace(3, 4, QStringLiteral("****"));
    return value;
}

void QUserManager::setAccount(const QString &account)
{
    QMutexLocker locker(&m_mutex);
    m_account = account;
    m_loaded = true;
}

void QUserManager::reloadAccount()
{
    QMutexLocker locker(&m_mutex);
    m_loaded = false;
    m_account.clear();
}
