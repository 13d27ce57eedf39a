// The picture capture on its own, without a host window: what it asks of
// the host around a capture, that a pinned host defers it, and the colour
// fill of the host's size with an armed retry when nothing gives a picture.
#include "desktop/DesktopPictureCapture.h"

#include "tests/desktop/DesktopHostFixture.h"

#include <QSignalSpy>

namespace {

class DesktopPictureCaptureTest : public testsupport::DesktopHostTest
{
protected:
    // What the capture asked of the host.
    struct Calls
    {
        int clearScreen = 0;
        int showHost = 0;
        int hideHost = 0;
    };

    std::unique_ptr<DesktopPictureCapture> makeCapture()
    {
        DesktopPictureCapture::Host host;
        host.attached = [this] { return m_attached; };
        host.pinned = [this] { return m_pinned; };
        host.fillSize = [] { return QSize(64, 48); };
        host.clearScreen = [this] { ++m_calls.clearScreen; };
        host.showHost = [this] { ++m_calls.showHost; };
        host.hideHost = [this] { ++m_calls.hideHost; };
        host.repaint = [] {};
        return std::make_unique<DesktopPictureCapture>(std::move(host));
    }

    bool m_attached = true;
    bool m_pinned = false;
    Calls m_calls;
};

TEST_F(DesktopPictureCaptureTest, TheRootBackgroundIsTakenWithoutClearingTheScreenAndAPinnedHostDefersIt)
{
    m_rootBackground = QImage(32, 32, QImage::Format_RGB32);
    m_rootBackground.fill(QColor(20, 140, 60));
    std::unique_ptr<DesktopPictureCapture> capture = makeCapture();
    QSignalSpy changed(capture.get(), &DesktopPictureCapture::pictureChanged);
    QSignalSpy succeeded(capture.get(), &DesktopPictureCapture::succeeded);

    m_pinned = true;
    capture->capture();
    EXPECT_EQ(capture->generation(), 0u);
    EXPECT_TRUE(capture->isRecapturePending());
    EXPECT_TRUE(capture->picture().isNull());

    m_pinned = false;
    capture->capture();
    EXPECT_EQ(capture->generation(), 1u);
    ASSERT_TRUE(capture->isOk());
    EXPECT_EQ(centreOf(capture->picture()), QColor(20, 140, 60));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(succeeded.count(), 1);
    // The desktop window holds icons and wallpaper together: the root
    // background is read as it is, with the host left on the screen.
    EXPECT_EQ(m_calls.clearScreen, 0);
    EXPECT_EQ(m_calls.showHost, 1);
    EXPECT_FALSE(capture->isRunning());

    m_attached = false;
    capture->capture();
    EXPECT_EQ(capture->generation(), 1u) << "no capture for a host that is not attached";
}

TEST_F(DesktopPictureCaptureTest, WithNothingToShowTheHostsSizeIsFilledAndTheRetryIsArmedUntilStopped)
{
    std::unique_ptr<DesktopPictureCapture> capture = makeCapture();
    QSignalSpy succeeded(capture.get(), &DesktopPictureCapture::succeeded);
    capture->startMonitoring();
    ASSERT_NE(capture->monitor(), nullptr);
    capture->capture();
    EXPECT_FALSE(capture->isOk());
    EXPECT_EQ(succeeded.count(), 0);
    EXPECT_EQ(capture->picture().size(), QSize(64, 48));
    EXPECT_EQ(capture->retryDelay(), 1000);
    EXPECT_EQ(m_calls.showHost, 1) << "the fill is shown";

    const quint64 generation = capture->generation();
    capture->stop();
    EXPECT_EQ(capture->retryDelay(), -1);
    EXPECT_EQ(capture->monitor(), nullptr);
    EXPECT_GT(capture->generation(), generation) << "results on their way are stale";
    capture->waitForMonitors();
}

} // namespace
