#pragma once

// The search program's fixed values (its own class in the searchapp
// namespace, apart from the organiser's QStaticManager): the version, the
// product title and the address that crash logs are uploaded to.
//
// The log upload goes to "/api/common/uploadLogFile" on the API host, always
// over HTTPS. The release host is the suite's API host (Server/ApiHost of
// <install>/config/settings.ini, see core/QStaticManager.h); when
// Generals/TestBuild is on, the test host Server/TestApiHost (default
// "test-api.norvo.cn") is used instead. Hosts are read on each call.

#include <QObject>
#include <QString>

namespace searchapp {

class QStaticManager : public QObject
{
    Q_OBJECT

public:
    static QStaticManager *instance();

    QString version() const;      // "2.01.001"
    QString shortVersion() const; // "2.01"
    // tr("诺沃搜索%1") with the short version, or tr("诺沃搜索").
    QString productTitle(bool withVersion) const;
    // Reads Generals/TestBuild on its first call only.
    QString logUploadUrl();

    // The accent colour of the program, as the crash reporter takes it.
    static QString reporterAccentColor() { return QStringLiteral("0xFF4A6CF7"); }

private:
    QStaticManager();
    QString testApiHost() const;
};

} // namespace searchapp
