/*
 * Draws the law display into an in-memory quad list and call recording, then looks up the expected
 * texts and boxes by content and packed colour. A test sets fields on the sheet's view, draws, and
 * queries what that one frame left behind. The view, tick and input kind carry over to the next
 * draw, so later steps of a test rest on what earlier steps set or reset. The text functions and
 * the dialog layout are also called directly, without drawing.
 */
#include "ov_app/hud/law.hpp"

#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_app::play::hud::law {
namespace {

using ov_render::overlay::OverlayQuad;
using ov_render::overlay::QuadKind;
using ui::draw::PushRecording;
using ui::draw::rgba;

// The law display drawn on a screen of W × H units at pixel scale 1, its calls recorded.
struct LawSheet {
  ov_render::overlay::QuadList list;
  PushRecording recording;
  LawView view;
  std::array<std::string, 4> keys{"1", "2", "3", "4"};
  // Far enough above 0 that tests can place events in the past: the oldest tick used here is 1000
  // − 75 = 925.
  std::int64_t tick = 1000;
  std::uint8_t input_kind = 0;
  float width = 1280, height = 720;

  HudCtx ctx() { return HudCtx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, width, height}; }
  // Both stores are emptied first, so a query sees this frame alone and a text from the last draw
  // cannot satisfy `has`. The recording is registered outside the sheet through a pointer; it is
  // unset right after the draw, so that the pointer does not outlive the sheet and later measuring
  // adds nothing to it.
  void draw(bool touch = false) {
    list.reset();
    recording.clear();
    HudCtx c = ctx();
    ui::draw::set_recording(&recording);
    draw_law(c, {view, keys, tick, input_kind}, touch);
    ui::draw::set_recording(nullptr);
  }
  // Measures with the same context and font 0 as the drawing, so that an expected right-aligned
  // position follows the font's metrics instead of a fixed number.
  float width_of(float size, std::string_view text) {
    const HudCtx c = ctx();
    return ui::draw::text_width(c.ui, 0, size, text);
  }
  // Matches whole recorded texts, not parts: "4" does not match "2 hours of 4 behind the bars.". A
  // line drawn in several pieces must therefore be looked up piece by piece. The calls are
  // returned as copies and stay usable after the next draw.
  std::vector<PushRecording::Call> texts(std::string_view text) const {
    std::vector<PushRecording::Call> out;
    for (const auto& c : recording.calls) {
      if (c.op == PushRecording::Op::Text &&
          std::string_view(recording.text).substr(c.text_start, c.text_length) == text) {
        out.push_back(c);
      }
    }
    return out;
  }
  bool has(std::string_view text) const { return !texts(text).empty(); }
  // Compares the packed colour exactly, alpha included, so a faint box and an opaque one of the
  // same hue count apart. Pass the colour through `rgba` first, as the quads hold it packed.
  std::vector<OverlayQuad> boxes_of(std::uint32_t colour) const {
    std::vector<OverlayQuad> out;
    for (const OverlayQuad& q : list.quads) {
      if (q.kind == static_cast<std::uint32_t>(QuadKind::Box) && q.color == colour) out.push_back(q);
    }
    return out;
  }
};

TEST(LawDisplay, StandingText) {
  struct Case {
    double standing, factor;
    std::string_view text;
  };
  // The first two rows bracket the price threshold: ×1.04 gives no text at standing 0, while ×1.05
  // brings in the price clause and the standing 0 with it. The others fix the sign on positive
  // standings and the dropped trailing zeros, 1.10 printing as 1.1.
  const Case cases[] = {
      {0, 1.04, ""},
      {0, 1.05, "Harrowgate: standing 0 \u00b7 prices \u00d71.05"},
      {-2, 1.0, "Harrowgate: standing -2"},
      {2, 1.0, "Harrowgate: standing +2"},
      {-2.5, 1.10, "Harrowgate: standing -2.5 \u00b7 prices \u00d71.1"},
      {3, 2.0, "Harrowgate: standing +3 \u00b7 prices \u00d72"},
  };
  LawView view;
  view.here_name = "Harrowgate";
  for (const Case& c : cases) {
    view.here_standing = c.standing;
    view.price_factor = c.factor;
    EXPECT_EQ(standing_text(view), c.text);
  }
  // A standing of 4 would give a text by itself, so the empty result here comes from the missing
  // town.
  view.here_name.reset();
  view.here_standing = 4;
  EXPECT_EQ(standing_text(view), "");
}

