/*
 * Checks the banner, the "Pause" word, the curtain and the phone hint through the quads and text
 * calls they really push. A small sheet owns the quad list and the recording, clears both before
 * each drawing, and then finds boxes by their fill colour and texts by their exact words. Expected
 * widths are measured with the same font functions as the drawing, so the checks hold the
 * arithmetic of the layout and not the metrics of a certain font. Most sheets use a pixel scale of
 * 1, where units and pixels agree.
 */
#include "ov_app/hud/pause.hpp"

#include "ov_app/hud/party.hpp"
#include "ov_app/testing/hostile_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_app::play::hud {
namespace {

using ov_render::overlay::OverlayQuad;
using ov_render::overlay::QuadKind;
using ui::draw::PushRecording;

// Repeats the byte order of the drawing code, red lowest and alpha highest, because that helper is
// local to its own source file. The two must stay alike, or boxes_of finds nothing.
constexpr std::uint32_t pause_rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// The overlays drawn on a screen of W × H units at pixel scale p, their calls recorded.
struct PauseSheet {
  // The context made by ctx() draws into this list, so the sheet must outlive any context taken
  // from it.
  ov_render::overlay::QuadList list;
  PushRecording recording;
  float width = 1280, height = 720, p = 1;

  // Built anew at each call, so a test may change `width` or `p` between drawings.
  HudCtx ctx() { return HudCtx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = p}, width, height}; }
  template <typename Draw>
  void draw(Draw&& draw) {
    // Both are emptied first, so what is found afterwards belongs to the last drawing alone.
    list.reset();
    recording.clear();
    HudCtx c = ctx();
    ui::draw::set_recording(&recording);
    draw(c);
    // Recording is switched off again at once, since the pointer leads into this sheet, which ends
    // with its test.
    ui::draw::set_recording(nullptr);
  }
  float width_of(float size, std::string_view text) {
    const HudCtx c = ctx();
    return ui::draw::text_width(c.ui, 0, size, text);
  }
  std::vector<OverlayQuad> boxes_of(std::uint32_t colour) const {
    std::vector<OverlayQuad> out;
    for (const OverlayQuad& q : list.quads) {
      // Compares the whole packed colour, alpha included, and skips glyphs and circles of the same
      // colour.
      if (q.kind == static_cast<std::uint32_t>(QuadKind::Box) && q.color == colour) out.push_back(q);
    }
    return out;
  }
  std::vector<PushRecording::Call> texts(std::string_view text) const {
    std::vector<PushRecording::Call> out;
    for (const auto& c : recording.calls) {
      // The recording keeps all texts in one string, and a call holds only its start and length
      // there. The words must match in full, so "Pause" does not find "Paused by ".
      if (c.op == PushRecording::Op::Text &&
          std::string_view(recording.text).substr(c.text_start, c.text_length) == text) {
        out.push_back(c);
      }
    }
    return out;
  }
};

TEST(PauseBanner, LaysOutThePanelTheSecondLineAndTheButton) {
  PauseSheet sheet;
  PauseState pause{"Aldric", "The world is held still until they resume.", false, false};
  // While not paused the layout keeps kind 2, whatever the name and the sentence are.
  EXPECT_EQ(pause_banner(sheet.ctx(), pause).kind, 2u);

  pause.paused = true;
  const PauseBannerLayout plain = pause_banner(sheet.ctx(), pause);
  EXPECT_EQ(plain.kind, 0u);
  EXPECT_FLOAT_EQ(plain.second_size, 14.0f);
  EXPECT_FLOAT_EQ(plain.panel_height, 1.2f * 14 + 48.4f);
  const float title = sheet.width_of(22, "Paused by ") + sheet.width_of(22, "Aldric");
  const float second = sheet.width_of(14, pause.second);
  // The panel follows the wider of its two lines, plus 38 units of margin.
  EXPECT_FLOAT_EQ(plain.panel_width, std::max(title, second) + 38);
  EXPECT_FLOAT_EQ(plain.panel_x, (1280 - plain.panel_width) / 2);
  EXPECT_FLOAT_EQ(plain.panel_y, 12.0f);

  pause.may_resume = true;
  const PauseBannerLayout resume = pause_banner(sheet.ctx(), pause);
  EXPECT_EQ(resume.kind, 1u);
  // The button is placed from the height the panel has without it, and the panel then grows by
  // 33.2, the button's 27.2 and 6 more.
  EXPECT_FLOAT_EQ(resume.button_y, plain.panel_height + 6);
  EXPECT_FLOAT_EQ(resume.button_height, 27.2f);
  EXPECT_FLOAT_EQ(resume.button_width, sheet.width_of(16, "Resume the world") + 36);
  EXPECT_FLOAT_EQ(resume.button_x, (1280 - resume.button_width) / 2);
  EXPECT_FLOAT_EQ(resume.panel_height, plain.panel_height + 33.2f);
}

