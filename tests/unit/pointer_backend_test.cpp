// The pointer backend a session gets, and the kept position of a pointer that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/kept_pointer.h"
#include "core/motion.h"
#include "core/pointer_backend.h"

namespace pendrel {
namespace {

TEST(ChoosePointerBackendTest, WaylandSessionsTakeWhatTheCompositorOffersInOrder) {
    using enum PointerBackend;
    const struct {
        const char* name;
        SessionOffer offer;
        PointerBackend backend;
        bool seen;
    } cases[] = {
        {"X11 session", {.x11 = true}, kXTest, true},
        {"X11 session offering Wayland interfaces too (nested)",
         {.x11 = true, .kdeFakeInput = true, .wlrVirtualPointer = true},
         kXTest,
         true},
        {"no display at all", {}, kNone, false},
        {"KWin", {.wayland = true, .x11 = true, .kdeFakeInput = true}, kKdeFakeInput, true},
        {"KWin first where both are offered",
         {.wayland = true,
          .x11 = true,
          .kdeFakeInput = true,
          .wlrVirtualPointer = true,
          .gnomeRemoteDesktop = true},
         kKdeFakeInput,
         true},
        {"sway",
         {.wayland = true, .x11 = true, .wlrVirtualPointer = true},
         kWlrVirtualPointer,
         true},
        {"wlroots before GNOME",
         {.wayland = true, .wlrVirtualPointer = true, .gnomeRemoteDesktop = true},
         kWlrVirtualPointer,
         true},
        {"GNOME",
         {.wayland = true, .x11 = true, .gnomeRemoteDesktop = true},
         kGnomeRemoteDesktop,
         true},
        {"a portal that keeps the user's yes, before GNOME's own interface",
         {.wayland = true, .x11 = true, .gnomeRemoteDesktop = true, .remoteDesktopPortal = 2},
         kRemoteDesktopPortal,
         true},
        {"a portal that would ask at every start: GNOME's own interface asks nothing",
         {.wayland = true, .x11 = true, .gnomeRemoteDesktop = true, .remoteDesktopPortal = 1},
         kGnomeRemoteDesktop,
         true},
        {"a portal that asks at every start, where nothing else serves",
         {.wayland = true, .x11 = true, .remoteDesktopPortal = 1},
         kRemoteDesktopPortal,
         true},
        {"Plasma 5.27 refusing its fake input to a copy it does not know: not its portal, "
         "which ended every session asked of it",
         {.wayland = true, .x11 = true, .kdeGlobalShortcuts = true, .remoteDesktopPortal = 1},
         kXwaylandOnly,
         false},
        {"a later Plasma whose portal keeps the yes",
         {.wayland = true, .x11 = true, .kdeGlobalShortcuts = true, .remoteDesktopPortal = 2},
         kRemoteDesktopPortal,
         true},
        {"KWin's fake input asks nothing, whatever portal there is",
         {.wayland = true, .x11 = true, .kdeFakeInput = true, .remoteDesktopPortal = 2},
         kKdeFakeInput,
         true},
        {"a portal on an X11 session", {.x11 = true, .remoteDesktopPortal = 2}, kXTest, true},
        {"a compositor offering none of them",
         {.wayland = true, .x11 = true},
         kXwaylandOnly,
         false},
        {"and without Xwayland", {.wayland = true}, kNone, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChoosePointerBackend(row.offer), row.backend);
        EXPECT_EQ(CompositorSeesMotion(row.backend), row.seen);
        // Told once at start exactly where a Wayland session leaves the motion in Xwayland.
        EXPECT_EQ(MotionUnseenNotice(row.backend).has_value(),
                  row.offer.wayland && row.offer.x11 && !row.seen);
    }
}

// The notice says what is missing: a compositor without any way, or GNOME's refusal, which
// the user can do something about.
TEST(MotionUnseenNoticeTest, NamesWhatIsMissing) {
    const auto nothing = MotionUnseenNotice(PointerBackend::kXwaylandOnly);
    const auto refused =
        MotionUnseenNotice(PointerBackend::kXwaylandOnly, UnseenCause::kGnomeRefused);
    const auto portal =
        MotionUnseenNotice(PointerBackend::kXwaylandOnly, UnseenCause::kPortalRefused);
    ASSERT_TRUE(nothing && refused && portal);
    EXPECT_NE(*nothing, *refused);
    EXPECT_NE(*portal, *nothing);
    EXPECT_NE(*portal, *refused);
    EXPECT_NE(refused->find("GNOME on Xorg"), std::string_view::npos);
    EXPECT_NE(portal->find("許可"), std::string_view::npos) << "the user's permission";
    EXPECT_FALSE(MotionUnseenNotice(PointerBackend::kGnomeRemoteDesktop,
                                    UnseenCause::kGnomeRefused))
        << "GNOME moving the pointer after all";
}

TEST(ChooseKeyBackendTest, OnWaylandKGlobalAccelWhereItRunsElseThePortalElseXwayland) {
    using enum KeyBackend;
    const struct {
        const char* name;
        SessionOffer offer;
        KeyBackend keys;
    } cases[] = {
        {"Plasma on Wayland",
         {.wayland = true, .x11 = true, .kdeGlobalShortcuts = true},
         kKdeGlobalShortcuts},
        {"Plasma on X11: the root window sees every key",
         {.x11 = true, .kdeGlobalShortcuts = true},
         kX11Grab},
        {"sway", {.wayland = true, .x11 = true, .wlrVirtualPointer = true}, kX11Grab},
        {"X11", {.x11 = true}, kX11Grab},
        {"Plasma on Wayland with the portal: KGlobalAccel, which Plasma 5.27's portal binds "
         "nothing through",
         {.wayland = true, .x11 = true, .kdeGlobalShortcuts = true, .globalShortcutsPortal = true},
         kKdeGlobalShortcuts},
        {"GNOME 48",
         {.wayland = true, .x11 = true, .gnomeRemoteDesktop = true, .globalShortcutsPortal = true},
         kPortalShortcuts},
        {"GNOME before 48: no way to the keys but Xwayland's",
         {.wayland = true, .x11 = true, .gnomeRemoteDesktop = true},
         kX11Grab},
        {"a portal offered to an X11 session: the root window, with no question asked",
         {.x11 = true, .globalShortcutsPortal = true},
         kX11Grab},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChooseKeyBackend(row.offer), row.keys);
    }
}

// Moves to absolute positions and reads nothing, but a sighting queued by the test.
class BlindMover final : public Desktop {
public:
    Rect area{0, 0, 100, 60};
    bool refuses = false;
    std::optional<Point> sighting;
    std::vector<Point> moves;

