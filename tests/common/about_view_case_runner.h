// Runs the About window contract against one toolkit's window. Each platform supplies a
// harness that opens its window modally with a form of the runner's, and a probe that reads
// back what the toolkit shows and acts as the user would.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "about_view_cases.h"

namespace pendrel::about_view_cases {

// A picture in device pixels, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// A control as the toolkit shows it.
struct ControlSeen {
    AboutControlKind kind;  // kLabel for any text, whether it takes clicks or not
    std::string text;
    PixelRect rect;
    AboutAlign align;
    std::optional<Rgb> textColour;  // none: the toolkit's own (and for a picture)
    bool wraps = false;
    bool border = false;
    bool hand = false;  // the program's hand, its hot spot at the fingertip
    bool tabStop = false;
    bool isDefault = false;
    int32_t picturePixels = 0;
    bool defaultFont = false;  // the dialog's default font; the fields below only when not
    int32_t fontPixels = 0;
    bool bold = false;
    bool underline = false;
};

// Reads the real toolkit, through its own calls, and gives input as the user does.
class AboutProbe {
public:
    virtual ~AboutProbe() = default;
    virtual std::optional<ControlSeen> Control(AboutControlId id) = 0;
    virtual std::string Caption() = 0;
    virtual PixelRect Client() = 0;  // size only; left and top 0
    virtual Rect Frame() = 0;
    virtual Rect OwnerFrame() = 0;
    virtual Rect WorkArea() = 0;  // of the screen, as the desktop reports it
    virtual WindowHandle Handle() = 0;
    virtual Rgb HighlightText() = 0;
    virtual double DeviceRatio() = 0;  // device pixels to a toolkit pixel
    // The image the window keeps, and the client as it shows it after a full repaint.
    virtual Picture Kept() = 0;
    virtual Picture Shown() = 0;
    // The control with the keyboard focus, once the window is active.
    virtual std::optional<AboutControlId> Focused() = 0;
    // Input, handled before it returns.
    virtual void Give(Input input, AboutControlId on) = 0;
    // The window is still on the screen.
    virtual bool IsOpen() = 0;
};

// The form the contract drives a window with: it makes what `load` asks at loading, and
// writes down every event, one line each.
class ContractForm final : public AboutEvents {
public:
    ContractForm(AboutView& view, std::function<void(AboutView&)> load)
        : m_view(view), m_load(std::move(load)) {}
    std::string heard;