TEST(LawDisplay, StatusLineWideAndTouch) {
  LawSheet sheet;
  sheet.view.watched = true;
  sheet.view.here_name = "Harrowgate";
  sheet.view.here_standing = 2;
  sheet.draw();
  const auto watched = sheet.texts("Watched");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].quad.color, rgba(0xE8D8B0E6));
  // The text ends 22 units from the right edge, at 1280 − 22 = 1258, so its left edge is that less
  // its measured width.
  EXPECT_NEAR(watched[0].quad.rect[0], 1280 - 22 - sheet.width_of(14, "Watched"), 1e-3);
  const auto standing = sheet.texts("Harrowgate: standing +2");
  ASSERT_EQ(standing.size(), 1u);
  EXPECT_EQ(standing[0].quad.color, rgba(0xE8D8B0BF));
  sheet.view.watched = false;
  sheet.draw();
  ASSERT_TRUE(sheet.has("Unseen"));
  EXPECT_EQ(sheet.texts("Unseen")[0].quad.color, rgba(0xE8D8B099));
  // In a cell there is no status: neither label is drawn.
  sheet.view.cell_label = "Harrowgate";
  sheet.view.cell_hours_left = 2;
  sheet.draw();
  EXPECT_FALSE(sheet.has("Unseen"));
  sheet.view.cell_label.reset();

  // Touch: one centred line; status 2 and no standing draws nothing, and the wanted list starts at 121.
  sheet.view.watched.reset();
  sheet.view.here_name.reset();
  sheet.view.wanted = {{"Harrowgate", 0, 12.5}, {"Brindle", 1, 40}};
  sheet.draw(true);
  // The town and the sum are separate texts because their colours differ, hence the trailing space
  // here and the separate lookup of "12.5 gold".
  const auto first = sheet.texts("Wanted in Harrowgate \u00b7 ");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(sheet.has("12.5 gold"));
  EXPECT_TRUE(sheet.has("40 gold"));
  EXPECT_EQ(first[0].quad.color, rgba(0xFF8A6AFF));
  EXPECT_EQ(sheet.texts("12.5 gold")[0].quad.color, rgba(0xF2C94CFF));
  const HudCtx c = sheet.ctx();
  // The list's first line has its top at 121 and a height of 1.2 × 13 = 15.6; `baseline` turns
  // that into the y at which the text is recorded.
  EXPECT_FLOAT_EQ(first[0].quad.rect[1], ui::draw::baseline(c.ui, 0, 121, 1.2f * 13, 13));
  // With a status the line is drawn and the list moves to 138.6.
  sheet.view.watched = true;
  sheet.draw(true);
  EXPECT_TRUE(sheet.has("Watched"));
  EXPECT_FLOAT_EQ(sheet.texts("Wanted in Harrowgate \u00b7 ")[0].quad.rect[1],
                  ui::draw::baseline(c.ui, 0, 138.6f, 1.2f * 13, 13));
  // A touch dialog above 143 hides the status line: a short screen holds the panel at 121..143.
  sheet.view.demand_by = "Osric";
  sheet.view.demand_town_name = "Harrowgate";
  sheet.view.demand_fine = 25;
  sheet.height = 400;
  const ChoiceLayout layout = choice_layout(sheet.ctx(), sheet.view, true);
  ASSERT_TRUE(layout.present);
  EXPECT_GE(layout.panel[1], 121.0f);
  EXPECT_LE(layout.panel[1], 143.0f);
  sheet.draw(true);
  // Taken from the computed layout instead of a fixed answer, so the check holds wherever in
  // 121..143 the panel lands. A top of exactly 143 would leave the status line visible.
  EXPECT_EQ(sheet.has("Watched"), !(layout.panel[1] < 143));
  // With touch and a dialog the wanted list gives way to it.
  EXPECT_FALSE(sheet.has("40 gold"));
}

