/*
 * Checks where two cards end up, and what they save, after title drags, edge resizes, auto fold
 * and clean mode on a real X server. The host window passes each proposed geometry to a
 * CardSnapper and each left double click to a CardCleanMode, and both work on the host's one list
 * of cards. The fixture creates the host before the cards, which are its children, and takes them
 * apart in the reverse order. Tests mostly send mouse events straight to the widgets, override the
 * Alt and button state where needed, then compare live geometry with the saved desk settings.
 */
#include "cards/views/QCardHost.h"
#include "core/QSettingManager.h"
#include "desktop/CardCleanMode.h"
#include "desktop/CardSnapGuide.h"
#include "desktop/CardSnapper.h"
#include "platform/keystate_p.h"
#include "platform/mousestate_p.h"
#include "tests/cards/CardsTestFixture.h"
#include "tests/cards/TestCard.h"
#include "widgets/frameless/QShadowBorder.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include <memory>

namespace {

// A plain window covering the screen that hosts the cards as the desktop
// host does: it snaps them with a CardSnapper and parks them in clean mode
// on a double click.
class X11Host : public QWidget, public QCardHost
{
public:
    // `cards` is declared after `clean` and so does not exist yet while this runs; the callbacks
    // may only be called once the host is built.
    X11Host()
        : clean(CardCleanMode::Host{[this]() { return cards; }, []() { return true; }, []() { return false; }, {}})
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        // Takes its size from the geometry set above, so the order matters.
        picture = QPixmap(size());
        picture.fill(QColor(60, 90, 140));
        QCardHost::setInstance(this);
    }

    QPoint snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges) override
    {
        const SnapResult r = snapper.snapCardGeometry(card, proposed, edges, cards, isVisible(), clean.isOn());
        // The result is an offset from the proposed place, not a position: proposed x 566 that
        // snaps to 562 gives dx -4, and (0, 0) means no snap.
        return QPoint(r.dx, r.dy);
    }
    void hideSnapGuides(QDialogSkinBase *card) override { snapper.hideSnapGuides(card); }
    bool isCleanMode() const override { return clean.isOn(); }
    bool isPinnedTop() const override { return false; }
    QPixmap desktopPicture() override { return picture; }

    CardSnapper snapper;
    CardCleanMode clean;
    QList<QDialogSkinBase *> cards;
    QPixmap picture;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseDoubleClickEvent(event);
        clean.handleDesktopDoubleClick();
        event->accept();
    }
};

