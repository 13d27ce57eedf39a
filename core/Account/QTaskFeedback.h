#pragma once

// Sends one feedback message: POST /user/putUserOpinion (the version, the
// device id as "pcguid" and the system version as "pcos" in the query) with
// the single header line "referer:<that URL>" and the indented JSON body
//   {"attachments": null or ["data:image/png;base64,…", …],
//    "client": 1, "comment": text, "contact": text, "type": 1}
// (members in that order). Screenshots that cannot be read are left out;
// with none left "attachments" is null. 30-second limits, replies of at
// most 4 MiB.
//
// A one-shot thread like the account requests: created without parent,
// started once, `finished` connected to deleteLater; the creator touches it
// only before start(). Exactly one sigResult per run: the reply's "code"
// and "message" (0 is success), or -101 with "网络错误或服务器错误" (no
// reply, status not 200, not JSON) or "数据异常" (anything else that failed).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

class QTaskFeedback : public QThread
{
    Q_OBJECT

public:
    QTaskFeedback(const QStringList &screenshots, const QString &comment, const QString &contact, int type);

    // "data:image/png;base64,…" for a path ending in ".png" (any case),
    // "data:image/jpg;base64,…" for any other; empty when the file cannot be
    // read.
    static QByteArray imageToDataUrl(const QString &path);
    // The request body and address as run() sends them.
    QByteArray requestBody() const;
    static QString requestUrl();

signals:
    void sigResult(int ret, QString sErrorMsg);

protected:
    void run() override;

private:
    QStringList m_screenshots;
    QString m_comment;
    QString m_contact;
    int m_type;
};
