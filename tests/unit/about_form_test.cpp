// frmAbout's decisions, against a view that records what it was asked to do.
#include "core/about_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form_fakes.h"

namespace pendrel {
namespace {

class FakeAboutView final : public AboutView {
public:
    int dpi = 96;
    // The device pixels the background is drawn in; by default the logical client.
    std::optional<AboutCanvas> deviceCanvas;
    std::optional<Rect> owner = Rect{100, 100, 500, 300};
    Rect workArea{0, 0, 1024, 768};
    Rect frame{0, 0, 336, 266};  // a frame of 3 pixels around a 23-pixel caption

    std::string caption;
    std::vector<AboutControlLook> created;
    std::vector<std::vector<AboutPlacement>> placed;  // every call
    std::optional<std::pair<int32_t, int32_t>> client;
    AboutCanvas keptCanvas;
    std::vector<FilledRect> kept;
    std::vector<Point> moves;
    std::optional<AboutControlId> focus;
    int closes = 0;

    int Dpi() const override { return dpi; }
    void SetCaption(std::string_view text) override { caption = text; }
    void CreateControl(const AboutControlLook& look) override { created.push_back(look); }
    void PlaceControls(std::span<const AboutPlacement> placements) override {
        placed.emplace_back(placements.begin(), placements.end());
    }
    void SetClientSize(int32_t width, int32_t height) override { client = {width, height}; }
    AboutCanvas Canvas() const override {
        return deviceCanvas.value_or(AboutCanvas{client->first, client->second, dpi});
    }
    void KeepBackground(const AboutCanvas& canvas, std::span<const FilledRect> picture) override {
        keptCanvas = canvas;
        kept.assign(picture.begin(), picture.end());
    }
    std::optional<Rect> OwnerFrame() const override { return owner; }
    Rect WorkArea() const override { return workArea; }
    Rect Frame() const override { return frame; }
    void MoveFrameTo(Point topLeft) override {
        moves.push_back(topLeft);
        frame = Rect{topLeft.x, topLeft.y, topLeft.x + frame.right - frame.left,
                     topLeft.y + frame.bottom - frame.top};
    }
    void SetFocus(AboutControlId control) override { focus = control; }
    WindowHandle Handle() const override { return kHandle; }
    void Close() override { ++closes; }

