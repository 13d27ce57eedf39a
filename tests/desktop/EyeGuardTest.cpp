// The eye-protection ramps for the temperatures the settings give, the
// clamped offset of a hand-edited settings file, and what is loaded into a
// recording display backend (the screen itself is never re-coloured).
#include "desktop/EyeGuard.h"

#include "platform/gammaramp_p.h"

#include <QVector>

#include <gtest/gtest.h>

namespace {

// Stands in for the display while the object lives: the constructor installs it and the destructor
// takes it out again, so it has to be created before the first temperature is set.
class RecordingGammaRamps final : public platform::GammaRampBackend
{
public:
    RecordingGammaRamps() { platform::setGammaRampBackend(this); }
    ~RecordingGammaRamps() override { platform::setGammaRampBackend(nullptr); }

    // A refused ramp is not recorded, so the size of the list counts the accepted loads only.
    bool apply(const platform::GammaRamp &ramp, QString *error) override
    {
        if (refuse) {
            *error = QStringLiteral("refused by the test");
            return false;
        }
        loaded.append(ramp);
        return true;
    }

    bool refuse = false;
    QVector<platform::GammaRamp> loaded;
};

struct RampCase
{
    int kelvin;
    int red, green, blue; // entry 255
};

TEST(EyeGuardRamp, EntriesAt255MatchTheTemperatureTable)
{
    // Zero and below give the neutral ramp, whose last entry is 255 * 256 = 65280. The other rows
    // pin the edges of the formula: up to 6600 K red stays at 255 * 255 = 65025, and from 6601 K
    // on it is blue that stays there. Blue is 0 at 2000 K and jumps to 3580 one kelvin later.
    const RampCase cases[] = {
        {0, 65280, 65280, 65280},    {-1, 65280, 65280, 65280},   {6600, 65025, 65185, 64397},
        {6601, 65535, 64165, 65025}, {3600, 65025, 49810, 37296}, {9600, 52161, 56052, 65025},
        {2000, 65025, 34901, 0},     {2001, 65025, 34914, 3580},
    };
    for (const RampCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kelvin);
        const platform::GammaRamp ramp = eyeGuardRamp(c.kelvin);
        ASSERT_TRUE(ramp.isValid());
        ASSERT_EQ(ramp.red.size(), 256);
        EXPECT_EQ(ramp.red.at(255), c.red) << c.kelvin << " K";
        EXPECT_EQ(ramp.green.at(255), c.green) << c.kelvin << " K";
        EXPECT_EQ(ramp.blue.at(255), c.blue) << c.kelvin << " K";
        EXPECT_EQ(ramp.red.at(0), 0);
    }
    const platform::GammaRamp neutral = eyeGuardRamp(0);
    // Neutral means a straight line: entry 1 is 256, entry 128 is 32768.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(neutral.green.at(i), i * 256);
    const platform::GammaRamp none = eyeGuardRamp(2000);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(none.blue.at(i), 0) << "2000 K has no blue at all";
}

TEST(EyeGuardRamp, RampsRiseAndStayInRange)
{
    // The values lie on both sides of the change at 6600 K and also beyond the 3600 to 9600 K that
    // the settings can give. Equal neighbours are allowed, since a channel may be flat at 0, as
    // blue is at 2000 K.
    for (int kelvin : {1000, 2500, 4000, 6500, 6600, 6700, 8000, 9600, 20000}) {
        const platform::GammaRamp ramp = eyeGuardRamp(kelvin);
        for (int i = 1; i < 256; ++i) {
            ASSERT_GE(ramp.red.at(i), ramp.red.at(i - 1)) << kelvin;
            ASSERT_GE(ramp.green.at(i), ramp.green.at(i - 1)) << kelvin;
            ASSERT_GE(ramp.blue.at(i), ramp.blue.at(i - 1)) << kelvin;
        }
    }
}