TEST(LawDisplay, ChestHuntSeenBodyAndLock) {
  LawSheet sheet;
  sheet.view.kept_town_name = "Brindle";
  sheet.view.kept_things = 1;
  // Gold of 0 leaves out the gold clause, so the bracket reads "(1 thing)" with a singular noun.
  // The single watcher below likewise takes "has", and two take "have".
  sheet.view.kept_gold = 0;
  sheet.view.hunt_town_name = "Brindle";
  sheet.view.hunt_seers = 1;
  sheet.view.hunt_seen_now = true;
  sheet.draw();
  EXPECT_TRUE(sheet.has("The watch in Brindle keeps your things in its chest (1 thing)"));
  EXPECT_TRUE(sheet.has("The watch is after you \u00b7 Brindle"));
  EXPECT_TRUE(sheet.has("1 has you in sight"));
  sheet.view.kept_things = 3;
  sheet.view.kept_gold = 40;
  sheet.view.hunt_seers = 2;
  sheet.view.hunt_fighting = true;
  sheet.draw();
  EXPECT_TRUE(sheet.has("The watch in Brindle keeps your things in its chest (3 things, 40 gold)"));
  EXPECT_TRUE(sheet.has("Fighting the watch \u00b7 Brindle"));
  EXPECT_TRUE(sheet.has("2 have you in sight \u00b7 Y or sheathe to yield"));
  // The gamepad changes the yield hint from "Y or sheathe" to "X (sheathe)". The kind stays 1 for
  // the rest of this test, including the body's key cap further down.
  sheet.input_kind = 1;
  sheet.view.hunt_seen_now = false;
  sheet.view.kept_things = -4;  // the view's counts are signed: below 0 counts as none
  sheet.view.kept_gold = -1;
  sheet.draw();
  EXPECT_TRUE(sheet.has("Out of their sight \u00b7 X (sheathe) to yield"));
  EXPECT_TRUE(sheet.has("The watch in Brindle keeps your things in its chest (0 things)"));
  // `hunt_fighting` is still true from above, so this also shows that yielding takes precedence
  // over the fighting title.
  sheet.view.hunt_yielded = true;
  sheet.draw();
  EXPECT_TRUE(sheet.has("You yield to the watch of Brindle"));
  EXPECT_FALSE(sheet.has("Fighting the watch \u00b7 Brindle"));

  // "Seen!": opaque at once, 128 two seconds later, gone at 2.5 s.
  struct Seen {
    std::int64_t ago;
    std::uint32_t alpha;  // 0: not drawn
  };
  // At 30 ticks a second, 45 ticks are 1.5 s and still opaque, 60 are 2 s and half faded (127.5
  // rounded to 128), and 75 are 2.5 s and gone. With −3 the sighting lies in the future and
  // nothing is drawn.
  for (const Seen s : {Seen{0, 255}, Seen{45, 255}, Seen{60, 128}, Seen{75, 0}, Seen{-3, 0}}) {
    SCOPED_TRACE(s.ago);
    sheet.view.seen_tick = sheet.tick - s.ago;
    sheet.draw();
    const auto seen = sheet.texts("Seen!");
    if (s.alpha == 0) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    // Alpha sits in the top byte of the packed colour: the mask keeps the three colour bytes and
    // the shift puts the faded alpha in. The shadow must fade by the same amount, or it would
    // outlast the letters.
    EXPECT_EQ(seen[0].quad.color, (rgba(0xFF5A3AFF) & 0xFFFFFFu) | (s.alpha << 24));
    EXPECT_EQ(seen[0].style.shadow_color >> 24, s.alpha);
  }

  sheet.view.body_name = "Wat";
  sheet.draw();
  EXPECT_TRUE(sheet.has("The body of Wat"));
  EXPECT_TRUE(sheet.has("Y"));
  EXPECT_TRUE(sheet.has(" to search it"));
  sheet.view.body_flag = true;
  sheet.draw();
  EXPECT_FALSE(sheet.has(" to search it"));

  // The bar is 180 units wide at full progress: 0 still shows a sliver of 1 unit, 0.5 gives 90,
  // and 1.7 is held at 180. Its left edge stays at 640 − 90 = 550 throughout, so it grows to the
  // right.
  for (const double progress : {0.0, 0.5, 1.7}) {
    SCOPED_TRACE(progress);
    sheet.view.lock_progress = progress;
    sheet.draw();
    EXPECT_TRUE(sheet.has("Working the lock\u2026"));
    // The dialog's countdown bar has this same colour, so the count of one relies on no dialog
    // being set in this test.
    const auto fill = sheet.boxes_of(rgba(0xF0C060FF));
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_FLOAT_EQ(fill[0].rect[2], progress == 0 ? 1.0f : progress == 0.5 ? 90.0f : 180.0f);
    EXPECT_FLOAT_EQ(fill[0].rect[0], 640 - 90);
  }
}

