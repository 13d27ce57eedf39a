#pragma once

// How an INI settings file is changed without trusting QSettings' own write:
// QSettings (Qt 5.15) replaces its file through QSaveFile, which reports
// success on a full disk and leaves an empty file in place of the good one.
//
// A working copy is a private copy of the file's bytes that a QSettings
// object opens instead of the file itself. QSettings reads the copy, takes
// the changes and serialises them into it as it always does (same format,
// same merging); store() then checks what QSettings wrote against what it
// holds in memory and puts those bytes at the real path through the atomic
// writer (platform/base/atomicfile.h). So the real file is either the complete new
// content or exactly what it was before, whatever the disk does.
//
//     IniWorkingCopy copy(path);
//     QSettings s(copy.copyPath(), QSettings::IniFormat);
//     s.setValue("Group/Key", value);
//     if (!copy.store(s, &error)) ...;   // path untouched, error says why
//
// - Copies live in one folder per process, created with mode 0700 under the
//   temporary folder ("norvo-ini-<pid>-<random>") and removed with its last
//   copy; the folder of a process that ended without removing it (a crash)
//   goes when another process makes its own. Each copy has a name
//   never used before, so QSettings' process-wide cache of parsed files
//   never answers for an older copy.
// - store() serialises writers of the same file across processes with the
//   lock file QSettings itself uses ("<file>.lock"), takes in what other
//   writers stored meanwhile (QSettings merges it with its own changes), and
//   creates the file's missing folders as QSettings does. An existing file
//   that cannot be read or written is never replaced.
// - After a failed store the changes stay in the QSettings object and in the
//   copy; the next store() writes them again.
// - One copy and its QSettings object are used by one thread at a time.

#include <QByteArray>
#include <QString>

class QSettings;

namespace platform {

class IniWorkingCopy
{
public:
    // Copies the file's current bytes (none when it is missing).
    explicit IniWorkingCopy(const QString &path);
    // Removes the copy; what was not stored is dropped.
    ~IniWorkingCopy();
    IniWorkingCopy(const IniWorkingCopy &) = delete;
    IniWorkingCopy &operator=(const IniWorkingCopy &) = delete;

    QString path() const { return m_path; }
    // The file a QSettings object over this copy opens.
    QString copyPath() const { return m_copyPath; }
    // False when the file exists but could not be read at the last look;
    // the copy is then empty and store() refuses.
    bool isSourceReadable() const { return m_sourceReadable; }

    // Takes in what another writer stored in the file since the copy was
    // made or last stored; settings (the QSettings over the copy) sees it at
    // its next sync(), its own changes that were not stored yet kept on top.
    // True when the copy changed.
    bool pull(QSettings &settings);

    // Syncs settings (a QSettings over copyPath(), no group open) into the
    // copy, checks the copy against what settings holds and stores it at
    // path(). False with *error (naming the file and the reason) when the
    // file was left as it was.
    bool store(QSettings &settings, QString *error = nullptr);

private:
    bool readSource(QByteArray *bytes);
    bool replaceCopy(const QByteArray &bytes);
    // Identity, size and time of the copy: whether QSettings wrote it.
    QByteArray copyStamp() const;

    QString m_path;
    QString m_copyPath;
    QByteArray m_stored; // the file's bytes as last read or stored
    bool m_sourceExisted = false;
    bool m_sourceReadable = true;
    bool m_copyFailed = false;
    QByteArray m_copyStamp; // the copy when it last held what QSettings holds
};

// Tests: while on, every read of a settings file that exists fails as an
// unreadable file does (tests run as root, who can read any file).
void setSourceReadFaultForTesting(bool on);

// Whether an INI text reads back as the text it is: valid UTF-8 (a UTF-8
// byte-order mark allowed) without NUL or other control bytes, every line a
// [section], a key=value or a comment (";" or "#"), no quote left open and no
// line continued by a trailing backslash. QSettings reads many damaged files
// without an error (an open quote swallows the rest of the file, a UTF-16
// file gives keys of garbage); such a file must not be rewritten without a
// copy. An empty text is sound.
bool iniTextIsSound(const QByteArray &text);

// The lines of text that are sound on their own (iniTextIsSound), in order:
// what a damaged INI file still says, as a sound text.
QByteArray soundIniLines(const QByteArray &text);

// For a file that is about to be changed: when it exists and its text is not
// sound, copies it to "<path>.broken" and replaces it by its sound lines, so
// that the change is made to a file that reads back as written. False (the
// file left as it is) when no copy could be kept or the file not replaced;
// *error then says why.
bool repairDamagedIniFile(const QString &path, QString *error = nullptr);

} // namespace platform
