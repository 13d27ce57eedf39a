#pragma once

// What one user-info request delivers to the user manager: the profile as
// /user/info answered it, the avatar decoded from the cached picture, and
// how the request ended. A value type; it crosses from the request's thread
// to the GUI thread by queued signal (registered as "UserInfoRefreshData").

#include <QImage>
#include <QMetaType>
#include <QString>

struct UserInfoRefreshData
{
    QString token; // the token /user/info accepted (code 0)
    QString tel;   // phone number
    QString nickName;
    QString note;               // personal note
    QString address;            // province and city joined by ","
    int gender = 0;             // gender code as the server sends it
    QImage image;               // the decoded avatar
    bool hasImage = false;      // image was decoded from the cached avatar file
    bool valid = false;         // /user/info answered code 0
    bool tokenRejected = false; // /user/info answered code -2
};

Q_DECLARE_METATYPE(UserInfoRefreshData)
