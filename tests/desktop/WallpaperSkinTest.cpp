// The automatic skin: the analysis on synthetic pictures (which preset a
// wallpaper favours, the grey case, the seasonal preset, the stickiness of
// the current skin) and the host's side (a run follows a capture, a skin
// changed by hand during a run voids it, announcing).

#include "desktop/QTaskWallpaperSkin.h"

#include "tests/desktop/DesktopHostFixture.h"

#include "cards/skins/QSkinManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

using testsupport::DesktopHostTest;

// Two groups of tests share these helpers. The analysis tests call the static functions of
// QTaskWallpaperSkin on generated images: statistics are collected from a picture, each preset is
// scored against them, and chooseSkin weighs the best score against the current skin. The host
// tests set a root background and the settings before attaching a desktop manager, then follow its
// task pointer, its wanted flag and the stored skin id. Those waits run the event loop, because a
// run is posted and its outcome arrives later.
QImage filled(const QColor &colour, const QSize &size = QSize(320, 180))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A list copy of the table, in table order, in the form chooseSkin takes its candidates.
QList<SkinPreset> allPresets()
{
    return SkinPresetTable::rows().toList();
}

// Scores against the picture alone, with no card areas. EXPECT is used because a fatal ASSERT
// cannot return from a function that yields a value.
double scoreOf(int id, const QImage &image)
{
    QTaskWallpaperSkin::Statistics stats;
    EXPECT_TRUE(QTaskWallpaperSkin::collectStatistics(image, {}, &stats));
    return QTaskWallpaperSkin::scorePreset(QSkinManager::findSkinPreset(id), stats);
}

// The id of the best and the second-best preset for a picture.
QPair<int, int> bestTwo(const QImage &image)
{
    QTaskWallpaperSkin::Statistics stats;
    EXPECT_TRUE(QTaskWallpaperSkin::collectStatistics(image, {}, &stats));
    QList<QPair<double, int>> scores;
    for (const SkinPreset &p : SkinPresetTable::rows())
        scores.append({QTaskWallpaperSkin::scorePreset(p, stats), p.id});
    // The sort is descending and stable, so presets with equal scores keep their table order.
    std::stable_sort(scores.begin(), scores.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    return {scores.at(0).second, scores.at(1).second};
}

constexpr int kMossId = 7;

// Runs the event loop until `done` holds or `ms` have passed.
template<typename Pred>
bool waitUntil(Pred done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

TEST(WallpaperSkinAnalysis, AGreenWallpaperFavoursTheGreenPreset)
{
    const QImage green = filled(QColor(46, 120, 60));
    const QImage blue = filled(QColor(40, 70, 160));
    // With -1 as the current skin no preset has a place to defend, so the best score decides
    // alone.
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(green, {}, allPresets(), -1), kMossId);
    // The margin shows that the score follows the picture and that the preset is not simply rated
    // high everywhere.
    EXPECT_GT(scoreOf(kMossId, green), scoreOf(kMossId, blue) + 10);
    QTaskWallpaperSkin::Statistics stats;
    ASSERT_TRUE(QTaskWallpaperSkin::collectStatistics(green, {}, &stats));
    // Every pixel is green and strongly coloured: the whole weight, picture and card area.
    EXPECT_NEAR(stats.green, 1.0, 1e-9);
    EXPECT_NEAR(stats.cyan + stats.purple + stats.warmTop, 0.0, 1e-12);
    EXPECT_EQ(stats.samples.size(), 240);
}

// With zero chroma the picture has no hue to match. The two calls differ only in their first
// colour: a saturated blue gets the fixed 0.47, while the nearly grey (90, 90, 95) gets the full
// 1.0.
TEST(WallpaperSkinAnalysis, AGreyWallpaperGivesTheNeutralHueScores)
{
    QTaskWallpaperSkin::Statistics stats;
    ASSERT_TRUE(QTaskWallpaperSkin::collectStatistics(filled(QColor(128, 128, 128)), {}, &stats));
    EXPECT_EQ(stats.chroma, 0.0);
    EXPECT_NEAR(QTaskWallpaperSkin::hueScore(stats, QColor(40, 80, 200), QColor(200, 40, 80)), 0.47, 1e-12);
    EXPECT_NEAR(QTaskWallpaperSkin::hueScore(stats, QColor(90, 90, 95), QColor(200, 40, 80)), 1.0, 1e-12);
}

// Card rectangles are fractions of the picture. Here x runs from 0.6 to 0.9, pixels 192 to 288 of
// 320, wholly inside the blue half that begins at 160. Once a card is present, the picture as a
// whole carries 0.55 of the weight and the card area 0.45. Green therefore falls from 0.5 to
// 0.275, and the blue, counted under cyan, reaches 0.275 + 0.45 = 0.725.
TEST(WallpaperSkinAnalysis, CardAreasWeighTogetherAsMuchAsTheRestOfThePicture)
{
    // Left half green, right half blue; one card over the blue half.
    QImage image = filled(QColor(46, 120, 60));
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(40, 70, 160));
    QTaskWallpaperSkin::Statistics whole;
    QTaskWallpaperSkin::Statistics overBlue;
    ASSERT_TRUE(QTaskWallpaperSkin::collectStatistics(image, {}, &whole));
    ASSERT_TRUE(QTaskWallpaperSkin::collectStatistics(image, {QRectF(0.6, 0.1, 0.3, 0.8)}, &overBlue));
    EXPECT_NEAR(whole.green, 0.5, 0.01);
    EXPECT_NEAR(overBlue.green, 0.55 * 0.5, 0.01);
    EXPECT_NEAR(overBlue.cyan, 0.55 * 0.5 + 0.45, 0.01);
}

