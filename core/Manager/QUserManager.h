#pragma once

// The account of the user: the stored login name (a phone number) kept in
// <install>/config/user.ini, group "User", key "Account". Safe from any
// thread: readers get a copy taken under the manager's lock while the GUI
// thread may log in or out.

#include <QMutex>
#include <QObject>
#include <QString>

class QUserManager : public QObject
{
    Q_OBJECT

public:
    static QUserManager *instance();

    // The stored account; empty for a guest. Masked, characters 4 to 7 of an
    // 11-character account read "****".
    QString account(bool masked) const;
    // Replaces the account in memory (log-in and log-out).
    void setAccount(const QString &account);
    // Drops the cached value, so that the next read goes to user.ini again.
    void reloadAccount();

private:
    QUserManager() = default;

    mutable QMutex m_mutex;
    mutable bool m_loaded = false;
    mutable QString m_account;
};