    void Form_Load() override { m_load(m_view); }
    void DpiChanged() override { heard += "dpi changed\n"; }
    void Clicked(AboutControlId control) override {
        heard += "clicked " + std::to_string(static_cast<int>(control)) + "\n";
    }
    void KeyPressed(DialogKey key) override {
        heard += key == DialogKey::kEnter ? "key enter\n" : "key escape\n";
    }
    void QueryUnload() override { heard += "query unload\n"; }

private:
    AboutView& m_view;
    std::function<void(AboutView&)> m_load;
};

class AboutHarness {
public:
    virtual ~AboutHarness() = default;
    // Opens the platform's window with `form` made by `makeForm` for it, modally over a
    // test owner, and runs `inside` once the window is on the screen. Returns when the
    // modal wait is over; a window still open a while after `inside` returned is closed from
    // outside, and the test fails.
    virtual void Open(
        const std::function<void(AboutView&)>& load,
        const std::function<void(AboutView&, ContractForm&, AboutProbe&)>& inside) = 0;
};

inline std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

inline bool SameColour(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline std::string Describe(const Rgb& c) {
    return "RGB(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ")";
}

// What the window remembers of its loading for the checks.
struct Loaded {
    AboutCanvas canvas;
    Rect frameBeforeMove;
    Rect frameAfterMove;
};

// Makes every control of the table, places them, sizes the client, keeps the picture,
// moves the frame and sets the focus: a loading as the form does one.
inline void LoadContract(AboutView& view, Loaded& loaded) {
    view.SetCaption("バージョン情報");
    for (const ControlCase& c : kControlCases) {
        view.CreateControl(c.look);
    }
    std::vector<AboutPlacement> placements;
    for (const ControlCase& c : kControlCases) {
        placements.push_back({c.look.id, c.rect, c.font});
    }
    view.PlaceControls(placements);
    view.SetClientSize(kClientWidth, kClientHeight);
    loaded.canvas = view.Canvas();
    std::vector<FilledRect> picture;
    for (int32_t y = 0; y < loaded.canvas.height; y += kCell) {
        for (int32_t x = 0; x < loaded.canvas.width; x += kCell) {
            picture.push_back({x, y, x + kCell, y + kCell, CellColour(x, y)});
        }
    }
    view.KeepBackground(loaded.canvas, picture);
    loaded.frameBeforeMove = view.Frame();
    view.MoveFrameTo(kFrameAt);
    loaded.frameAfterMove = view.Frame();
    view.SetFocus(AboutControlId::kCmdOK);
}

inline void CheckControls(AboutProbe& probe) {
    for (const ControlCase& c : kControlCases) {
        SCOPED_TRACE(c.name);
        const std::optional<ControlSeen> seen = probe.Control(c.look.id);
        ASSERT_TRUE(seen.has_value()) << "made";
        const AboutControlKind kind =
            c.look.kind == AboutControlKind::kLink ? AboutControlKind::kLabel : c.look.kind;
        EXPECT_EQ(seen->kind, kind);
        EXPECT_EQ(seen->text, c.look.text);
        EXPECT_EQ(seen->rect, c.rect);
        EXPECT_EQ(seen->align, c.look.align);
        std::optional<Rgb> colour;
        if (c.look.colour == AboutColour::kWhite) {
            colour = Rgb{255, 255, 255};
        } else if (c.look.colour == AboutColour::kHighlightText) {
            colour = probe.HighlightText();
        }
        EXPECT_EQ(seen->textColour.has_value(), colour.has_value());
        if (seen->textColour && colour) {
            EXPECT_TRUE(SameColour(*seen->textColour, *colour))
                << Describe(*seen->textColour) << " for " << Describe(*colour);
        }
        EXPECT_EQ(seen->wraps, c.look.wrap);
        EXPECT_EQ(seen->border, c.look.border);
        EXPECT_EQ(seen->hand, c.look.pointer == AboutPointer::kHand);
        EXPECT_EQ(seen->tabStop, c.look.tabStop);
        EXPECT_EQ(seen->isDefault, c.look.isDefault);
        EXPECT_EQ(seen->picturePixels, c.look.picturePixels);
        if (c.look.kind == AboutControlKind::kPicture) {
            continue;
        }
        EXPECT_EQ(seen->defaultFont, c.font.families.empty());
        if (!c.font.families.empty()) {
            EXPECT_EQ(seen->fontPixels, c.font.pixels);
            EXPECT_EQ(seen->bold, c.font.bold);
            EXPECT_EQ(seen->underline, c.font.underline);
        }
    }
}

// The kept image is the picture as it was given; the window shows it wherever no control
// stands, and through the labels where their text does not reach (their right edge).
inline void CheckBackground(AboutProbe& probe, const Loaded& loaded) {
    const Picture kept = probe.Kept();
    ASSERT_EQ(kept.width, loaded.canvas.width);
    ASSERT_EQ(kept.height, loaded.canvas.height);
    int wrong = 0;
    for (int32_t y = 0; y < kept.height && wrong == 0; ++y) {
        for (int32_t x = 0; x < kept.width && wrong == 0; ++x) {
            if (!SameColour(kept.At(x, y), CellColour(x, y))) {
                ++wrong;
                ADD_FAILURE() << "kept image at " << x << ", " << y << ": "
                              << Describe(kept.At(x, y)) << " for " << Describe(CellColour(x, y));
            }
        }
    }

    const Picture shown = probe.Shown();
    ASSERT_EQ(shown.width, kept.width);
    ASSERT_EQ(shown.height, kept.height);
    const double ratio = probe.DeviceRatio();
    const auto covered = [&](int32_t x, int32_t y) {
        for (const ControlCase& c : kControlCases) {
            // A device pixel touching the control's place, a pixel of margin around it.
            if (x + 1 > (c.rect.left - 1) * ratio && x < (c.rect.left + c.rect.width + 1) * ratio &&
                y + 1 > (c.rect.top - 1) * ratio && y < (c.rect.top + c.rect.height + 1) * ratio) {
                return true;
            }
        }
        return false;
    };
    int differing = 0;
    for (int32_t y = 0; y < shown.height; ++y) {
        for (int32_t x = 0; x < shown.width; ++x) {
            if (!covered(x, y) && !SameColour(shown.At(x, y), kept.At(x, y)) && differing++ == 0) {
                ADD_FAILURE() << "first difference from the kept image at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    for (const ControlCase& c : kControlCases) {
        if (c.look.kind != AboutControlKind::kLabel && c.look.kind != AboutControlKind::kLink) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const auto x = static_cast<int32_t>(std::floor((c.rect.left + c.rect.width) * ratio)) - 1;
        const auto top = static_cast<int32_t>(std::ceil(c.rect.top * ratio));
        const auto bottom = static_cast<int32_t>(std::floor((c.rect.top + c.rect.height) * ratio));
        int rows = 0;
        for (int32_t y = top; y < bottom; ++y) {
            rows += SameColour(shown.At(x, y), kept.At(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(rows, 0) << "rows of its right edge that hide the kept image";
    }
}

// The window as its loading made it: caption, client, canvas, frame and focus.
inline void CheckWindow(AboutView& view, AboutProbe& probe, const Loaded& loaded) {
    EXPECT_EQ(probe.Caption(), "バージョン情報");
    EXPECT_EQ(probe.Client(), (PixelRect{0, 0, kClientWidth, kClientHeight}));
    const double ratio = probe.DeviceRatio();
    EXPECT_EQ(loaded.canvas.width, static_cast<int32_t>(std::lround(kClientWidth * ratio)));
    EXPECT_EQ(loaded.canvas.height, static_cast<int32_t>(std::lround(kClientHeight * ratio)));
    EXPECT_EQ(loaded.canvas.dpi, static_cast<int>(std::lround(view.Dpi() * ratio)));

    // Frame(), asked before the window was shown, is the frame it has on the screen.
    const Rect frame = probe.Frame();
    EXPECT_EQ(Describe(frame), Describe(loaded.frameAfterMove));
    EXPECT_EQ(frame.left, kFrameAt.x);
    EXPECT_EQ(frame.top, kFrameAt.y);
    EXPECT_EQ(loaded.frameAfterMove.right - loaded.frameAfterMove.left,
              loaded.frameBeforeMove.right - loaded.frameBeforeMove.left)
        << "moving keeps the size";
    EXPECT_EQ(loaded.frameAfterMove.bottom - loaded.frameAfterMove.top,
              loaded.frameBeforeMove.bottom - loaded.frameBeforeMove.top);

    const std::optional<Rect> owner = view.OwnerFrame();
    ASSERT_TRUE(owner.has_value()) << "the owner is on the screen";
    EXPECT_EQ(Describe(*owner), Describe(probe.OwnerFrame()));
    EXPECT_EQ(Describe(view.WorkArea()), Describe(probe.WorkArea()));
    EXPECT_EQ(view.Handle(), probe.Handle());
    EXPECT_EQ(probe.Focused(), std::optional<AboutControlId>(AboutControlId::kCmdOK));
}

inline void CheckInput(AboutProbe& probe, ContractForm& form) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        form.heard.clear();
        probe.Give(c.input, c.on);
        EXPECT_EQ(form.heard, c.events);
        EXPECT_TRUE(probe.IsOpen()) << "the window stays until the form closes it";
    }
}

// One opening: everything the form asked for is on the screen as asked, the input reaches
// the form as the table says, and Close ends the modal wait.
inline void RunAboutViewCases(AboutHarness& harness) {
    Loaded loaded;
    bool ran = false;
    harness.Open([&loaded](AboutView& view) { LoadContract(view, loaded); },
                 [&](AboutView& view, ContractForm& form, AboutProbe& probe) {
                     ran = true;
                     {
                         SCOPED_TRACE("controls");
                         CheckControls(probe);
                     }
                     {
                         SCOPED_TRACE("window");
                         CheckWindow(view, probe, loaded);
                     }
                     {
                         SCOPED_TRACE("background");
                         CheckBackground(probe, loaded);
                     }
                     {
                         SCOPED_TRACE("input");
                         CheckInput(probe, form);
                     }
                     view.Close();
                 });
    EXPECT_TRUE(ran) << "the window never showed";
}

}  // namespace pendrel::about_view_cases