TEST(EyeGuardTemperature, TheOffsetIsClampedToTheRangeThePageOffers)
{
    struct Case
    {
        int mode, value, kelvin;
    };
    // Mode 0 subtracts the value from 6600 and the other modes tested add it, with the value first
    // held to 0 to 3000: 5000 in mode 0 becomes 3000 and gives 3600. Clamping has to come before
    // the arithmetic, because 6600 - INT_MIN does not fit an int.
    const Case cases[] = {
        {0, 0, 6600},
        {0, 1500, 5100},
        {0, 3000, 3600},
        {1, 3000, 9600},
        {5, 100, 6700},
        // A hand-edited settings file.
        {0, 5000, 3600},
        {0, -40, 6600},
        {1, 99999, 9600},
        {1, -1, 6600},
        {0, INT_MIN, 6600},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eyeGuardTemperature(c.mode, c.value), c.kelvin) << c.mode << " " << c.value;
}

TEST(EyeGuardApply, RestoresOnlyWhatItLoadedAndKeepsTheScreenOnFailure)
{
    // Created before any call, so that no ramp reaches the real screen. Whether a ramp of ours is
    // loaded is remembered outside this object, which is why the steps below depend on their
    // order.
    RecordingGammaRamps displays;
    // Nothing of ours is loaded: restoring leaves another program's ramp alone.
    setEyeGuardTemperature(-1);
    EXPECT_TRUE(displays.loaded.isEmpty());

    // From here a ramp of ours is in place, so the next -1 has something to undo and loads the
    // neutral ramp as a second entry.
    setEyeGuardTemperature(4000);
    ASSERT_EQ(displays.loaded.size(), 1);
    EXPECT_EQ(displays.loaded.last(), eyeGuardRamp(4000));
    setEyeGuardTemperature(-1);
    ASSERT_EQ(displays.loaded.size(), 2);
    EXPECT_EQ(displays.loaded.last(), eyeGuardRamp(0));
    setEyeGuardTemperature(0);
    EXPECT_EQ(displays.loaded.size(), 2) << "the neutral ramp is in place already";

    // A refused ramp changes nothing, and there is nothing to restore then.
    displays.refuse = true;
    // The refused 5000 K must not be remembered as loaded. If it were, the following -1 would load
    // a neutral ramp and the list would grow to 3.
    setEyeGuardTemperature(5000);
    displays.refuse = false;
    setEyeGuardTemperature(-1);
    EXPECT_EQ(displays.loaded.size(), 2);
}

TEST(GammaRampResample, KeepsTheEndsAndInterpolates)
{
    const platform::GammaRamp ramp = eyeGuardRamp(5000);
    const platform::GammaRamp small = platform::resampleGammaRamp(ramp, 16);
    ASSERT_TRUE(small.isValid());
    ASSERT_EQ(small.red.size(), 16);
    EXPECT_EQ(small.green.first(), ramp.green.first());
    EXPECT_EQ(small.green.last(), ramp.green.last());
    // Entry i of n lies at i * 255 / (n - 1) in the source: 5 * 255 / 15 is exactly 85, so nothing
    // is interpolated here.
    EXPECT_EQ(small.green.at(5), ramp.green.at(85)) << "entry 5 of 16 lies on entry 85 of 256";
    const platform::GammaRamp large = platform::resampleGammaRamp(ramp, 1024);
    ASSERT_EQ(large.blue.size(), 1024);
    EXPECT_EQ(large.blue.last(), ramp.blue.last());
    // 513 * 255 / 1023 is about 127.87, so the value has to lie between source entries 127 and
    // 128.
    EXPECT_GE(large.blue.at(513), ramp.blue.at(127));
    EXPECT_LE(large.blue.at(513), ramp.blue.at(128));
    EXPECT_EQ(platform::resampleGammaRamp(ramp, 256), ramp);
    // One entry cannot keep both ends, and an empty ramp has nothing to sample. Both give an
    // invalid ramp.
    EXPECT_FALSE(platform::resampleGammaRamp(ramp, 1).isValid());
    EXPECT_FALSE(platform::resampleGammaRamp(platform::GammaRamp(), 256).isValid());
}

} // namespace