TEST(PauseBanner, ALongNameOnANarrowScreenKeepsThePanelInsideAndShrinksTheSecondLine) {
  PauseSheet sheet;
  sheet.width = 320;
  const PauseState pause{std::string(60, 'W'),
                         "The world is held still until they resume. You can chat and look through your bag and map.",
                         true, false};
  const PauseBannerLayout layout = pause_banner(sheet.ctx(), pause);
  // Sixty wide letters far exceed the screen, so the width stops at the room of 288, which leaves
  // 16 on each side.
  EXPECT_FLOAT_EQ(layout.panel_width, 320 - 32);
  EXPECT_FLOAT_EQ(layout.panel_x, 16.0f);
  EXPECT_GE(layout.second_size, 9.0f);
  EXPECT_LT(layout.second_size, 14.0f);
  // A line a little too long shrinks by the ratio; a very long one stops at 9.
  const float w3 = sheet.width_of(14, pause.second);
  // 320 less 64 leaves 256 units for the second line: 32 stay free outside the panel and 32 inside
  // it.
  EXPECT_FLOAT_EQ(layout.second_size, std::max((320.0f - 64) * 14 / w3, 9.0f));
  const PauseState endless{"A", std::string(400, 'm'), true, false};
  EXPECT_FLOAT_EQ(pause_banner(sheet.ctx(), endless).second_size, 9.0f);
}

TEST(PauseBanner, DrawsTheFrameTheTitlePairAndTheButton) {
  PauseSheet sheet;
  // A scale of 2 makes a mix-up of units and pixels visible, which a scale of 1 would hide.
  sheet.p = 2;
  const PauseState pause{"Aldric", "The world is held still.", true, true};
  const PauseBannerLayout layout = pause_banner(sheet.ctx(), pause);
  sheet.draw([&](HudCtx& c) { draw_pause_banner(c, pause, layout); });
  const auto frames = sheet.boxes_of(pause_rgb(240, 192, 96));
  ASSERT_EQ(frames.size(), 2u);  // the panel's edge and the button's
  EXPECT_FLOAT_EQ(frames[0].rect[0], ui::draw::rnd(layout.panel_x * 2));
  // The panel's top of 12 units lands on pixel 24, and its dark inside, 3 units further down, on
  // pixel 30.
  EXPECT_FLOAT_EQ(frames[0].rect[1], 24.0f);
  EXPECT_FLOAT_EQ(frames[0].rect[3], ui::draw::rnd(layout.panel_height * 2));
  ASSERT_EQ(sheet.boxes_of(pause_rgb(10, 8, 6, 217)).size(), 1u);
  EXPECT_FLOAT_EQ(sheet.boxes_of(pause_rgb(10, 8, 6, 217))[0].rect[1], 30.0f);
  ASSERT_EQ(sheet.boxes_of(pause_rgb(42, 34, 24)).size(), 1u);
  EXPECT_FLOAT_EQ(frames[1].rect[3], ui::draw::rnd(27.2f * 2));
  // The name follows "Paused by " on one baseline; the pair is centred on the panel.
  const auto by = sheet.texts("Paused by "), name = sheet.texts("Aldric");
  ASSERT_EQ(by.size(), 1u);
  ASSERT_EQ(name.size(), 1u);
  EXPECT_FLOAT_EQ(by[0].quad.rect[1], name[0].quad.rect[1]);
  const float pair = sheet.width_of(22, "Paused by ") + sheet.width_of(22, "Aldric");
  // The recorded place is in pixels, so the expected start in units is doubled.
  EXPECT_NEAR(by[0].quad.rect[0], 2 * (layout.panel_x + layout.panel_width / 2 - pair / 2), 1e-3);  // pixels
  EXPECT_EQ(sheet.texts("Resume the world").size(), 1u);
  EXPECT_EQ(sheet.texts("The world is held still.").size(), 1u);
  // Without the right to resume: no button.
  const PauseState held{"Aldric", "The world is held still.", true, false};
  sheet.draw([&](HudCtx& c) { draw_pause_banner(c, held, pause_banner(c, held)); });
  EXPECT_TRUE(sheet.texts("Resume the world").empty());
  // Only the panel's own gold box is left.
  EXPECT_EQ(sheet.boxes_of(pause_rgb(240, 192, 96)).size(), 1u);
  // No banner at all when not paused.
  const PauseState running{};
  sheet.draw([&](HudCtx& c) { draw_pause_banner(c, running, pause_banner(c, running)); });
  EXPECT_TRUE(sheet.list.quads.empty());
}

