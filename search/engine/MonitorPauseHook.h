#pragma once

// What a search needs of the change monitors: that they hold off while it
// runs, so they do not compete for the catalogue lock. The index service
// implements it over its volume monitors; both calls come from the search
// thread, always paired, pause first.

namespace seek {

class MonitorPauseHook
{
public:
    virtual ~MonitorPauseHook() = default;
    virtual void pauseMonitors() = 0;
    virtual void resumeMonitors() = 0;
};

} // namespace seek
