#pragma once

// A throw-away install folder for one test: NORVO_INSTALL_DIR points at a new
// temporary folder with config/, cache/, data/ and apps/, and the registry
// root and the XDG folders (config, data, cache, autostart, trash) point
// inside it, so that nothing the test does reaches the user's own files.
// The environment is restored when the object goes away.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempInstallDir
{
public:
    TempInstallDir();
    ~TempInstallDir();
    TempInstallDir(const TempInstallDir &) = delete;
    TempInstallDir &operator=(const TempInstallDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The install folder.
    QString path() const;
    // A path inside the install folder ("config/settings.ini").
    QString filePath(const QString &relative) const;
    // A folder outside the install folder that the test may use freely.
    QString scratchPath() const;

    // Writes a file (creating its folder); false on failure.
    bool writeFile(const QString &relative, const QByteArray &content) const;
    QByteArray readFile(const QString &relative) const;

private:
    void setEnv(const char *name, const QByteArray &value);

    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QPair<bool, QByteArray>>> m_saved;
};

} // namespace testsupport