// The name of the member who holds the world, as a hostile host gives it, is drawn as "?" glyphs where the
// font has none: the banner's title pair, its line and its button keep the places they have for such a name.
TEST(PauseBanner, AHostileHoldersNameBreaksNothingOfTheBanner) {
  // Runs the whole way from the members to the quads: the pause text, the banner's state, the
  // layout and the drawing. The player is the host, so the resume button is part of the
  // comparison. The quads are returned by value because the sheet ends with the call.
  const auto drawn = [](std::string_view name) {
    const std::vector<party::MemberView> members = {{.name = "Me", .id = 1, .host = true}, {.name = name, .id = 2}};
    party::PauseText text;
    party::paused_text(text, members, party::kPaused, 2, 1, ov_platform::input::InputDevice::KeyboardMouse);
    PauseState pause;
    pause_from_text(pause, text);
    PauseSheet sheet;
    sheet.draw([&](HudCtx& c) { draw_pause_banner(c, pause, pause_banner(c, pause)); });
    return sheet.list.quads;
  };
  for (const std::string& name : ov_app::testing::kHostileNames) {
    const auto hostile = drawn(name);
    EXPECT_FALSE(hostile.empty());
    // A hostile name must give the same quads as its drawn form written out as ordinary text. The
    // check that the list is not empty comes first, as two empty lists would also be equal.
    EXPECT_TRUE(ov_app::testing::same_quads(hostile, drawn(ov_app::testing::as_drawn(name))))
        << ov_base::debug_quoted(name);
  }
}

TEST(PauseWord, IsCentredInTheMiddleOfTheScreen) {
  PauseSheet sheet;
  sheet.draw([](HudCtx& c) { draw_pause_word(c); });
  const auto word = sheet.texts("Pause");
  ASSERT_EQ(word.size(), 1u);
  EXPECT_NEAR(word[0].quad.rect[0], 640 - sheet.width_of(48, "Pause") / 2, 1e-3);
  // For a text call rect[2] holds the letter size, here at a text scale and pixel scale of 1.
  EXPECT_FLOAT_EQ(word[0].quad.rect[2], 48.0f);
  EXPECT_EQ(word[0].quad.color, pause_rgb(242, 230, 204));
  EXPECT_EQ(word[0].style.outline_color, pause_rgb(0, 0, 0, 204));
}

