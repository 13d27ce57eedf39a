#pragma once

// A QSettings over an INI file whose saves cannot empty or cut the file.
// QSettings (Qt 5.15) replaces its file through QSaveFile, which reports
// success on a full disk and leaves an empty file behind; this object lets
// QSettings read and write a private working copy instead
// (platform/base/iniworkingcopy.h) and puts each saved state at the real path
// through the atomic writer: the file is either the new content or exactly
// what it was. Format, merging with other writers and the QSettings
// interface stay as they are.
//
// Saves happen where QSettings would save: at sync(), after the event loop
// turns (the deferred save after setValue) and at destruction. A failed
// save keeps the changes held; the next save writes them again. The deferred
// save and the one at destruction log a failure once per run of failures;
// save() returns it to the caller instead.
//
//     IniSettings s(path);
//     s.setValue("Group/Key", value);
//     QString error;
//     if (!s.save(&error)) ...   // the file as it was, the value still held
//
// Use it through its own type: fileName() and sync() hide QSettings' ones,
// which name and write the working copy. One thread at a time.

#include <QSettings>

#include <memory>

namespace platform {
class IniWorkingCopy;
}

class IniSettings : public QSettings
{
    Q_OBJECT

public:
    explicit IniSettings(const QString &path, QObject *parent = nullptr);
    ~IniSettings() override;

    // The settings file itself.
    QString fileName() const;
    // False when the file exists but could not be read; nothing is then
    // written into it.
    bool isSourceReadable() const;

    // Writes the pending changes and stores the file; false (with *error
    // naming the file and the reason) when the file was left as it was.
    bool save(QString *error = nullptr);
    // save(), for code written against QSettings; failures are logged.
    void sync();
    // Takes in what other writers (other objects over the same file too)
    // stored meanwhile; changes not saved yet stay on top.
    void refresh();

protected:
    bool event(QEvent *event) override;

private:
    IniSettings(std::unique_ptr<platform::IniWorkingCopy> copy, QObject *parent);
    void saveAndReport();

    std::unique_ptr<platform::IniWorkingCopy> m_copy;
    bool m_lastSaveFailed = false;
};