TEST(WallpaperSkinAnalysis, TheSeasonalPresetIsOfferedOnlyInJanuaryAndFebruary)
{
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        const QList<SkinPreset> candidates = QDialogDesktopManager::wallpaperSkinCandidates(month);
        const bool seasonal =
            std::any_of(candidates.begin(), candidates.end(), [](const SkinPreset &p) { return p.id == 28; });
        EXPECT_EQ(seasonal, month <= 2);
        // The size check shows that preset 28 is the only difference between the two lists: 30
        // candidates with it, 29 without.
        EXPECT_EQ(candidates.size(), month <= 2 ? 30 : 29);
    }
}

// The expectations are worked out from the scores themselves, so changed preset colours do not
// break the test as long as kMossId still leads on green.
TEST(WallpaperSkinAnalysis, TheCurrentSkinStaysUnlessAnotherIsMoreThanFivePointsBetter)
{
    const QImage green = filled(QColor(46, 120, 60));
    const QPair<int, int> top = bestTwo(green);
    ASSERT_EQ(top.first, kMossId);
    const double lead = scoreOf(top.first, green) - scoreOf(top.second, green);
    ASSERT_GT(lead, 0.0);
    const QList<SkinPreset> all = allPresets();
    // This can be checked only if the runner-up happens to lie within five points; with a larger
    // lead it would rightly be replaced.
    if (lead <= 5.0)
        EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(green, {}, all, top.second), top.second);
    // A skin that scores far below the best is replaced.
    int worst = -1;
    double worstScore = 1e9;
    for (const SkinPreset &p : all) {
        if (scoreOf(p.id, green) < worstScore) {
            worstScore = scoreOf(p.id, green);
            worst = p.id;
        }
    }
    // Makes sure the worst preset really trails by more than five points, or the replacement
    // expected next would not follow.
    ASSERT_LT(worstScore + 5, scoreOf(kMossId, green));
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(green, {}, all, worst), kMossId);
    // The winner itself stays.
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(green, {}, all, kMossId), kMossId);
    // A current skin within five points of the best keeps its place.
    QList<SkinPreset> twoClose;
    SkinPreset close = QSkinManager::findSkinPreset(kMossId);
    close.id = 99; // the same look under another id scores the same but for its bonus
    twoClose << QSkinManager::findSkinPreset(kMossId) << close;
    // The copy is scored directly because scoreOf looks presets up by id and would not use this
    // local one. The gap is what the id alone is worth.
    const double gap = scoreOf(kMossId, green) - [&] {
        QTaskWallpaperSkin::Statistics s;
        QTaskWallpaperSkin::collectStatistics(green, {}, &s);
        return QTaskWallpaperSkin::scorePreset(close, s);
    }();
    // At a gap of exactly five the current skin still stays; only a larger one lets kMossId take
    // over.
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(green, {}, twoClose, 99), gap <= 5 ? 99 : kMossId);
}