TEST(GaolCell, LinesAndSleepingNotice) {
  struct Time {
    double hours;
    std::string_view lines, sleeping;
  };
  // Awake, 0.99 hours is "less than an hour"; asleep it is first rounded up to 1 and reads "1
  // hour". Zero stays 0 when rounded up, so both forms agree there.
  for (const Time t :
       {Time{1, "1 hour", "1 hour"}, Time{1.2, "2 hours", "2 hours"}, Time{0.99, "less than an hour", "1 hour"},
        Time{0.5, "less than an hour", "1 hour"}, Time{0, "less than an hour", "less than an hour"}}) {
    EXPECT_EQ(cell_time(t.hours, false), t.lines) << t.hours;
    EXPECT_EQ(cell_time(t.hours, true), t.sleeping) << t.hours;
  }
  LawSheet sheet;
  sheet.view.cell_label = "Harrowgate";
  // An escort that is present but empty still means the player is on his way to the cell, only
  // with no guard to name. Resetting the field, as done below, is what puts him behind the bars.
  sheet.view.cell_escort = "";
  sheet.draw();
  EXPECT_TRUE(sheet.has("To the cell, Harrowgate"));
  EXPECT_TRUE(sheet.has("Walk into the cell."));
  sheet.view.cell_escort = "Osric";
  sheet.draw();
  EXPECT_TRUE(sheet.has("Follow Osric of the watch, and walk in."));
  sheet.view.cell_escort.reset();
  sheet.view.cell_sentence_hours = 4;
  sheet.view.cell_hours_left = 1.2;
  sheet.draw();
  EXPECT_TRUE(sheet.has("The cell, Harrowgate"));
  EXPECT_TRUE(sheet.has("2 hours of 4 behind the bars."));
  EXPECT_TRUE(sheet.has(" Sleep on the straw \u00b7 hold Use at the door to work its lock"));
  EXPECT_TRUE(sheet.has("1")) << "the first key's cap";
  sheet.view.cell_door_open = true;
  sheet.draw();
  EXPECT_TRUE(sheet.has("The door stands open."));
  EXPECT_FALSE(sheet.has(" Sleep on the straw \u00b7 hold Use at the door to work its lock"));
  sheet.view.cell_door_open = false;
  sheet.view.cell_hours_left = 0;
  sheet.draw();
  EXPECT_TRUE(sheet.has("Your time is served. The watch is coming to let you out."));
  EXPECT_FALSE(sheet.has(" Sleep on the straw \u00b7 hold Use at the door to work its lock"));
  // Asleep: the darkening, the notice and its hint, no cell title; a dialog still comes above.
  sheet.view.cell_asleep = true;
  // Half an hour awake would read "less than an hour"; the sleeping notice rounds up, hence "1
  // hour left" below.
  sheet.view.cell_hours_left = 0.5;
  sheet.view.demand_by = "Osric";
  sheet.draw();
  EXPECT_FALSE(sheet.has("The cell, Harrowgate"));
  EXPECT_TRUE(sheet.has("Asleep on the straw\u2026"));
  EXPECT_TRUE(sheet.has(" \u00b7 1 hour left \u00b7 or move to wake"));
  ASSERT_EQ(sheet.boxes_of(rgba(0x000000E6)).size(), 1u);
  // Position in the quad list stands for drawing order, later quads lying on top. If the panel
  // were not drawn, its index would stay 0 and the comparison would fail.
  std::size_t dark = 0, panel = 0;
  for (std::size_t i = 0; i < sheet.list.quads.size(); ++i) {
    if (sheet.list.quads[i].color == rgba(0x000000E6)) dark = i;
    if (sheet.list.quads[i].color == rgba(0x140E0ADB)) panel = i;
  }
  EXPECT_GT(panel, dark);
}

