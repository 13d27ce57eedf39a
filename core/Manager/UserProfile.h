#pragma once

// The user manager's record of the current user (GUI thread). A reset
// profile is a guest's: every field at its reset value.

#include <QImage>
#include <QString>

struct UserProfile
{
    int gender = -1; // gender code as /user/info sends it; -1 unknown
    QString account; // phone number; written through QUserManager::setAccount only
    QString nickName;
    QString address;       // province and city joined by ","
    QImage avatar;         // decoded avatar picture, null when none
    QString token;         // login token in clear (memory only)
    QString note;          // personal note
    bool loggedIn = false; // a successful user-info result was stored

    void reset() { *this = UserProfile(); }
};