    std::optional<Rect> QueryWorkArea() override { return area; }
    std::optional<Point> GetCursorPos() override { return std::exchange(sighting, std::nullopt); }
    bool SetCursorPos(Point pointer) override {
        if (refuses) {
            return false;
        }
        moves.push_back(pointer);
        return true;
    }
};

struct KeptPointerFixture {
    BlindMover mover;
    KeptPointer pointer{mover};
    MotionState state;

    explicit KeptPointerFixture(int16_t mode, int16_t step = 10) {
        const Rect area = *pointer.QueryWorkArea();
        state.lngAreaLeft = area.left;
        state.lngAreaTop = area.top;
        state.lngAreaRight = area.right;
        state.lngAreaBottom = area.bottom;
        state.intMoveMode = mode;
        state.intMoveStep = step;
    }
    // The form's tick: read, one step, write.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            const TickResult next = MotionTick(pointer.GetCursorPos().value_or(Point{}), state);
            state.blnMoveRight = next.blnMoveRight;
            state.blnMoveDown = next.blnMoveDown;
            pointer.SetCursorPos(next.position);
        }
    }
};

// From the work area's centre, every step is the chosen size on each active axis, the
// pointer turns at the edges and never leaves the area, and a still axis never moves.
TEST(KeptPointerTest, StepsAreExactAndBounceAtTheEdgesWithoutAnyRead) {
    for (const int16_t mode : {kMoveBoth, kMoveVertical, kMoveHorizontal}) {
        SCOPED_TRACE(mode);
        KeptPointerFixture f(mode);
        f.Tick(40);
        ASSERT_EQ(f.mover.moves.size(), 40u);
        const bool horizontal = mode != kMoveVertical;
        const bool vertical = mode != kMoveHorizontal;
        Point previous{50, 30};  // the centre of 0,0-100,60
        bool turnedX = false;
        bool turnedY = false;
        int lastDx = 0;
        int lastDy = 0;
        for (const Point& at : f.mover.moves) {
            const int dx = at.x - previous.x;
            const int dy = at.y - previous.y;
            EXPECT_EQ(std::abs(dx), horizontal ? 10 : 0) << at.x << "," << at.y;
            EXPECT_EQ(std::abs(dy), vertical ? 10 : 0) << at.x << "," << at.y;
            // The motion's rule takes the edges themselves.
            EXPECT_TRUE(at.x >= 0 && at.x <= 100 && at.y >= 0 && at.y <= 60);
            turnedX |= lastDx != 0 && dx != lastDx;
            turnedY |= lastDy != 0 && dy != lastDy;
            lastDx = dx;
            lastDy = dy;
            previous = at;
        }
        EXPECT_EQ(turnedX, horizontal);
        EXPECT_EQ(turnedY, vertical);
    }
}

