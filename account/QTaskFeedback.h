#pragma once

// Sends one feedback message to the API host (POST /user/putUserOpinion) on
// a thread of its own and reports the server's answer once with sigResult,
// on that thread. Fire-and-forget: nothing is shown, retried or stored. The
// task works on its own copies of the texts and reads the screenshot files
// itself; it has no parent and is freed by whoever connects finished() to
// deleteLater().
//
// The body is the styled JSON object {"attachments", "client": 1, "comment",
// "contact", "type"}; "attachments" is null without a readable screenshot,
// else the array of their data URLs.

#include <QString>
#include <QStringList>
#include <QThread>

class QTaskFeedback : public QThread
{
    Q_OBJECT

public:
    QTaskFeedback(const QStringList &screenshots, const QString &comment, const QString &contact, int type);

    // Result codes beside the server's own.
    static constexpr int NetworkError = -101;

    // The JSON text that run() posts.
    QByteArray requestBody() const;
    // The request address with the client's identity appended.
    static QString requestUrl();
    // "data:image/png;base64,..." (png by the name's extension, any case;
    // jpg otherwise); empty when the file cannot be read.
    static QByteArray imageToDataUrl(const QString &path);

Q_SIGNALS:
    void sigResult(int ret, QString sErrorMsg);

protected:
    void run() override;

private:
    QStringList m_screenshots;
    QString m_comment;
    QString m_contact;
    int m_type = 1;
};
