/*
 * Runs the deadline on a detached thread that holds its own copies of the arguments, so start()
 * returns at once and nobody joins it.
 */
#include "ShutdownWatchdog.h"

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {
ShutdownWatchdog::Starter g_testStarter = nullptr;
} // namespace

void ShutdownWatchdog::setStarterForTests(Starter starter)
{
    g_testStarter = starter;
}

bool ShutdownWatchdog::start(int delayMs, int exitCode, HoldTest hold)
{
    if (g_testStarter)
        return g_testStarter(delayMs, exitCode, hold);
    try {
        std::thread([delayMs, exitCode, hold] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // Without a test the loop is skipped; with one, it is asked again every 20 ms.
            while (hold && hold())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::_Exit(exitCode);
        }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}