class CardsOnHostX11 : public CardsTest
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        CardsTest::SetUp();
        host = std::make_unique<X11Host>();
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // 272 x 316 is the 256 x 300 content plus an 8 px border on each side.
        a = addCard(QStringLiteral("desktop_app.ini"), QRect(300, 200, 272, 316));
        b = addCard(QStringLiteral("desktop_docs.ini"), QRect(900, 260, 272, 316));
    }
    void TearDown() override
    {
        // The overrides are global and would carry over into the next test; -1 ends them.
        platform::setAltKeyDownOverride(-1);
        platform::setPrimaryMouseButtonOverride(-1);
        if (host) {
            // The list is emptied first so that the host cannot reach a deleted card. Deleting a
            // child also takes it off its parent, so the host does not delete it again.
            host->cards.clear();
            delete a;
            delete b;
            host.reset();
        }
        CardsTest::TearDown();
    }

    TestCard *addCard(const QString &name, const QRect &geometry)
    {
        auto *card = new TestCard(partitionFile(name), host.get());
        card->setGeometry(geometry);
        card->show();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(card));
        host->cards << card;
        return card;
    }

    // A title drag of `card` by `delta`, step by step; `during` runs before
    // the release.
    void dragTitle(TestCard *card, const QPoint &delta, const std::function<void()> &during = {})
    {
        const QPoint local(60, 20);
        // Fixed once in global coordinates, since the card moves under the pointer during the
        // drag.
        const QPoint start = card->mapToGlobal(local);
        send(card, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // Multiplying before dividing makes the last step exact: a delta of (-334, 40) passes
        // (-167, 20) at i = 2 and ends at (-334, 40), where the release follows.
        for (int i = 1; i <= 4; ++i)
            send(card, QEvent::MouseMove, start + delta * i / 4, Qt::NoButton, Qt::LeftButton);
        if (during)
            during();
        send(card, QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }

    static void send(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        // The local position is worked out anew for each event, as the target may have moved since
        // the last one.
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    static bool waitFor(const std::function<bool()> &done, int ms = 10000) { return QTest::qWaitFor(done, ms); }

    std::unique_ptr<X11Host> host;
    TestCard *a = nullptr;
    TestCard *b = nullptr;
};

} // namespace

TEST_F(CardsOnHostX11, CardsAreChildrenOfTheHostWindow)
{
    for (TestCard *card : {a, b}) {
        EXPECT_FALSE(card->isWindow());
        EXPECT_EQ(card->window(), host.get());
        // Host coordinates: the host covers the primary screen.
        EXPECT_EQ(card->mapToGlobal(QPoint()), host->mapToGlobal(card->pos()));
        EXPECT_TRUE(card->isVisible());
    }
    EXPECT_EQ(a->geometry(), QRect(300, 200, 272, 316));
}

TEST_F(CardsOnHostX11, DragSnapsBesideAnotherCardWithAGuideLine)
{
    // A's inner right edge is 300 + 8 + 255 = 563; B is dropped 4 px short of
    // the place after A (inner left 570, window 562).
    const QPoint target(566, 300);
    bool guideShown = false;
    QRect guide;
    dragTitle(b, target - b->pos(), [&]() {
        // Read before the release, which hides the guides; guide(0) may still be null if no line
        // was needed.
        guideShown = host->snapper.guide(0) && host->snapper.guide(0)->isVisible();
        if (guideShown)
            guide = host->snapper.guide(0)->geometry();
    });
    EXPECT_EQ(b->pos(), QPoint(562, 300));
    EXPECT_EQ(b->pos().x() + 8 - (a->pos().x() + 8 + 256), 6); // 6 free pixels between the inner edges
    EXPECT_TRUE(guideShown);
    // The line stands at x 564, just right of A's inner edge, and spans both cards: from A's inner
    // top (200 + 8) to B's inner bottom (607).
    EXPECT_EQ(guide, QRect(QPoint(564, 208), QPoint(564, 300 + 8 + 299)));
    // The drag ended: guides gone, the end position saved.
    EXPECT_FALSE(host->snapper.guide(0)->isVisible());
    EXPECT_EQ(host->snapper.snapCard(), nullptr);
    EXPECT_EQ(b->deskSettings().pos(), QPoint(562, 300));
}

TEST_F(CardsOnHostX11, AltSuspendsSnapping)
{
    platform::setAltKeyDownOverride(1);
    bool guideShown = false;
    dragTitle(b, QPoint(566, 300) - b->pos(),
              [&]() { guideShown = host->snapper.guide(0) && host->snapper.guide(0)->isVisible(); });
    EXPECT_EQ(b->pos(), QPoint(566, 300));
    EXPECT_FALSE(guideShown);
    EXPECT_FALSE(host->snapper.state().snaps());
    EXPECT_EQ(b->deskSettings().pos(), QPoint(566, 300));
}

TEST_F(CardsOnHostX11, ResizeSnapsAndSavesTheContentSize)
{
    // B below A, its right edge dragged to 5 px short of A's right edge.
    b->setGeometry(QRect(300, 600, 272, 316));
    QShadowBorder *right = b->helper()->strip(1);
    ASSERT_TRUE(right->isResizable());
    const QPoint start = right->mapToGlobal(QPoint(4, 100));
    // Sent events leave the real button state untouched, so it is overridden to match: down before
    // the press, up before the release.
    platform::setPrimaryMouseButtonOverride(1);
    send(right, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(right, QEvent::MouseMove, start + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    send(right, QEvent::MouseMove, start + QPoint(35, 0), Qt::NoButton, Qt::LeftButton);
    // 35 px wider would end 5 px short of... A's right edge is 571 = 300 + 272 - 1:
    // the widened card (right 606) is too far; back to 3 px past it.
    send(right, QEvent::MouseMove, start + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
    // The proposed right edge is 571 + 3 = 574, and snapping pulls it back to A's 571.
    EXPECT_EQ(b->geometry().right(), a->geometry().right());
    platform::setPrimaryMouseButtonOverride(0);
    send(right, QEvent::MouseButtonRelease, start + QPoint(3, 0), Qt::LeftButton, Qt::NoButton);
    // The size is saved some time after the release, hence the wait. It is the content size,
    // without the borders: 272 - 16 = 256.
    ASSERT_TRUE(waitFor([&]() { return b->deskSettings().size() == QSize(256, 300); }));
    EXPECT_EQ(b->width(), 272);

    // Wider by 40 px: no target in reach, saved as it is.
    const QPoint again = right->mapToGlobal(QPoint(4, 100));
    platform::setPrimaryMouseButtonOverride(1);
    send(right, QEvent::MouseButtonPress, again, Qt::LeftButton, Qt::LeftButton);
    send(right, QEvent::MouseMove, again + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    platform::setPrimaryMouseButtonOverride(0);
    send(right, QEvent::MouseButtonRelease, again + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&]() { return b->deskSettings().size() == QSize(296, 300); }));
}

TEST_F(CardsOnHostX11, AutoFoldLeavesAStripAndUnfoldsOnHover)
{
    QSettingManager::instance()->setCardAutoFold(true);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    a->setGeometry(QRect(work.left(), 200, 272, 316));
    // setGeometry() alone is no user move, so the slot is called by hand before the saved position
    // is read.
    a->slotPositionChanged(QPoint());
    const QRect normal = a->geometry();
    const QPoint saved = a->deskSettings().pos();

    QCursor::setPos(1000, 900);
    // The pointer must really be off the card before the Leave event is sent.
    ASSERT_TRUE(waitFor([]() { return QCursor::pos() == QPoint(1000, 900); }));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(a, &leave);
    ASSERT_TRUE(waitFor([&]() { return a->isFolded(); }));
    // Folded, the card is a strip 4 px wide (left to left + 3) at its full height, 200 to 515.
    EXPECT_EQ(a->geometry(), QRect(QPoint(work.left(), 200), QPoint(work.left() + 3, 515)));
    EXPECT_EQ(a->deskSettings().pos(), saved);
    // A second settings object on the same path shows that the stored position is unchanged too,
    // not just the card's own copy.
    EXPECT_EQ(QDeskSettingManger(a->deskSettings().path()).pos(), saved);

    // The pointer onto the strip brings the card back.
    QCursor::setPos(work.left() + 1, 300);
    ASSERT_TRUE(waitFor([&]() { return !a->isFolded() && !a->isAnimating() && a->geometry() == normal; }));
    EXPECT_EQ(a->deskSettings().pos(), normal.topLeft());
    QCursor::setPos(1000, 900);

    // A card that touches no edge never folds; a fixed card neither.
    QApplication::sendEvent(b, &leave);
    // That something does not happen cannot be polled for, so the test allows a fixed time.
    QTest::qWait(500);
    EXPECT_FALSE(b->isFolded());
}

TEST_F(CardsOnHostX11, DoubleClickParksAllCardsAndBringsThemBack)
{
    const QRect ga = a->geometry();
    // Puts B nearer the bottom than any other edge. On a 1920 x 1080 work area, for example, 164
    // px remain below it and 248 to its right.
    const QRect gb = QRect(1400, 600, 272, 316);
    b->setGeometry(gb);
    ASSERT_TRUE(waitFor([&]() { return b->geometry() == gb; }));
    const QPoint savedA = a->deskSettings().pos();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();

    // This point lies above both cards, on bare host.
    QTest::mouseDClick(host.get(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 60));
    EXPECT_TRUE(host->clean.isOn());
    EXPECT_TRUE(a->isInCleanMode());
    // A second double click while the cards still move does nothing.
    QTest::mouseDClick(host.get(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 60));
    EXPECT_TRUE(host->clean.isOn());
    ASSERT_TRUE(waitFor([&]() { return a->isFolded() && b->isFolded(); }));
    // A is nearest the top, B nearest the bottom.
    EXPECT_EQ(a->geometry(), QRect(QPoint(ga.left(), work.top()), QPoint(ga.right(), work.top() + 3)));
    EXPECT_EQ(b->geometry(), QRect(QPoint(gb.left(), work.bottom() - 3), QPoint(gb.right(), work.bottom())));
    EXPECT_EQ(a->deskSettings().pos(), savedA);
    EXPECT_TRUE(QSettingManager::instance()->cleanHideTipShown());
    // Parked cards neither snap nor fold.
    EXPECT_EQ(host->snapCardGeometry(a, ga, 0), QPoint());

    QTest::mouseDClick(host.get(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 60));
    EXPECT_FALSE(host->clean.isOn());
    // Clean mode is off at once, but the cards are still on their way back.
    ASSERT_TRUE(waitFor([&]() { return !a->isAnimating() && !b->isAnimating(); }));
    EXPECT_EQ(a->geometry(), ga);
    EXPECT_EQ(b->geometry(), gb);
    EXPECT_FALSE(a->isFolded());
    EXPECT_FALSE(b->isInCleanMode());
    // A strip 4 px high needs a lower minimum than this, so the full minimum has to be back after
    // unparking.
    EXPECT_EQ(a->minimumSize(), QSize(272, 316));
}