TEST(CurtainNotice, FadesTheScreenAndPlacesItsLineAtFourFifths) {
  PauseSheet sheet;
  struct Case {
    float alpha;
    std::uint32_t byte;  // 0: nothing drawn
  };
  // NaN and negative values count as 0, and 3 is held at 1. Half gives 127.5, which rounds up to
  // 128.
  for (const Case c : {Case{0.0f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{-1.0f, 0}, Case{0.5f, 128},
                       Case{1.0f, 255}, Case{3.0f, 255}}) {
    SCOPED_TRACE(c.alpha);
    const CurtainNotice curtain{"Travelling to Harrowgate", c.alpha};
    sheet.draw([&](HudCtx& ctx) { draw_curtain(ctx, curtain); });
    if (c.byte == 0) {
      EXPECT_TRUE(sheet.list.quads.empty());
      EXPECT_TRUE(sheet.texts(curtain.text).empty());
      // The checks below would fail on the missing backdrop.
      continue;
    }
    const auto backdrop = sheet.boxes_of(pause_rgb(5, 6, 10, c.byte));
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_FLOAT_EQ(backdrop[0].rect[2], 1280.0f);
    EXPECT_FLOAT_EQ(backdrop[0].rect[3], 720.0f);
    const auto line = sheet.texts(curtain.text);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].quad.color, pause_rgb(244, 232, 200, c.byte));
    // rect[1] is the baseline itself, 590.4, not the top of a line box.
    EXPECT_FLOAT_EQ(line[0].quad.rect[1], 0.82f * 720);
  }
}

TEST(PhoneHint, TurnsThePhoneOnceAPeriodAndPlacesItsButtonOnTheEdge) {
  EXPECT_FLOAT_EQ(phone_turn(0.0), 0.0f);
  // 0.4 s is a sixth of the period, before the turn begins at a quarter.
  EXPECT_FLOAT_EQ(phone_turn(0.4), 0.0f);
  EXPECT_NEAR(phone_turn(1.2), 0.926, 1e-3);
  EXPECT_NEAR(phone_turn(1.2 + 2.4), 0.926, 1e-3);
  // 1.4 s is 0.583 of the period, past the turn's end at 0.55. The phone then stays on its side
  // until 2.4 s, where it snaps upright.
  EXPECT_FLOAT_EQ(phone_turn(1.4), 1.0f);
  EXPECT_FLOAT_EQ(phone_turn(2.39), 1.0f);
  EXPECT_FLOAT_EQ(phone_turn(2.4), 0.0f);
  EXPECT_FLOAT_EQ(phone_turn(std::numeric_limits<double>::quiet_NaN()), 0.0f);

  PauseSheet sheet;
  // One clock before the turn and one after it, so both resting positions are checked with exact
  // numbers.
  for (const double clock : {0.4, 1.4}) {
    SCOPED_TRACE(clock);
    sheet.draw([&](HudCtx& c) { draw_phone_hint(c, clock); });
    ASSERT_EQ(sheet.boxes_of(pause_rgb(10, 8, 6, 245)).size(), 1u);
    const auto phone = sheet.boxes_of(pause_rgb(20, 16, 12));
    ASSERT_EQ(phone.size(), 1u);
    EXPECT_EQ(phone[0].color2, pause_rgb(240, 192, 96));
    // The border is given in pixels: 3 units at a scale of 1.
    EXPECT_FLOAT_EQ(phone[0].a, 3.0f);
    const bool side = clock > 1.0;
    EXPECT_FLOAT_EQ(phone[0].rect[2], side ? 64.0f : 34.0f);
    EXPECT_FLOAT_EQ(phone[0].rect[3], side ? 34.0f : 64.0f);
    const OverlayQuad* dot = nullptr;
    for (const OverlayQuad& q : sheet.list.quads) {
      // The hint draws a single circle, the phone's button.
      if (q.kind == static_cast<std::uint32_t>(QuadKind::Circle)) dot = &q;
    }
    ASSERT_NE(dot, nullptr);
    const float dx = dot->rect[0] + dot->rect[2] / 2, dy = dot->rect[1] + dot->rect[3] / 2;
    // Half the long side less 7 is 32 − 7 = 25, to the right when turned and downwards when
    // upright. The phone's centre is (640, 288), as 288 is 0.4 × 720.
    EXPECT_FLOAT_EQ(dx, side ? 640.0f + 25 : 640.0f);
    EXPECT_FLOAT_EQ(dy, side ? 288.0f : 288.0f + 25);
    EXPECT_EQ(sheet.texts("Turn your phone sideways to play").size(), 1u);
  }
}

}  // namespace
}  // namespace ov_app::play::hud
