/*
 * Drives a card on a host window covering the primary screen and checks that its geometry, saved
 * settings and painting stay in step. The fixture creates the host, and a test then places a card
 * on it through makeCard. Geometry animations run from the event loop, so tests start one and use
 * waitAnimation until the animating flag has cleared and the expected end state holds. Position
 * and size slots, resize hooks and filters are called directly, without real mouse drags. Painting
 * is judged by rendering the card into an image and comparing single pixels.
 */
#include "cards/views/QDialogSkinBase.h"
#include "core/SystemUtils.h"
#include "tests/cards/CardsTestFixture.h"
#include "tests/cards/TestCard.h"
#include "widgets/frameless/QShadowBorder.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

namespace {

class SkinBaseTest : public CardsTest
{
protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        host = std::make_unique<PlainHost>();
        host->setGeometry(QGuiApplication::primaryScreen()->geometry());
        host->show();
    }
    void TearDown() override
    {
        // The card is a child of the host, which would delete it too. Deleting it first takes it
        // out of the host's children; in the other order this pointer would already dangle.
        // Without a card the pointer is null and the delete does nothing.
        delete card;
        host.reset();
        CardsTest::TearDown();
    }

    TestCard *makeCard(const QRect &geometry, const QString &name = QStringLiteral("desktop_docs.ini"))
    {
        // The fixture remembers one card, the last one made, and its helpers work on that one. An
        // earlier card would stay with the host until the host goes.
        card = new TestCard(partitionFile(name), host.get());
        card->setGeometry(geometry);
        card->show();
        // Lets the events from showing the card run, so tests start from a settled layout.
        QApplication::processEvents();
        return card;
    }

    // Waits until the card's geometry animation has ended in `done` (an
    // animation may start from the event loop). The bound is far past the
    // animation's length so a loaded machine's late timer ticks still pass.
    void waitAnimation(const std::function<bool()> &done) const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->isAnimating() && done(); }, 10000))
            << "the animation ends where it should";
    }

    QImage paintedCard() const
    {
        QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so without the fill the parts the card leaves
        // unpainted could show anything.
        image.fill(Qt::transparent);
        card->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return image;
    }

    std::unique_ptr<PlainHost> host;
    TestCard *card = nullptr;
};

QRect workArea()
{
    return workAreaRelativeToScreen();
}

} // namespace

TEST_F(SkinBaseTest, SavesPositionAndSizeOnlyWhileTheGeometryIsItsOwn)
{
    makeCard(QRect(100, 100, 272, 316));
    card->move(150, 120);
    // The argument is an empty point, yet (150, 120) is saved: the slot reads the card's own
    // position.
    card->slotPositionChanged(QPoint());
    EXPECT_EQ(card->deskSettings().pos(), QPoint(150, 120));
    // The size does come from the argument. The card itself still measures 272 x 316 here.
    card->slotSizeChanged(QSize(300, 320));
    EXPECT_EQ(card->deskSettings().size(), QSize(300, 320));

    // Held by clean mode.
    card->setInCleanMode(true);
    card->move(160, 130);
    card->slotPositionChanged(QPoint());
    card->slotSizeChanged(QSize(310, 330));
    EXPECT_EQ(card->deskSettings().pos(), QPoint(150, 120));
    EXPECT_EQ(card->deskSettings().size(), QSize(300, 320));
    card->setInCleanMode(false);

    // Animating, then folded.
    const QRect g = card->geometry();
    // A QRect built from two corners includes both, so left to left + 3 makes a strip 4 pixels
    // wide.
    const QRect strip(QPoint(workArea().left(), g.top()), QPoint(workArea().left() + 3, g.bottom()));
    card->startGeometryAnimation(g, strip);
    ASSERT_TRUE(card->isAnimating());
    // The animation is still running here, and the same two calls follow once the card is folded.
    // The refused 400 x 400 would show up in the settings if either state let it through.
    card->slotPositionChanged(QPoint());
    card->slotSizeChanged(QSize(400, 400));
    waitAnimation([&] { return card->isFolded(); });
    ASSERT_TRUE(card->isFolded());
    card->slotPositionChanged(QPoint());
    card->slotSizeChanged(QSize(400, 400));
    EXPECT_EQ(card->deskSettings().pos(), QPoint(150, 120));
    EXPECT_EQ(card->deskSettings().size(), QSize(300, 320));

    // The file has the saved values.
    QDeskSettingManger reread(card->deskSettings().path());
    EXPECT_EQ(reread.pos(), QPoint(150, 120));
    EXPECT_EQ(reread.size(), QSize(300, 320));
}

