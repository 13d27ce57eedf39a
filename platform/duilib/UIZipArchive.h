#pragma once

// A zip archive held in memory (the skin archive compiled into a program):
// its files are read once, when the archive is opened, and looked up by
// name afterwards. Names compare without regard to case and with either
// separator, the way skin files have always named their pictures.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace DuiLib {

class CZipArchive
{
public:
    // Opens the archive in `bytes`. False (and an empty archive) when the
    // bytes are not a readable zip or a member cannot be inflated. Members
    // larger than kMaxMemberSize are refused.
    bool Open(const QByteArray &bytes);
    void Close();

    bool IsOpen() const { return m_open; }
    bool Contains(const QString &name) const;
    // The member's bytes; empty when there is no such member.
    QByteArray Read(const QString &name) const;
    QStringList Names() const { return m_names; }

    static constexpr qint64 kMaxMemberSize = 64 * 1024 * 1024;

private:
    static QString Key(const QString &name);

    bool m_open = false;
    QHash<QString, QByteArray> m_files;
    QStringList m_names;
};

} // namespace DuiLib
