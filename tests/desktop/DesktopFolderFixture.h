#pragma once

// A throw-away install folder whose XDG desktop folder (user-dirs.dirs of
// the temporary config folder) is a fresh folder of its own, and a recorder
// of the listings a monitor sends, with their arrival times.

#include "core/QFileData.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

// Creates the file or appends `content` to it.
inline bool touchFile(const QString &path, const QByteArray &content = QByteArray())
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(content) == content.size();
}

class DesktopFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.isValid());
        m_desktop = m_install.scratchPath() + QStringLiteral("/Desktop");
        ASSERT_TRUE(QDir().mkpath(m_desktop));
        const QByteArray dirs = "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n";
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        ASSERT_TRUE(m_install.writeFile(config + QStringLiteral("/user-dirs.dirs"), dirs));
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_desktop);
    }

    QString desktopPath(const QString &name) const { return m_desktop + QLatin1Char('/') + name; }
    static bool touch(const QString &path, const QByteArray &content = QByteArray())
    {
        return touchFile(path, content);
    }

    testsupport::TempInstallDir m_install;
    QString m_desktop;
};

// The file names of the file-system items of a listing, in order.
inline QStringList fileNames(const QList<QFileData> &items)
{
    QStringList names;
    for (const QFileData &d : items)
        if (!d.isSpecial)
            names << d.path.mid(d.path.lastIndexOf(QLatin1Char('/')) + 1);
    return names;
}

class ListingRecorder : public QObject
{
public:
    struct Arrival
    {
        QList<QFileData> listing;
        qint64 atMs; // since the recorder's clock was started
    };

    ListingRecorder() { m_clock.start(); }

    void record(const QList<QFileData> &listing) { arrivals.append({listing, m_clock.elapsed()}); }
    void restartClock() { m_clock.restart(); }
    qint64 now() const { return m_clock.elapsed(); }

    // Waits until `count` arrivals are there, up to ms.
    bool waitFor(int count, int ms)
    {
        return QTest::qWaitFor([&] { return arrivals.size() >= count; }, ms);
    }
    // Waits until nothing has arrived for quietMs (at most maxMs in all).
    void waitQuiet(int quietMs, int maxMs = 5000)
    {
        QElapsedTimer total;
        total.start();
        int seen = arrivals.size();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < quietMs && total.elapsed() < maxMs) {
            QTest::qWait(20);
            if (arrivals.size() != seen) {
                seen = arrivals.size();
                quiet.restart();
            }
        }
    }

    QList<Arrival> arrivals;

private:
    QElapsedTimer m_clock;
};