TEST_F(SkinBaseTest, FoldsToAStripAndComesBack)
{
    makeCard(QRect(200, 100, 272, 316));
    const QRect g = card->geometry();
    const QRect strip(QPoint(workArea().left(), g.top()), QPoint(workArea().left() + 3, g.bottom()));
    // The rectangle to come back to is set before folding. While the card is a strip,
    // normalGeometry still answers with it.
    card->setRestoreRect(g);
    card->startGeometryAnimation(g, strip);
    // No second animation while one runs.
    card->startGeometryAnimation(g, QRect(0, 0, 300, 300));
    // A running animation makes this return false, and the strip checked below shows that neither
    // extra request changed the target.
    EXPECT_FALSE(card->animateToGeometry(g));
    waitAnimation([&] { return card->isFolded(); });
    EXPECT_TRUE(card->isFolded());
    EXPECT_FALSE(card->isAnimating());
    EXPECT_EQ(card->geometry(), strip);
    // The usual minimum width of 272 would stop Qt from making the card this narrow, so it is
    // lowered to the strip's 4 pixels. Unfolding has to restore 272 x 316, as checked further
    // down.
    EXPECT_EQ(card->minimumWidth(), 4);
    EXPECT_FALSE(card->helper()->strip(0)->isVisible());
    EXPECT_EQ(card->normalGeometry(), g);

    EXPECT_TRUE(card->animateToGeometry(g));
    waitAnimation([&] { return !card->isFolded() && card->geometry() == g; });
    EXPECT_FALSE(card->isFolded());
    EXPECT_EQ(card->geometry(), g);
    EXPECT_EQ(card->minimumSize(), QSize(272, 316));
    EXPECT_TRUE(card->helper()->strip(0)->isVisible());
    EXPECT_TRUE(card->helper()->strip(0)->isResizable());
    // The test calls no slot here, so coming back from the strip has saved the position by itself.
    EXPECT_EQ(card->deskSettings().pos(), g.topLeft());

    // Already there: only the flags; an invalid rectangle: nothing.
    EXPECT_TRUE(card->animateToGeometry(g));
    // A true result does not mean that an animation is running: a card already in place gets the
    // same answer.
    EXPECT_FALSE(card->isAnimating());
    EXPECT_FALSE(card->animateToGeometry(QRect()));
}

TEST_F(SkinBaseTest, ParksAtTheNearestWorkAreaEdge)
{
    const QRect e = workArea();
    struct Case
    {
        QRect g;
        QRect strip;
    };
    // The strips follow from the 272 x 316 size with inclusive edges. A card starting at top + 30
    // ends at top + 30 + 315 = top + 345, and one starting at left + 60 ends at left + 60 + 271 =
    // left + 331. The strip keeps that span along its edge and is 4 pixels deep.
    const Case cases[] = {
        // Left and top distances equal: left.
        {QRect(e.left() + 30, e.top() + 30, 272, 316),
         QRect(QPoint(e.left(), e.top() + 30), QPoint(e.left() + 3, e.top() + 345))},
        // Nearer the top than the left.
        {QRect(e.left() + 60, e.top() + 20, 272, 316),
         QRect(QPoint(e.left() + 60, e.top()), QPoint(e.left() + 331, e.top() + 3))},
        // Nearer the bottom than any other edge.
        {QRect(e.left() + 200, e.bottom() - 316 - 9, 272, 316),
         QRect(QPoint(e.left() + 200, e.bottom() - 3), QPoint(e.left() + 471, e.bottom()))},
        // Nearer the right.
        {QRect(e.right() - 272 - 4, e.top() + 120, 272, 316),
         QRect(QPoint(e.right() - 3, e.top() + 120), QPoint(e.right(), e.top() + 435))},
    };
    makeCard(cases[0].g);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        card->setGeometry(c.g);
        QRect from, to;
        ASSERT_TRUE(card->edgeParkGeometry(from, to));
        EXPECT_EQ(from, c.g);
        EXPECT_EQ(to, c.strip) << c.g.x() << "," << c.g.y();
    }
}

