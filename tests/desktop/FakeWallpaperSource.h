#pragma once

// A desktop environment whose wallpaper settings the test sets; installed
// for the lifetime of the object. Safe to change while the wallpaper
// monitor reads it from its thread.

#include "platform/wallpapersource_p.h"

#include <QMutex>

namespace testsupport {

class FakeWallpaperSource final : public platform::WallpaperSourceBackend
{
public:
    FakeWallpaperSource() { platform::setWallpaperSourceBackend(this); }
    ~FakeWallpaperSource() override { platform::setWallpaperSourceBackend(nullptr); }

    void set(const platform::DesktopWallpaper &wallpaper)
    {
        QMutexLocker locker(&m_mutex);
        m_wallpaper = wallpaper;
    }
    platform::DesktopWallpaper desktopWallpaper() override
    {
        QMutexLocker locker(&m_mutex);
        return m_wallpaper;
    }

private:
    QMutex m_mutex;
    platform::DesktopWallpaper m_wallpaper; // none: no environment settings
};

} // namespace testsupport