// The three calls each remove one need: a picture, candidates, and permission to go on. Each must
// give -1, which is no preset's id, even though 0 is passed as the current skin.
TEST(WallpaperSkinAnalysis, NullPictureOrInterruptionChoosesNothing)
{
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(QImage(), {}, allPresets(), 0), -1);
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(filled(Qt::green), {}, {}, 0), -1);
    EXPECT_EQ(QTaskWallpaperSkin::chooseSkin(filled(Qt::green), {}, allPresets(), 0, [] { return true; }), -1);
}

TEST(WallpaperSkinAnalysis, TintBlendsTheStopsAtThePosition)
{
    // Colour and alpha are interpolated separately, not premultiplied. The transparent blue stop
    // therefore still adds blue half way; premultiplied blending would leave none and give about
    // (128, 128, 0).
    static const SkinStop stops[] = {{0.0f, {255, 0, 0, 1.0f}}, {1.0f, {0, 0, 255, 0.0f}}};
    const SkinGradient gradient{GradientVertical, 180.0f, stops, 2};
    EXPECT_EQ(QTaskWallpaperSkin::tint(QColor(0, 255, 0), gradient, 0.0), QColor(255, 0, 0));
    EXPECT_EQ(QTaskWallpaperSkin::tint(QColor(0, 255, 0), gradient, 1.0), QColor(0, 255, 0));
    // Half way: colour (128, 0, 128) at alpha 0.5 over green.
    EXPECT_EQ(QTaskWallpaperSkin::tint(QColor(0, 255, 0), gradient, 0.5), QColor(64, 128, 64));
    // A gradient without stops has nothing to blend, so the base colour comes back unchanged.
    EXPECT_EQ(QTaskWallpaperSkin::tint(QColor(1, 2, 3), SkinGradient(), 0.5), QColor(1, 2, 3));
    EXPECT_NEAR(QTaskWallpaperSkin::relativeLuminance(Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(QTaskWallpaperSkin::relativeLuminance(Qt::black), 0.0, 1e-9);
}

// --- the host's side ---------------------------------------------------------------

class WallpaperSkinHost : public DesktopHostTest
{
protected:
    // The background and the switch must be set before attaching, because the capture made then is
    // what posts the run. The picture has the size of the primary screen.
    QDialogDesktopManager &greenHost()
    {
        m_rootBackground = filled(QColor(46, 120, 60), QGuiApplication::primaryScreen()->geometry().size());
        QSettingManager::instance()->setAutoWallpaperSkin(true);
        return attachedHost();
    }
};

TEST_F(WallpaperSkinHost, ACaptureStartsARunThatStoresTheBestSkinQuietly)
{
    QSettingManager::instance()->setCardSkinId(0);
    QDialogDesktopManager &host = greenHost();
    ASSERT_TRUE(host.captureOk());
    EXPECT_TRUE(waitUntil([&] { return QSettingManager::instance()->cardSkinId() == kMossId; }));
    // The skin can be stored before the task is cleared, so the end of the run is awaited
    // separately.
    EXPECT_TRUE(waitUntil([&] { return host.wallpaperSkinTask() == nullptr; }));
}

TEST_F(WallpaperSkinHost, NothingRunsWhileTheAutomaticSkinIsOff)
{
    QSettingManager::instance()->setCardSkinId(0);
    m_rootBackground = filled(QColor(46, 120, 60), QGuiApplication::primaryScreen()->geometry().size());
    QDialogDesktopManager &host = attachedHost();
    ASSERT_TRUE(host.captureOk());
    // Gives the event loop time to start a posted run; checking at once would pass even if one
    // were waiting.
    QTest::qWait(50);
    EXPECT_EQ(host.wallpaperSkinTask(), nullptr);
    EXPECT_EQ(QSettingManager::instance()->cardSkinId(), 0);
}

TEST_F(WallpaperSkinHost, ASkinChangedByHandDuringARunVoidsIt)
{
    QSettingManager::instance()->setCardSkinId(0);
    QDialogDesktopManager &host = greenHost();
    // The run was posted by the capture; start it and change the skin by hand
    // before its result arrives.
    host.startWallpaperSkin();
    QTaskWallpaperSkin *task = host.wallpaperSkinTask();
    ASSERT_NE(task, nullptr);
    // Skin 3 is neither the starting 0 nor kMossId, so both a stored result and a return to the
    // old skin would show up.
    QSettingManager::instance()->setCardSkinId(3);
    ASSERT_TRUE(task->wait(5000));
    EXPECT_TRUE(waitUntil([&] { return host.wallpaperSkinTask() == nullptr; }));
    // A little more event processing lets a late result arrive before the final check.
    QTest::qWait(20);
    EXPECT_EQ(QSettingManager::instance()->cardSkinId(), 3);
}

TEST_F(WallpaperSkinHost, AWallpaperChangeDuringARunLeadsToExactlyOneMoreRun)
{
    QSettingManager::instance()->setCardSkinId(0);
    QDialogDesktopManager &host = greenHost();
    host.startWallpaperSkin();
    QTaskWallpaperSkin *first = host.wallpaperSkinTask();
    ASSERT_NE(first, nullptr);
    // Requests made during a run do not start a second task beside it. They only leave the wanted
    // flag set, so two requests are remembered as one.
    host.requestWallpaperSkin();
    host.requestWallpaperSkin();
    EXPECT_EQ(host.wallpaperSkinTask(), first);
    EXPECT_TRUE(host.isWallpaperSkinWanted());
    EXPECT_TRUE(
        waitUntil([&] { return host.wallpaperSkinTask() != first && host.wallpaperSkinTask() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return host.wallpaperSkinTask() == nullptr; }));
    // The flag is clear once the follow-up run has ended, so the second request has not left
    // another run pending.
    EXPECT_FALSE(host.isWallpaperSkinWanted());
    EXPECT_EQ(QSettingManager::instance()->cardSkinId(), kMossId);
}

TEST_F(WallpaperSkinHost, TheSkinDialogSuppressesRunsAndSwitchingOnAnnouncesTheResult)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setCardSkinId(0);
    m_rootBackground = filled(QColor(46, 120, 60), QGuiApplication::primaryScreen()->geometry().size());
    QDialogDesktopManager &host = attachedHost();
    // Suppression comes before the switch is turned on, so the request below is held back although
    // the automatic skin is enabled by then.
    host.suppressWallpaperSkin();
    settings->setAutoWallpaperSkin(true);
    host.requestWallpaperSkin();
    QTest::qWait(30);
    EXPECT_EQ(host.wallpaperSkinTask(), nullptr);
    // The dialog closed with the switch turned on.
    host.updateWallpaperSkin(false, false);
    // The skin changes without another request, so the update both ends the suppression and gets a
    // run going.
    EXPECT_TRUE(waitUntil([&] { return settings->cardSkinId() == kMossId; }));
    // Switched off again by a manual choice: nothing more runs.
    settings->setAutoWallpaperSkin(false);
    host.updateWallpaperSkin(true, true);
    EXPECT_FALSE(host.isWallpaperSkinWanted());
}

} // namespace