TEST(LawChoice, PromptLabelsAndLayout) {
  LawView view;
  view.demand_by = "Osric";
  view.demand_town_name = "Harrowgate";
  view.demand_fine = 25;
  EXPECT_EQ(choice_prompt(view), "You owe 25 gold to Harrowgate.");
  view.demand_stolen = 1;
  EXPECT_EQ(choice_prompt(view), "You owe 25 gold to Harrowgate, and 1 stolen thing back.");
  view.demand_stolen = 3;
  EXPECT_EQ(choice_prompt(view), "You owe 25 gold to Harrowgate, and 3 stolen things back.");
  view.demand_stolen = -2;
  EXPECT_EQ(choice_prompt(view), "You owe 25 gold to Harrowgate.");
  EXPECT_EQ(choice_label(0, 25), "Pay 25 gold");
  EXPECT_EQ(choice_label(1, 25), "Go to the cell");
  EXPECT_EQ(choice_label(2, 25), "Run");
  EXPECT_EQ(choice_label(3, 25), "Fight");
  EXPECT_DEATH(choice_label(4, 25), "beyond the four");

  LawSheet sheet;
  EXPECT_FALSE(choice_layout(sheet.ctx(), sheet.view, false).present);
  const ChoiceLayout wide = choice_layout(sheet.ctx(), view, false);
  ASSERT_TRUE(wide.present);
  EXPECT_FLOAT_EQ(wide.panel[2], 340);
  EXPECT_FLOAT_EQ(wide.wrap_width, 308);
  // The panel keeps 28 units from the right edge: 1280 − 28 − 340 = 912. Inside it, two buttons
  // and a gap of 6 share the wrap width, (308 − 6) / 2 = 151, so the second column starts 157
  // after the first.
  EXPECT_FLOAT_EQ(wide.panel[0], 912);
  EXPECT_FLOAT_EQ(wide.buttons[0][2], 151);
  EXPECT_FLOAT_EQ(wide.buttons[1][0], 912 + 16 + 157);
  EXPECT_FLOAT_EQ(wide.buttons[2][1], wide.buttons[0][1] + 36);
  EXPECT_EQ(wide.lines, 1u);
  // Touch with labels too long for a quarter: two rows even without room under 143; the top stays in 121..143.
  view.demand_fine = 4000000000u;
  sheet.width = 700;
  sheet.height = 300;
  const ChoiceLayout touch = choice_layout(sheet.ctx(), view, true);
  EXPECT_FLOAT_EQ(touch.buttons[2][1], touch.buttons[0][1] + 36) << "two rows";
  EXPECT_GE(touch.panel[1], 121.0f);
  EXPECT_LE(touch.panel[1], 143.0f);
  // A prompt of five lines: sized for five, four drawn.
  view.demand_town_name = std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z') + " " +
                          std::string(30, 'w') + " " + std::string(30, 'v');
  sheet.width = 1280;
  sheet.height = 720;
  sheet.view = view;
  const ChoiceLayout tall = choice_layout(sheet.ctx(), view, false);
  ASSERT_GE(tall.lines, 5u);
  sheet.draw();
  std::size_t prompt_lines = 0;
  for (const auto& c : sheet.recording.calls) {
    // Opaque button labels share the prompt's colour, so the size of 18 is needed as well to count
    // prompt lines alone.
    if (c.op == PushRecording::Op::Text && c.quad.color == rgba(0xE8D8B0FF) && c.quad.rect[2] == 18) ++prompt_lines;
  }
  EXPECT_EQ(prompt_lines, 4u);
}

TEST(LawChoice, DrawsThePanelButtonsAndCountdown) {
  LawSheet sheet;
  sheet.view.demand_by = "Osric";
  sheet.view.demand_town_name = "Harrowgate";
  sheet.view.demand_fine = 25;
  sheet.view.demand_affordable = false;
  sheet.view.demand_until = sheet.tick + 30 * 40;  // 40 s: a full bar
  sheet.draw();
  const ChoiceLayout layout = choice_layout(sheet.ctx(), sheet.view, false);
  ASSERT_EQ(sheet.boxes_of(rgba(0x140E0ADB)).size(), 1u);
  EXPECT_EQ(sheet.boxes_of(rgba(0x140E0ADB))[0].a, 2.0f);
  EXPECT_TRUE(sheet.has("Osric of the watch"));
  EXPECT_TRUE(sheet.has("You owe 25 gold to Harrowgate."));
  // The pay button and its label are faint when the player cannot pay; the others stay opaque.
  EXPECT_EQ(sheet.boxes_of(rgba(0x2E221866)).size(), 1u);
  EXPECT_EQ(sheet.boxes_of(rgba(0x2E2218FF)).size(), 3u);
  EXPECT_EQ(sheet.texts("Pay 25 gold")[0].quad.color, rgba(0xE8D8B066));
  EXPECT_EQ(sheet.texts("Fight")[0].quad.color, rgba(0xE8D8B0FF));
  EXPECT_TRUE(sheet.has("4")) << "the fourth key's cap";
  auto bar = sheet.boxes_of(rgba(0xF0C060FF));
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_FLOAT_EQ(bar[0].rect[2], layout.wrap_width);
  EXPECT_FLOAT_EQ(bar[0].rect[1], layout.panel[1] + layout.panel[3] - 13);
  // Past the deadline: a one-pixel sliver. On touch no key caps.
  sheet.view.demand_until = sheet.tick - 10;
  // `draw` still passes `touch` as false, so the key caps vanish because of the input kind, not
  // the touch layout.
  sheet.input_kind = 2;
  sheet.draw();
  bar = sheet.boxes_of(rgba(0xF0C060FF));
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_FLOAT_EQ(bar[0].rect[2], 1.0f);
  EXPECT_FALSE(sheet.has("4"));
}

}  // namespace
}  // namespace ov_app::play::hud::law
