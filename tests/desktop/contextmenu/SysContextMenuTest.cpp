#include "desktop/contextmenu/SysContextMenu.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

TEST(SysContextMenu, ApartmentRunsJobsUntilStoppedThenRefuses)
{
    std::atomic<int> ran{0};
    ASSERT_TRUE(SysContextMenu::postToApartment([&] { ++ran; }));
    for (int i = 0; i < 200 && ran.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ran.load(), 1);

    SysContextMenu::stopApartmentThread();
    EXPECT_TRUE(SysContextMenu::isStopping());
    EXPECT_FALSE(SysContextMenu::postToApartment([&] { ++ran; }));
    SysContextMenu::stopApartmentThread(); // a second stop is harmless
    EXPECT_EQ(ran.load(), 1);
}
