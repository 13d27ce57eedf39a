#pragma once

// The program's fixed values: the version, the product title and font, the
// server's public key, the province and city table, and the address of every
// server endpoint and web page.
//
// The hosts and the server key are settings of the build with defaults; a
// deployment (or a test) may point them elsewhere in the group "Server" of
// <install>/config/settings.ini:
//   ApiHost       host[:port] of the API server, reached over https
//   WebHost       host[:port] of the website
//   PublicKeyFile PEM file of the API server's RSA public key
//   CaBundle      CA certificate file that verifies the hosts (empty: the system's)
//   HolidayBaseUrl https address that "<year>.json" of the public-holiday dataset follows
//   FeedbackMail  the e-mail address that the feedback dialog offers
// They are read once, on first use; reloadServerSettings() reads them again.
// Every accessor is safe from any thread once the instance exists.

#include <QByteArray>
#include <QFont>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

class QStaticManager : public QObject
{
    Q_OBJECT

public:
    static QStaticManager *instance();

    QString version() const;      // "3.07.009", sent as pc_vs
    QString shortVersion() const; // "3.07"
    QString productTitle(bool withVersion) const;
    QFont appFont(int pixelSize) const;
    QByteArray serverPublicKey() const;
    QMap<QString, QStringList> regionMap() const;
    QString productWord() const;    // "Norvo": autostart task and Run value
    QString dataFolderName() const; // "NorvoData"

    QString apiHost() const;
    QString webHost() const;
    QString caBundle() const;
    QString holidayBaseUrl() const;
    QString feedbackMail() const;
    void reloadServerSettings();

    // API endpoints. The version is in the query already; placeholders in the
    // path are left for the caller (QString::arg, in order), who fills them
    // with percent-encoded values. smsCodeUrl encodes its values itself.
    QString updateUrl() const;
    QString postLogUrl() const;
    QString userInfoUrl() const;
    QString smsCodeUrl(int codeType, const QString &imageCode, const QString &phone) const;
    QString imageCodeUrl() const;
    QString loginUrl() const;
    QString smsLoginUrl() const;
    QString registerUrl() const;
    QString resetPasswordUrl() const;
    QString logoutUrl() const;
    QString imageUploadUrl() const;
    QString userUpdateUrl() const;
    QString feedbackUrl() const;
    QString noticeListUrl() const;
    QString logUploadUrl() const;
    QString getTodoUrl() const;
    QString putTodoUrl() const;
    QString dotNetInfoUrl() const;

    // Web pages.
    QString websiteUrl() const;
    QString userAgreementUrl() const;
    QString privacyUrl() const;
    QString helpUrl() const;

private:
    QStaticManager();
    QString api(const QString &pathAndQuery) const;
    QString web(const QString &path) const;

    mutable QReadWriteLock m_lock;
    QString m_apiHost;
    QString m_webHost;
    QString m_caBundle;
    QString m_holidayBaseUrl;
    QString m_feedbackMail;
    QByteArray m_publicKey;
};