TEST_F(SkinBaseTest, KeepsTheWindowOnTheScreen)
{
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    makeCard(QRect(a.right() - 100, a.top() + 50, 272, 316));
    // Wider than the space left: aligned to the right edge.
    card->setGeometry(QRect(a.right() - 600, a.top() + 50, a.width() + 40, 316));
    // The card is 40 pixels wider than the available area, so its width is cut to that of the
    // area. Aligned to the right edge, it then begins exactly at a.left(), with top and height
    // unchanged.
    card->keepOnScreen();
    EXPECT_EQ(card->geometry(), QRect(a.left(), a.top() + 50, a.width(), 316));
    EXPECT_EQ(card->deskSettings().pos(), card->pos());

    // An invalid rectangle changes nothing but re-saves the position.
    card->deskSettings().setPos(QPoint(1, 1));
    // The stored position was set to (1, 1) just before, a value the card does not have, so the
    // re-save becomes visible.
    card->setCardGeometry(QRect(), true);
    EXPECT_EQ(card->deskSettings().pos(), card->pos());
}

TEST_F(SkinBaseTest, ResizeHookKeepsTheMinimumAndAsksTheHost)
{
    makeCard(QRect(300, 100, 272, 316));
    const QShadowBorder::GeometryHook hook = card->helper()->strip(0)->geometryHook;
    ASSERT_TRUE(hook);
    // The left edge stops at right - minimum width + 1.
    const QRect g = card->geometry();
    QRect proposed = g;
    // This proposes a width of 101, below the minimum of 272. The right edge is not being dragged
    // and must stay, so the hook moves the left edge back to right - 271.
    proposed.setLeft(g.right() - 100);
    EXPECT_EQ(hook(proposed, Qt::LeftEdge).left(), g.right() - 272 + 1);
    EXPECT_EQ(host->lastEdges, int(Qt::LeftEdge));
    // The host's correction goes to the moving edges only.
    host->snap = QPoint(5, 7);
    // The drag adds 20 to the right and bottom edges and the host adds 5 and 7, giving 25 and 27.
    // Left and top are not moving and take no correction.
    const QRect snapped = hook(g.adjusted(0, 0, 20, 20), Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(snapped, g.adjusted(0, 0, 25, 27));
    // The move hook adds the correction to the position.
    EXPECT_EQ(card->helper()->positionFilter(QPoint(310, 110)), QPoint(315, 117));
    EXPECT_EQ(host->lastProposed, QRect(QPoint(310, 110), card->frameSize()));
    // A move is put to the host with no edges set, which tells it apart from a resize.
    EXPECT_EQ(host->lastEdges, 0);
}

TEST_F(SkinBaseTest, TitleDragNeverStartsOnAButton)
{
    makeCard(QRect(300, 100, 272, 316));
    auto *button = new QPushButton(card->centralContent());
    button->setGeometry(200, 12, 24, 24);
    button->show();
    // Both points lie at the same height within the 40-pixel title, so the button under the first
    // one is what makes the answers differ.
    EXPECT_FALSE(card->helper()->pressFilter(QPoint(210, 20)));
    EXPECT_TRUE(card->helper()->pressFilter(QPoint(60, 20)));
    EXPECT_EQ(card->helper()->titleHeight, 40);
    EXPECT_TRUE(card->testAttribute(Qt::WA_DeleteOnClose));
    // A child of its host; without one, a tool window kept below the others.
    EXPECT_FALSE(card->isWindow());
    TestCard alone(partitionFile(QStringLiteral("desktop_file.ini")), nullptr);
    EXPECT_TRUE(alone.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(alone.windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    // This card lives on the stack. With the attribute left on, a close would delete it, and
    // leaving the scope would destroy it again.
    alone.setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(SkinBaseTest, ReleaseAfterAMoveDropsTheMergeBackups)
{
    const QString dir = QSettingManager::desktopCacheDir();
    // The names follow the card's own ini file, desktop_docs.ini, which makeCard uses by default.
    const QStringList backups = {dir + QStringLiteral("desktop_docs.ini.split.bak"),
                                 dir + QStringLiteral("desktop_docs.json.split.bak")};
    for (const QString &b : backups) {
        SCOPED_TRACE(b.toStdString());
        QFile f(b);
        // Opening for writing creates an empty file; its existence is what the test looks at.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    makeCard(QRect(300, 100, 272, 316));
    card->deskSettings().setFilterType(CardFilterDocuments);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // A release without a move keeps them.
    QApplication::sendEvent(card, &release);
    for (const QString &b : backups) {
        SCOPED_TRACE(b.toStdString());
        EXPECT_TRUE(QFile::exists(b));
    }
    card->move(320, 110);
    // The release before this came without a reported move and left the backups alone. After this
    // report, the next release deletes both.
    card->slotPositionChanged(QPoint());
    QMouseEvent again(QEvent::MouseButtonRelease, QPointF(50, 50), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(card, &again);
    for (const QString &b : backups)
        EXPECT_FALSE(QFile::exists(b)) << qPrintable(b);
}

TEST_F(SkinBaseTest, CollapseAndExpandAnimateTheHeight)
{
    makeCard(QRect(300, 100, 272, 316));
    card->deskSettings().setSize(QSize(256, 360));
    card->setCardExpanded(false, false, true);
    // The content is hidden as soon as collapsing starts, before the height has changed to its end
    // value.
    EXPECT_FALSE(card->contentVisible);
    waitAnimation([&] { return card->height() == 56; });
    EXPECT_EQ(card->height(), 56);
    EXPECT_FALSE(card->deskSettings().expanded());
    EXPECT_FALSE(card->helper()->strip(0)->isResizable());
    card->setCardExpanded(true, false, true);
    // The stored height of 360 gives a card of 376, so the saved size leaves out 16 pixels of the
    // card's height.
    waitAnimation([&] { return card->height() == 376; });
    EXPECT_EQ(card->height(), 376);
    EXPECT_TRUE(card->contentVisible);
    EXPECT_TRUE(card->deskSettings().expanded());
    // Runs what the end of the animation may have queued. After one collapse and one expansion the
    // count must be exactly 1.
    QApplication::processEvents();
    EXPECT_EQ(card->layoutsReady, 1);
    // At once.
    card->setCardExpanded(false, false, false);
    // The last argument turned the animation off, so the height must be right with no event loop
    // in between.
    EXPECT_EQ(card->height(), 56);
}

TEST_F(SkinBaseTest, SkinPreviewBadgeAndBlurredPicture)
{
    makeCard(QRect(300, 100, 272, 316));
    // The change is announced through the shared settings manager, not to the card, so this also
    // checks that the card listens to it.
    QSettingManager::instance()->notifyCardSkinChanged(24, true);
    EXPECT_EQ(card->skinId(), 24);
    EXPECT_TRUE(card->isPreviewing());
    EXPECT_EQ(card->lastSkin, 24);
    EXPECT_TRUE(card->lastPreview);
    // The badge: 60 x 24 at the content's top right, blue.
    QImage image = paintedCard();
    // The last 12 is half of the badge's 24 pixels, so the sample lies midway down. Comparing blue
    // with red leaves room for the exact shade.
    const QColor badge = image.pixelColor(card->width() - 9 - 62, 8 + 8 + 12);
    EXPECT_GT(badge.blue(), badge.red());

    QSettingManager::instance()->notifyCardSkinChanged(0, false);
    EXPECT_FALSE(card->isPreviewing());
    ASSERT_FALSE(card->blurredBackground().isNull());
    const QPoint centre(card->width() / 2, card->height() / 2 + 40);
    // The same pixel is painted three times: with the blurred picture, with the host pinned, and
    // with blur turned off. Pinned must look the same as off.
    const int redWithBlur = paintedCard().pixelColor(centre).red();
    host->pinned = true;
    const int redPinned = paintedCard().pixelColor(centre).red();
    // Unpinned again before blur is turned off, so that the last sample depends on the setting
    // alone.
    host->pinned = false;
    QSettingManager::instance()->setBlurBackground(false);
    EXPECT_TRUE(card->blurredBackground().isNull());
    const int redOff = paintedCard().pixelColor(centre).red();
    // The margin of 60 out of 255 keeps a slight difference in shade from passing as the blurred
    // picture.
    EXPECT_GT(redWithBlur, redOff + 60);
    EXPECT_EQ(redPinned, redOff);
}