// The real pointer seen (by the mover, or over the program's own window) is where the next
// step starts; a still axis takes the seen value and keeps it.
TEST(KeptPointerTest, ASightingIsWhereTheNextStepStarts) {
    for (const bool byWindow : {false, true}) {
        SCOPED_TRACE(byWindow ? "over the window" : "by the mover");
        KeptPointerFixture f(kMoveHorizontal);
        f.Tick(3);
        if (byWindow) {
            f.pointer.Sighted(Point{21, 44});
        } else {
            f.mover.sighting = Point{21, 44};
        }
        f.Tick(2);
        const std::vector<Point> after(f.mover.moves.end() - 2, f.mover.moves.end());
        const int dx = after[0].x - 21;
        EXPECT_EQ(std::abs(dx), 10);
        EXPECT_EQ(after[1].x - after[0].x, dx) << "and on from there";
        EXPECT_EQ(after[0].y, 44);
        EXPECT_EQ(after[1].y, 44);
    }
}

// The first position: the last one seen before the motion, else the work area's centre.
TEST(KeptPointerTest, TheMotionStartsFromTheLastSightingElseTheCentre) {
    KeptPointerFixture centre(kMoveVertical);
    EXPECT_EQ(centre.pointer.GetCursorPos(), (Point{50, 30}));
    KeptPointerFixture seen(kMoveVertical);
    seen.pointer.Sighted(Point{7, 9});
    EXPECT_EQ(seen.pointer.GetCursorPos(), (Point{7, 9}));
}

// A move the compositor refused did not happen: the next tick starts where the last one
// that happened left the pointer.
TEST(KeptPointerTest, ARefusedMoveIsNotKept) {
    KeptPointerFixture f(kMoveHorizontal);
    f.Tick();
    const Point before = f.mover.moves.back();
    f.mover.refuses = true;
    f.Tick();
    EXPECT_EQ(f.pointer.GetCursorPos(), before);
    f.mover.refuses = false;
    f.Tick();
    EXPECT_EQ(std::abs(f.mover.moves.back().x - before.x), 10);
}

// News of the program's own motion arrives a tick or two late (the compositor's report, the
// window's crossing event): taking it as the real pointer would step back and repeat steps.
// A position the program did not set is the user's hand and is taken.
TEST(KeptPointerTest, LateNewsOfItsOwnMotionIsNotTakenBack) {
    for (const bool byWindow : {false, true}) {
        SCOPED_TRACE(byWindow ? "over the window" : "by the mover");
        KeptPointerFixture f(kMoveHorizontal);
        f.Tick(4);
        const Point late = f.mover.moves[f.mover.moves.size() - 3];
        if (byWindow) {
            f.pointer.Sighted(late);
        } else {
            f.mover.sighting = late;
        }
        const Point last = f.mover.moves.back();
        const int dx = last.x - f.mover.moves[f.mover.moves.size() - 2].x;
        f.Tick();
        EXPECT_EQ(f.mover.moves.back(), (Point{last.x + dx, last.y})) << "on from the last motion";
    }
}

// Relative motions toward absolute positions: the first from the corner past the work area's
// bottom right, then each the difference from the last; a refused motion moves nothing on
// the program's books; a sighting is where the next starts, but late news of its own motion
// and a sighting before the first motion are not.
TEST(RelativeStepsTest, FromTheCornerThenEachDifference) {
    const Rect area{100, 50, 1380, 770};
    std::vector<std::pair<double, double>> sent;
    bool refuse = false;
    const RelativeSteps::Send send = [&](double dx, double dy) {
        if (refuse) {
            return false;
        }
        sent.emplace_back(dx, dy);
        return true;
    };
    RelativeSteps steps;
    steps.Sighted({500, 500});  // before the first motion: the corner is surer
    refuse = true;
    EXPECT_FALSE(steps.MoveTo({600, 400}, area, send));
    refuse = false;
    ASSERT_TRUE(steps.MoveTo({600, 400}, area, send));
    const std::vector<std::pair<double, double>> first{
        {RelativeSteps::kToTheCorner, RelativeSteps::kToTheCorner}, {600 - 1379, 400 - 769}};
    EXPECT_EQ(sent, first);

    sent.clear();
    ASSERT_TRUE(steps.MoveTo({650, 450}, area, send));
    steps.Sighted({600, 400});  // late news of the motion before
    ASSERT_TRUE(steps.MoveTo({700, 500}, area, send));
    steps.Sighted({300, 200});  // the hand
    ASSERT_TRUE(steps.MoveTo({350, 250}, area, send));
    refuse = true;
    EXPECT_FALSE(steps.MoveTo({400, 300}, area, send));
    refuse = false;
    ASSERT_TRUE(steps.MoveTo({400, 300}, area, send));
    const std::vector<std::pair<double, double>> later{{50, 50}, {50, 50}, {50, 50}, {50, 50}};
    EXPECT_EQ(sent, later);
}

}  // namespace
}  // namespace pendrel
