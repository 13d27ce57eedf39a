#pragma once

// Reads the user's profile from /user/info with a token and caches the
// avatar picture in <install>/cache/userhead.png; also the base of the three
// requests that first obtain a token (password login, SMS-code login,
// registration) and then read the profile the same way.
//
// A one-shot thread: created without parent, started once, `finished`
// connected to deleteLater; the creator touches it only before start().
// Exactly one sigResult per run, with
//   0       the profile (data.valid set, data.token the token used)
//   -2      the token is no longer accepted (data.tokenRejected set)
//   -1      "参数错误": the encrypted body came out empty (logins)
//   -101    "网络错误或服务器错误" (no reply, status not 200, not JSON) or
//           "数据异常" (a reply value of the wrong type)
//   other   the server's code and message.
// /user/info is asked up to three times, back to back, until it answers 0.

#include "core/Manager/UserInfoRefreshData.h"

#include <QString>
#include <QThread>

#include <json/json.h>

class QTaskGetUserInfo : public QThread
{
    Q_OBJECT

public:
    explicit QTaskGetUserInfo(const QString &token);

signals:
    void sigResult(int ret, QString sErrorMsg, UserInfoRefreshData data);

protected:
    void run() override;

    // One attempt at /user/info with m_token; fills m_data on code 0.
    int fetchUserInfo(QString &message);
    // Up to `attempts` fetches; the last code, its message in `message`.
    int fetchWithRetries(int attempts, QString &message);

    // Where a login-type reply keeps the new token: data.json or data itself.
    enum class TokenPlace { DataJson, Data };
    // The whole run of a login-type request: POST the encrypted body, take
    // the token, read the profile; emits sigResult.
    void runLogin(const QString &url, const Json::Value &request, TokenPlace place, int attempts);

    QString m_token;
    UserInfoRefreshData m_data;

private:
    void cacheAvatar(const QString &icon);
};
