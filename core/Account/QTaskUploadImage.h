#pragma once

// Uploads a picture file: POST /api/common/img/upload as multipart/form-data
// with one file part "file", headers "Accept:application/json" and
// "Content-Type:multipart/form-data"; the reply's data.value is the picture's
// address. upload() emits sigUploadImageResult with 0, the server's code,
// -101 (no usable reply) or -102 "数据错误" (0 without an address). Run on its
// own it uploads and drops the address; the profile save derives from it.

#include <QString>
#include <QThread>

class QTaskUploadImage : public QThread
{
    Q_OBJECT

public:
    explicit QTaskUploadImage(const QString &avatarFile);

signals:
    void sigUploadImageResult(int ret, QString sErrorMsg);

protected:
    void run() override;
    // The code; on 0 `url` holds the uploaded picture's address.
    int upload(QString &url);

    QString m_avatarFile;
};
