#pragma once

// The desktop window of a desktop environment, played by
// tests/platform/x11/desktopplayer in a process of its own (its path is the
// NORVO_DESKTOP_PLAYER definition of the suites that use it).

#include <xcb/xcb.h>

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

class DesktopPlayer
{
public:
    DesktopPlayer(const char *wmClass, const char *mode)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(NORVO_DESKTOP_PLAYER),
                        {QString::fromLatin1(wmClass), QString::fromLatin1(mode)});
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_out.contains('\n') && m_process.waitForReadyRead(10000))
            m_out += m_process.readAllStandardOutput();
        if (m_out.startsWith("ready "))
            m_window = m_out.mid(6, m_out.indexOf('\n') - 6).toUInt();
    }
    ~DesktopPlayer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    xcb_window_t window() const { return m_window; }
    // It would not start beside the desktop it found.
    bool refused() const { return m_out.startsWith("refused"); }
    // How many times it has put the window into a new frame so far.
    int rounds()
    {
        m_process.waitForReadyRead(1000);
        m_out += m_process.readAllStandardOutput();
        return m_out.count("round ");
    }

private:
    QProcess m_process;
    QByteArray m_out;
    xcb_window_t m_window = 0;
};

} // namespace testsupport