    static inline int s_window = 0;
    static inline const WindowHandle kHandle = &s_window;
};

class AboutFormTest : public testing::Test {
protected:
    FakeAboutView view;
    FakeShell shell;
    FakeFileExe opener{shell};
    AboutForm form{view, &opener};
};

TEST_F(AboutFormTest, LoadingAsksForEveryControlInTabOrderWithItsLook) {
    using enum AboutControlId;
    using Kind = AboutControlKind;
    using Align = AboutAlign;
    using Colour = AboutColour;
    using Pointer = AboutPointer;
    const AboutControlLook expected[] = {
        {kCmdOK, Kind::kButton, "OK", Align::kCentre, Colour::kToolkit, false, false,
         Pointer::kArrow, true, true, 0},
        {kImage1, Kind::kPicture, "", Align::kLeft, Colour::kToolkit, false, true, Pointer::kArrow,
         false, false, 32},
        {kLblTitle, Kind::kLabel, "ペンドレル", Align::kLeft, Colour::kHighlightText, true, false,
         Pointer::kArrow, false, false, 0},
        {kLblVersion, Kind::kLabel, "Ver 1.0.1 (2003年10月29日)", Align::kLeft,
         Colour::kHighlightText, true, false, Pointer::kArrow, false, false, 0},
        {kLbl00, Kind::kLabel, "Copyright (C) ペンドレル プロジェクト", Align::kLeft,
         Colour::kHighlightText, true, false, Pointer::kArrow, false, false, 0},
        {kLblGoTo0, Kind::kLink, "pendrel@example.org", Align::kCentre, Colour::kWhite, false,
         false, Pointer::kHand, false, false, 0},
        {kLblGoTo1, Kind::kLink, "https://pendrel.example.org/", Align::kCentre, Colour::kWhite,
         false, false, Pointer::kHand, false, false, 0},
        {kLabel1, Kind::kLabel, "本ソフトウェアの販売はご遠慮ください。", Align::kLeft,
         Colour::kHighlightText, true, false, Pointer::kArrow, false, false, 0},
    };
    form.Form_Load();
    EXPECT_EQ(view.caption, "バージョン情報");
    ASSERT_EQ(view.created.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const AboutControlLook& want = expected[i];
        const AboutControlLook& got = view.created[i];
        SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.align, want.align);
        EXPECT_EQ(got.colour, want.colour);
        EXPECT_EQ(got.wrap, want.wrap);
        EXPECT_EQ(got.border, want.border);
        EXPECT_EQ(got.pointer, want.pointer);
        EXPECT_EQ(got.tabStop, want.tabStop);
        EXPECT_EQ(got.isDefault, want.isDefault);
        EXPECT_EQ(got.picturePixels, want.picturePixels);
    }
    EXPECT_EQ(view.focus, kCmdOK) << "OK has the focus at opening";
}

// Places and font heights in whole pixels at the view's DPI, the client of 4950 x 3600
// twips, and the background for the canvas the view reports.
TEST_F(AboutFormTest, LaysTheControlsOutInPixelsAtTheViewsDpi) {
    const struct {
        int dpi;
        PixelRect title;
        PixelRect mail;
        int titlePixels;
        int versionPixels;
        int linkPixels;
        std::pair<int32_t, int32_t> client;
    } cases[] = {
        {96, {72, 16, 227, 32}, {72, 132, 197, 17}, 29, 15, 12, {330, 240}},
        {120, {90, 20, 284, 40}, {90, 165, 246, 21}, 36, 19, 15, {413, 300}},
        {144, {108, 24, 341, 48}, {108, 198, 296, 26}, 44, 23, 18, {495, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
        FakeAboutView fresh;
        fresh.dpi = c.dpi;
        AboutForm(fresh, nullptr).Form_Load();
        ASSERT_EQ(fresh.placed.size(), 1u);
        const std::vector<AboutPlacement>& placed = fresh.placed[0];
        ASSERT_EQ(placed.size(), kAboutControlCount);
        const auto at = [&placed](AboutControlId id) {
            for (const AboutPlacement& p : placed) {
                if (p.id == id) {
                    return p;
                }
            }
            ADD_FAILURE() << "not placed: " << static_cast<int>(id);
            return AboutPlacement{};
        };
        EXPECT_EQ(at(AboutControlId::kLblTitle).rect, c.title);
        EXPECT_EQ(at(AboutControlId::kLblGoTo0).rect, c.mail);
        EXPECT_EQ(at(AboutControlId::kLblTitle).font.pixels, c.titlePixels);
        EXPECT_TRUE(at(AboutControlId::kLblTitle).font.bold);
        EXPECT_EQ(at(AboutControlId::kLblVersion).font.pixels, c.versionPixels);
        EXPECT_FALSE(at(AboutControlId::kLblVersion).font.bold);
        EXPECT_EQ(at(AboutControlId::kLblGoTo1).font.pixels, c.linkPixels);
        EXPECT_TRUE(at(AboutControlId::kLblGoTo1).font.underline);
        EXPECT_EQ(at(AboutControlId::kLblGoTo1).font.charset, kShiftJisCharset);
        EXPECT_EQ(at(AboutControlId::kLblGoTo1).font.families.front(), "ＭＳ Ｐゴシック");
        for (AboutControlId id :
             {AboutControlId::kCmdOK, AboutControlId::kLbl00, AboutControlId::kLabel1}) {
            EXPECT_TRUE(at(id).font.families.empty()) << "the dialog's default font";
        }
        EXPECT_EQ(fresh.client, c.client);
        EXPECT_EQ(fresh.keptCanvas, (AboutCanvas{c.client.first, c.client.second, c.dpi}));
    }
}

// Where the toolkit scales, the background is drawn for the device pixels the view names:
// every row down to the canvas's bottom, the bands two device rows each.
TEST_F(AboutFormTest, DrawsTheBackgroundForTheViewsDeviceCanvas) {
    view.deviceCanvas = AboutCanvas{660, 480, 192};
    form.Form_Load();
    EXPECT_EQ(view.keptCanvas, *view.deviceCanvas);
    ASSERT_FALSE(view.kept.empty());
    const FilledRect& first = view.kept.front();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right, 660);
    EXPECT_EQ(first.bottom, 2);
    EXPECT_EQ(first.colour.blue, 100);
    int32_t lowest = 0;
    for (const FilledRect& fill : view.kept) {
        lowest = std::max(lowest, fill.bottom);
    }
    EXPECT_EQ(lowest, 480) << "the last band goes on to the bottom";
}

// The frame's centre on the owner's, kept inside the work area on each axis: a main window
// at the top edge is shorter than the dialog, which would otherwise open above the screen.
TEST(CentredOnTest, ADialogCentresOnItsOwnerInsideTheWorkArea) {
    const Rect screen{0, 0, 1024, 768};
    const struct {
        const char* what;
        Rect owner;
        Rect workArea;
        Point expected;  // the frame's top-left; the frame is 336 x 266
    } cases[] = {
        {"room all round", {100, 100, 600, 500}, screen, {182, 167}},
        {"an odd difference puts the extra pixel right and below",
         {100, 100, 601, 501},
         screen,
         {182, 167}},
        {"an owner smaller than the dialog", {400, 300, 600, 400}, screen, {332, 217}},
        {"the main window at the top edge", {300, 0, 700, 130}, screen, {332, 0}},
        {"partly above and left of the screen", {-100, -50, 200, 80}, screen, {0, 0}},
        {"the bottom right corner", {824, 668, 1024, 768}, screen, {688, 502}},
        {"below a bar at the top of the screen",
         {300, 30, 700, 160},
         {0, 30, 1024, 768},
         {332, 30}},
        {"a monitor left of the primary one",
         {-1200, 0, -900, 100},
         {-1280, 0, 0, 1024},
         {-1218, 0}},
        {"a work area smaller than the dialog keeps its top-left corner",
         {0, 0, 200, 100},
         {10, 20, 310, 220},
         {10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect placed = CentredOn(Rect{5, 5, 341, 271}, c.owner, c.workArea);
        EXPECT_EQ(placed,
                  (Rect{c.expected.x, c.expected.y, c.expected.x + 336, c.expected.y + 266}));
    }
}

TEST_F(AboutFormTest, OpensCentredOnItsOwnerOrTheWorkAreaWithoutOne) {
    view.owner = Rect{300, 0, 700, 130};  // at the top edge
    form.Form_Load();
    EXPECT_EQ(view.moves, (std::vector<Point>{{332, 0}}));

    FakeAboutView ownerless;
    ownerless.owner = std::nullopt;
    ownerless.workArea = Rect{0, 30, 1024, 768};
    AboutForm(ownerless, nullptr).Form_Load();
    EXPECT_EQ(ownerless.moves, (std::vector<Point>{{344, 266}}));
}

// On a screen of another DPI the inside follows; the window stays where the system put it.
TEST_F(AboutFormTest, ADpiChangeLaysTheInsideOutAgainInPlace) {
    form.Form_Load();
    view.dpi = 144;
    form.DpiChanged();
    ASSERT_EQ(view.placed.size(), 2u);
    EXPECT_EQ(view.placed[1][static_cast<size_t>(AboutControlId::kLblTitle)].font.pixels, 44);
    EXPECT_EQ(view.client, (std::pair<int32_t, int32_t>{495, 360}));
    EXPECT_EQ(view.keptCanvas.height, 360);
    EXPECT_EQ(view.created.size(), kAboutControlCount) << "no control made twice";
    EXPECT_EQ(view.moves.size(), 1u) << "not moved again";
}

// OK, Enter, Esc and the close box each unload the dialog; nothing else does.
TEST_F(AboutFormTest, OkEnterEscapeAndTheCloseBoxCloseIt) {
    const struct {
        const char* what;
        void (*act)(AboutForm&);
        int closes;
    } cases[] = {
        {"a click on OK", [](AboutForm& f) { f.Clicked(AboutControlId::kCmdOK); }, 1},
        {"Enter", [](AboutForm& f) { f.KeyPressed(DialogKey::kEnter); }, 1},
        {"Escape", [](AboutForm& f) { f.KeyPressed(DialogKey::kEscape); }, 1},
        {"the close box", [](AboutForm& f) { f.QueryUnload(); }, 1},
        {"a click on the title", [](AboutForm& f) { f.Clicked(AboutControlId::kLblTitle); }, 0},
        {"a click on the picture", [](AboutForm& f) { f.Clicked(AboutControlId::kImage1); }, 0},
        {"a click on a link", [](AboutForm& f) { f.Clicked(AboutControlId::kLblGoTo1); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAboutView fresh;
        AboutForm opened(fresh, &opener);
        opened.Form_Load();
        c.act(opened);
        EXPECT_EQ(fresh.closes, c.closes);
    }
}

// Each link hands its fixed target to the opener it was given, with the dialog's window;
// the opener's answer, even a refusal, changes nothing.
TEST_F(AboutFormTest, LinksHandTheirTargetsToTheOpenerAndLeaveTheDialogOpen) {
    shell.refusal = "関連付けが指定されていません！";
    form.Form_Load();
    form.Clicked(AboutControlId::kLblGoTo0);
    form.Clicked(AboutControlId::kLblGoTo1);
    form.lblGoTo_Click(2);
    form.lblGoTo_Click(-1);
    using Calls = std::vector<std::pair<WindowHandle, std::string>>;
    EXPECT_EQ(shell.browsed, (Calls{{FakeAboutView::kHandle, "mailto:pendrel@example.org"},
                                    {FakeAboutView::kHandle, "https://pendrel.example.org/"}}));
    EXPECT_EQ(view.closes, 0);

    FakeAboutView alone;
    AboutForm withoutOpener(alone, nullptr);
    withoutOpener.Form_Load();
    withoutOpener.Clicked(AboutControlId::kLblGoTo0);  // nothing to hand it to: no harm
    EXPECT_EQ(alone.closes, 0);
}

}  // namespace
}  // namespace pendrel
