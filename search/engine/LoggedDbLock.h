#pragma once

// Takes the catalogue mutex and logs how long the wait took, so that the
// debug output shows which side held the catalogue up.

#include <mutex>

namespace seek {

class LoggedDbLock
{
public:
    LoggedDbLock(std::mutex &mutex, const char *label);
    ~LoggedDbLock();

    void unlock();

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace seek
