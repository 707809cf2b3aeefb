#include "ov_app/hud/atlas_ids.hpp"
#include "ov_app/hud/draw_hud.hpp"
#include "ov_app/hud/pause.hpp"

#include "ov_app/game/sync_hud.hpp"
#include "ov_app/testing/hostile_text.hpp"
#include "ov_app/testing/hud_fixture.hpp"
#include "ov_base/testing/counting_new.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_base/utf8.hpp"

#include "ov_render/face/overlay.hpp"
#include "ov_rules/items.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::play::hud {
namespace {

using ov_render::overlay::OverlayQuad;
using ov_render::overlay::QuadKind;
using ui::draw::PushRecording;

constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}

// One HUD drawn at pixel scale `p` over a screen of W × H units, its overlay calls recorded.
struct HudSheet {
  ov_render::overlay::QuadList list;
  HudState hud;
  HudFrame frame;
  HudScratch scratch;
  PushRecording recording;
  float width = 1280, height = 720, p = 1, touch_scale = 1;

  void draw() {
    list.reset();
    recording.clear();
    HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = p}, width, height};
    ui::draw::set_recording(&recording);
    draw_hud(ctx, hud, frame, {width * p, height * p}, scratch, touch_scale);
    ui::draw::set_recording(nullptr);
  }
  std::vector<OverlayQuad> of_kind(QuadKind kind) const {
    std::vector<OverlayQuad> out;
    for (const OverlayQuad& q : list.quads) {
      if (q.kind == static_cast<std::uint32_t>(kind)) out.push_back(q);
    }
    return out;
  }
  std::vector<OverlayQuad> boxes_of(std::uint32_t colour) const {
    std::vector<OverlayQuad> out;
    for (const OverlayQuad& q : of_kind(QuadKind::Box)) {
      if (q.color == colour) out.push_back(q);
    }
    return out;
  }
  // The recorded text calls whose text is `text`.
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
  std::vector<PushRecording::Call> panels(std::size_t id) const {
    std::vector<PushRecording::Call> out;
    for (const auto& c : recording.calls) {
      if (c.op == PushRecording::Op::Panel && c.id == id) out.push_back(c);
    }
    return out;
  }
};

TEST(HudBuild, VignetteStrengthAndMessageMode) {
  EXPECT_FLOAT_EQ(vignette_strength(2.0, 0.0), 0.8f);
  EXPECT_FLOAT_EQ(vignette_strength(0.5, 0.9), 0.5f);
  EXPECT_FLOAT_EQ(vignette_strength(0.0, 0.25), 0.25f);
  EXPECT_FLOAT_EQ(vignette_strength(0.0, std::nan("")), 0.0f);

  HudSheet sheet;
  sheet.draw();
  EXPECT_TRUE(sheet.of_kind(QuadKind::Vignette).empty()) << "no vignette with both at 0";

  sheet.hud.vignette_time = 2.0;
  sheet.frame.mode = 1;
  sheet.frame.message_text = "Press F to stop";
  sheet.frame.message_time = 0;
  sheet.draw();
  ASSERT_EQ(sheet.list.quads.size(), 1u) << "message mode at time 0: only the vignette";
  const OverlayQuad& v = sheet.list.quads[0];
  EXPECT_EQ(v.kind, static_cast<std::uint32_t>(QuadKind::Vignette));
  EXPECT_FLOAT_EQ(v.a, 0.8f);
  EXPECT_EQ(v.color, pack(160, 0, 0));
  EXPECT_EQ(v.rect, (std::array<float, 4>{0, 0, 1280, 720}));

  sheet.frame.message_time = 0.5;
  sheet.draw();
  const auto line = sheet.texts("Press F to stop");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].quad.color, pack(242, 230, 204, 128));
  EXPECT_TRUE(sheet.texts("Wake").empty());
  EXPECT_TRUE(sheet.panels(atlas_ids::kBar).empty()) << "nothing else of the HUD in message mode";
}

TEST(HudBuild, CrosshairAndHitMarkers) {
  HudSheet sheet;
  sheet.draw();
  const auto dark = sheet.boxes_of(pack(0, 0, 0, 128));
  const auto light = sheet.boxes_of(pack(240, 225, 190, 204));
  ASSERT_EQ(dark.size(), 1u);
  ASSERT_EQ(light.size(), 1u);
  EXPECT_EQ(dark[0].rect, (std::array<float, 4>{637, 357, 6, 6}));
  EXPECT_EQ(light[0].rect, (std::array<float, 4>{638, 358, 4, 4}));

  struct Case {
    std::uint8_t mark;
    float size;
    std::uint32_t colour;
  };
  for (const Case c : {Case{0, 14, pack(255, 230, 168)}, Case{1, 18, pack(255, 154, 106)}}) {
    sheet.p = 2;
    sheet.hud.hurt.hit_time = 0.1;
    sheet.hud.hurt.hit_mark = c.mark;
    sheet.draw();
    const auto diamonds = sheet.of_kind(QuadKind::Diamond);
    ASSERT_EQ(diamonds.size(), 1u);
    const float half = 0.7071f * c.size * 2 + 1;
    EXPECT_FLOAT_EQ(diamonds[0].uv[0], c.size * 2);
    EXPECT_FLOAT_EQ(diamonds[0].rect[0], 1280 - half);
    EXPECT_FLOAT_EQ(diamonds[0].rect[2], 2 * half);
    EXPECT_FLOAT_EQ(diamonds[0].a, 4);
    EXPECT_EQ(diamonds[0].color, c.colour);
    EXPECT_TRUE(sheet.boxes_of(pack(0, 0, 0, 128)).empty());
  }
  // Fallen or down: no aim at all.
  sheet.hud.hurt.hit_time = 0;
  sheet.frame.aim_hidden = true;
  sheet.draw();
  EXPECT_TRUE(sheet.boxes_of(pack(0, 0, 0, 128)).empty());
}

TEST(HudBuild, BarsWidthsFillsAndSliver) {
  EXPECT_EQ(bar_widths(2000), (std::array<float, 2>{306, 246}));
  EXPECT_EQ(bar_widths(500), (std::array<float, 2>{166, 136}));
  EXPECT_NEAR(bar_widths(1280)[0], 287.6f, 1e-3);

  HudSheet sheet;
  sheet.frame.health = 0;
  sheet.frame.max_health = 100;
  sheet.hud.hurt.trail = 0;
  sheet.draw();
  const auto trail = sheet.boxes_of(pack(232, 208, 160));
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].rect, (std::array<float, 4>{27, 659, 1, 14})) << "the health frame at (24, H - 64)";
  EXPECT_TRUE(sheet.boxes_of(pack(216, 72, 58)).empty()) << "no fill at health 0";
  ASSERT_EQ(sheet.panels(atlas_ids::kBar).size(), 2u);

  // Half health: a top band of 0.4 of 14 pixels (6) and the rest (8) below, 140.8 units wide.
  sheet.frame.health = 50;
  sheet.frame.stamina = 30;
  sheet.frame.max_stamina = 0;  // no most: no fill
  sheet.draw();
  const auto top = sheet.boxes_of(pack(216, 72, 58));
  const auto bottom = sheet.boxes_of(pack(168, 40, 30));
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(top[0].rect, (std::array<float, 4>{27, 659, 141, 6}));
  EXPECT_EQ(bottom[0].rect, (std::array<float, 4>{27, 665, 141, 8}));
  EXPECT_TRUE(sheet.boxes_of(pack(90, 168, 240)).empty());

  // Numbers that are no numbers draw as 0.
  sheet.frame.health = std::nan("");
  sheet.frame.stamina = std::numeric_limits<double>::infinity();
  sheet.frame.max_stamina = 100;
  sheet.hud.hurt.trail = std::nan("");
  sheet.draw();
  EXPECT_TRUE(sheet.boxes_of(pack(216, 72, 58)).empty());
  EXPECT_TRUE(sheet.boxes_of(pack(90, 168, 240)).empty());
  EXPECT_EQ(sheet.boxes_of(pack(232, 208, 160)).size(), 1u);

  // The healed frame while its flash is above 0.3 s, and a heal number "+12" rising.
  sheet.hud.hurt.amount_time = 0.31;
  sheet.hud.hurt.amounts = {{0.6, 12.3}};
  sheet.draw();
  EXPECT_EQ(sheet.panels(atlas_ids::kBarHealed).size(), 1u);
  const auto pop = sheet.texts("+12");
  ASSERT_EQ(pop.size(), 1u);
  EXPECT_EQ(pop[0].quad.color, pack(154, 238, 122, 128));
}

TEST(HudBuild, SlotColoursAndNumbers) {
  EXPECT_EQ(slot_icon_colour({0, 2, 0}, true, false, 100), pack(255, 186, 121));
  EXPECT_EQ(slot_icon_colour({0, 2, 0}, false, false, 100), pack(216, 138, 90));
  EXPECT_EQ(slot_icon_colour({50, 0, 6}, true, true, 10), pack(255, 230, 168, 115)) << "sheathed beats dimming";
  EXPECT_EQ(slot_icon_colour({10, 2, 1}, false, false, 10), pack(138, 184, 216)) << "cost equal to stamina";
  EXPECT_EQ(slot_icon_colour({10.5, 2, 1}, false, false, 10), pack(138, 184, 216, 89));
  EXPECT_EQ(slot_icon_colour({10.5, 1, 7}, false, false, 10), pack(232, 220, 192, 49));

  EXPECT_EQ(heal_text(12.3), "+12");
  EXPECT_EQ(heal_text(std::nan("")), "+0");
  EXPECT_EQ(gain_text(2.5), "+2.5");
  EXPECT_EQ(gain_text(9.96), "+10.0");
  EXPECT_EQ(gain_text(10.4), "+10");

  HudSheet sheet;
  sheet.frame.slots = {{0, 0, 6}, {0, 1, 7}, {25, 2, 0}};
  sheet.frame.selected_slot = 0;
  sheet.frame.sheathed = true;
  sheet.frame.coins = 42;
  sheet.frame.quick_item = 1;
  sheet.frame.quick_count = 3;
  sheet.frame.quick_label = "Q";
  sheet.draw();
  EXPECT_EQ(sheet.panels(atlas_ids::kSlotSheathed).size(), 1u);
  EXPECT_EQ(sheet.panels(atlas_ids::kSlot).size(), 2u);
  EXPECT_EQ(sheet.texts("1").size(), 1u);
  EXPECT_EQ(sheet.texts("3").size(), 2u) << "the third key digit and the quick item's count";
  EXPECT_EQ(sheet.texts("25").size(), 1u);
  EXPECT_EQ(sheet.texts("42").size(), 1u);
  // The bar ends 20 above the bottom: 3 slots of 52 with gaps of 6 centred.
  const auto slots = sheet.panels(atlas_ids::kSlot);
  EXPECT_FLOAT_EQ(slots[0].quad.rect[0], 640 - 84 + 58);
  EXPECT_FLOAT_EQ(slots[0].quad.rect[1], 720 - 20 - 52);
  const auto quick = sheet.panels(atlas_ids::kSlotQuick);
  ASSERT_EQ(quick.size(), 1u);
  EXPECT_FLOAT_EQ(quick[0].quad.rect[0], 640 + 84 + 15);

  // With touch controls the bar moves to the top at 80 %, without digits or the quick item.
  sheet.frame.touch = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("1").empty());
  EXPECT_TRUE(sheet.panels(atlas_ids::kSlotQuick).empty());
  EXPECT_FLOAT_EQ(sheet.panels(atlas_ids::kSlot)[0].quad.rect[1], 75);
}

TEST(HudBuild, SkillAndPartyRows) {
  HudSheet sheet;
  xp::XpBar bar;
  bar.skill = 2;
  bar.level = 7;
  bar.gained = 9.96;
  bar.alpha = 1;
  bar.shown = 0.5f;
  bar.flash = 0.84f;
  sheet.hud.xp.bars = {bar};
  sheet.draw();
  EXPECT_EQ(sheet.texts("Nature Magic").size(), 1u);
  EXPECT_EQ(sheet.texts("+10.0").size(), 1u);
  EXPECT_EQ(sheet.boxes_of(pack(255, 220, 120, 71)).size(), 1u) << "the flash at its peak";
  EXPECT_EQ(sheet.boxes_of(pack(240, 208, 112)).size(), 1u);

  sheet.hud.xp.bars[0].alpha = 0;
  sheet.draw();
  const auto hidden = sheet.texts("Nature Magic");
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].quad.color >> 24, 0u);
  EXPECT_FLOAT_EQ(hidden[0].quad.rect[0], 1280 - 14 - 190 + 214 + 2 + 8) << "slid out P + 24 beyond";

  sheet.hud.xp.bars.clear();
  party::RosterRow row;
  row.name = "Aude";
  row.state = 3;
  row.health = 0;
  sheet.hud.roster.rows = {row};
  sheet.hud.roster.count = 1;
  sheet.draw();
  const auto name = sheet.texts("Aude");
  ASSERT_EQ(name.size(), 1u);
  EXPECT_EQ(name[0].quad.color >> 24, 153u);
  EXPECT_EQ(sheet.texts("reconnecting").size(), 1u);
  const auto sliver = sheet.boxes_of(pack(200, 64, 44, 153));
  ASSERT_EQ(sliver.size(), 1u);
  EXPECT_FLOAT_EQ(sliver[0].rect[2], 1);

  // A well member shows its activity, "paused" in its place while paused; the leader's name follows a diamond.
  sheet.hud.roster.rows[0].state = 0;
  sheet.hud.roster.rows[0].activity = "fishing";
  sheet.draw();
  EXPECT_EQ(sheet.texts("fishing").size(), 1u);
  EXPECT_FLOAT_EQ(sheet.texts("Aude")[0].quad.rect[0], 12);
  EXPECT_TRUE(sheet.of_kind(QuadKind::Diamond).empty());
  sheet.hud.roster.rows[0].paused = true;
  sheet.hud.roster.rows[0].leader = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("fishing").empty());
  EXPECT_EQ(sheet.texts("paused").size(), 1u);
  EXPECT_FLOAT_EQ(sheet.texts("Aude")[0].quad.rect[0], 25.96f);
  std::size_t marks = 0;
  for (const OverlayQuad& q : sheet.of_kind(QuadKind::Diamond)) marks += q.color == pack(240, 192, 96) ? 1 : 0;
  EXPECT_EQ(marks, 1u);
}

// A member's name as a hostile host gives it (line breaks, a terminal's escapes, overrides) is drawn as the
// font draws characters it has no glyph for, a "?" each: its row, the word after it and the rows below keep
// the places they have for such a name.
TEST(HudBuild, AHostileMembersNameInTheRosterBreaksNothingOfItsLayout) {
  const auto drawn = [](std::string_view name) {
    HudSheet sheet;
    const std::vector<party::MemberView> members = {
        {.name = "Me", .id = 1}, {.name = name, .id = 2, .host = true}, {.name = "Ada", .id = 3, .absent = true}};
    party::roster(sheet.hud.roster, members, 1);
    sheet.hud.roster.rows[0].activity = "fishing";
    sheet.draw();
    return sheet.list.quads;
  };
  for (const std::string& name : ov_app::testing::kHostileNames) {
    EXPECT_TRUE(ov_app::testing::same_quads(drawn(name), drawn(ov_app::testing::as_drawn(name))))
        << ov_base::debug_quoted(name);
  }
}

TEST(HudBuild, RunLineBannersAndFeed) {
  HudSheet sheet;
  sheet.hud.status.camps_present = 1;
  sheet.hud.status.camps_cleared = 2;
  sheet.hud.status.enemies_killed = 9;
  sheet.hud.feed.danger_shown = true;
  sheet.hud.feed.danger_word = "perilous";
  sheet.hud.feed.danger_level = 14;
  sheet.hud.feed.danger_colour = {240, 96, 64, 255};
  sheet.hud.feed.danger_age = 4.1f;
  sheet.draw();
  EXPECT_EQ(sheet.texts("Camps cleared 2 \u00b7 Enemies killed 9").size(), 1u);
  const auto region = sheet.texts("Perilous country");
  ASSERT_EQ(region.size(), 1u);
  EXPECT_EQ(region[0].quad.color, pack(240, 96, 64, 255));
  sheet.hud.feed.danger_age = 4.5f;
  sheet.draw();
  const auto faded = sheet.texts("Perilous country");
  ASSERT_EQ(faded.size(), 1u);
  EXPECT_EQ(faded[0].quad.color >> 24, 0u) << "gone at 4.5 s";

  // The feed from the newest line up: an expired line keeps its place with nothing drawn.
  sheet.hud.feed.lines = {{"Older", 1, 0.5f, 0}, {"Gone", 1, 3.5f, 0}};
  sheet.draw();
  const auto gone = sheet.texts("Gone");
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].quad.color >> 24, 0u);
  const auto older = sheet.texts("Older");
  ASSERT_EQ(older.size(), 1u);
  const float line = 1.2f * 18;
  const float top = 720 - 122 - line - 4 - line;
  EXPECT_GT(older[0].quad.rect[1], top);
  EXPECT_LT(older[0].quad.rect[1], top + line);

  // A count above 1 reads "×n"; a line that would cross the upper limit stops the stack.
  sheet.hud.feed.lines = {{"Lowest", 1, 0.5f, 0}, {"Repeated", 3, 0.5f, 1}};
  sheet.frame.touch = true;
  sheet.height = 300;  // the stack starts at 150, the limit is 124: one line of 19.2 fits
  sheet.draw();
  const auto repeated = sheet.texts("Repeated \u00d73");
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].quad.color, pack(232, 216, 176));
  EXPECT_TRUE(sheet.texts("Lowest").empty());

  // The headline fades between 2.0 and 2.6 s: at 2.45 s a quarter is left.
  sheet.frame.touch = false;
  sheet.height = 720;
  sheet.hud.feed.banner = feed::Banner{"The Old Road", "Where the carts went", 2.45f};
  sheet.draw();
  const auto title = sheet.texts("The Old Road");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].quad.color >> 24, 64u);
  EXPECT_EQ(sheet.texts("Where the carts went").size(), 1u);
}

// A game coming in fades its "Loading…" curtain over the HUD, and the feed's first lines (the place found on
// arrival) show under it: at no height of the window do the letters of the curtain's line and of the feed's
// lines share a row of pixels, at pixel scale 1 and 2.
TEST(HudBuild, TheFeedUnderAFadingCurtainKeepsClearOfItsLineAtEveryHeight) {
  const auto rows = [](const std::vector<OverlayQuad>& quads, std::uint32_t rgb) {
    std::pair<float, float> span{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const OverlayQuad& q : quads) {
      if (q.kind != static_cast<std::uint32_t>(QuadKind::Text) || (q.color & 0xFFFFFFu) != rgb) continue;
      span.first = std::min(span.first, q.rect[1]);
      span.second = std::max(span.second, q.rect[1] + q.rect[3]);
    }
    return span;
  };
  int checked = 0;
  for (const float p : {1.0f, 2.0f}) {
    for (float height = 300; height <= 2160; height += 4) {
      HudSheet sheet;
      sheet.p = p;
      sheet.height = height;
      sheet.hud.feed.lines = {{"A wolf howls in the hills", 1, 0.2f, 0}, {"Found Vale End (M: map)", 1, 0.1f, 0}};
      sheet.frame.curtain = CurtainNotice{"Loading\u2026", 0.6f};
      sheet.draw();
      HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = sheet.list, .pixel_scale = p}, sheet.width, height};
      draw_curtain(ctx, *sheet.frame.curtain);
      const auto feed = rows(sheet.list.quads, pack(232, 220, 192, 0));
      const auto curtain = rows(sheet.list.quads, pack(244, 232, 200, 0));
      ASSERT_LT(curtain.first, curtain.second) << "the curtain's line is drawn at " << height;
      if (!(feed.first < feed.second)) continue;  // no feed line fits this screen
      ++checked;
      EXPECT_TRUE(feed.second <= curtain.first || curtain.second <= feed.first)
          << "height " << height << " at scale " << p << ": the feed's letters from " << feed.first << " to "
          << feed.second << " px, the curtain's from " << curtain.first << " to " << curtain.second;
    }
  }
  EXPECT_GT(checked, 800);
  // Without a curtain the stack's foot stays where it was.
  HudSheet plain;
  plain.hud.feed.lines = {{"Found Vale End (M: map)", 1, 0.1f, 0}};
  plain.draw();
  const auto line = plain.texts("Found Vale End (M: map)");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_GT(line[0].quad.rect[1], 720 - 122 - 1.2f * 18);
  EXPECT_LT(line[0].quad.rect[1], 720 - 122);
}

TEST(HudBuild, WavesRunLineAndOutcome) {
  struct Case {
    WavesRun run;
    std::uint8_t phase;
    std::string_view line;
  };
  const Case cases[] = {
      {{.wave = 3, .total = 10, .foes_left = 1}, 0, "Wave 3 of 10 \u00b7 1 foe left"},
      {{.wave = 3, .total = 10, .foes_left = 0}, 0, "Wave 3 of 10 \u00b7 0 foes left"},
      {{.wave = 4, .total = 0, .foes_left = 6}, 0, "Wave 4 \u00b7 6 foes left"},
      {{.wave = 0, .total = 10, .countdown = 4.2, .before_first = true}, 1, "First wave in 5 s"},
      {{.wave = 3, .total = 10, .countdown = 4.2}, 1, "Wave 3 of 10 cleared \u00b7 next in 5 s"},
      {{.wave = 3, .total = 0, .countdown = -2.0}, 1, "Wave 3 cleared \u00b7 next in 0 s"},
      {{.wave = 3, .total = 0, .countdown = std::numeric_limits<double>::quiet_NaN()}, 1,
       "Wave 3 cleared \u00b7 next in 0 s"},
  };
  std::string line;
  for (const Case& c : cases) {
    run_line(c.run, c.phase, line);
    EXPECT_EQ(line, c.line);
  }
  WavesRun run{.run_time = 3725.5, .final_wave = 7, .killed = 31};
  outcome_summary(run, line);
  EXPECT_EQ(line, "Wave 7 \u00b7 31 killed \u00b7 62:05");
  run.run_time = -5;
  outcome_summary(run, line);
  EXPECT_EQ(line, "Wave 7 \u00b7 31 killed \u00b7 0:00");

  HudSheet sheet;
  sheet.hud.status.waves_phase = 0;
  sheet.hud.waves = {.wave = 3, .total = 10, .foes_left = 1};
  sheet.draw();
  const auto wave = sheet.texts("Wave 3 of 10 \u00b7 1 foe left");
  ASSERT_EQ(wave.size(), 1u);
  EXPECT_EQ(wave[0].quad.color, pack(240, 192, 96));
  EXPECT_TRUE(sheet.texts("Victory").empty());
  sheet.hud.waves.outcome = 1;
  sheet.hud.waves.restart_pending = true;
  sheet.hud.waves.restart_countdown = 9.1;
  sheet.hud.status.camps_present = 1;
  sheet.hud.status.camps_cleared = 2;
  sheet.draw();
  ASSERT_EQ(sheet.texts("Victory").size(), 1u);
  EXPECT_EQ(sheet.texts("Victory")[0].quad.color, pack(232, 216, 176));
  EXPECT_FLOAT_EQ(sheet.texts("Victory")[0].quad.rect[2], 72.0f);  // min(72, max(32, 0.06 W))
  EXPECT_EQ(sheet.texts("A new run begins in 10 s").size(), 1u);
  // The camps line follows the wave line, one line box lower.
  const auto camps = sheet.texts("Camps cleared 2 \u00b7 Enemies killed 0");
  ASSERT_EQ(camps.size(), 1u);
  EXPECT_GT(camps[0].quad.rect[1], sheet.texts("Wave 3 of 10 \u00b7 1 foe left")[0].quad.rect[1]);
  sheet.hud.waves.outcome = 0;
  sheet.draw();
  ASSERT_EQ(sheet.texts("Defeated").size(), 1u);
  EXPECT_EQ(sheet.texts("Defeated")[0].quad.color, pack(216, 128, 112));
  // Without waves no outcome banner is drawn.
  sheet.hud.status.waves_phase = 2;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("Defeated").empty());
  EXPECT_EQ(sheet.texts("Camps cleared 2 \u00b7 Enemies killed 0").size(), 1u);
}

TEST(HudBuild, ChannelDisplayTakesThePromptsPlace) {
  HudSheet sheet;
  sheet.frame.prompt = ActionPrompt{.kind = ActionPrompt::Kind::OpenChest};
  sheet.frame.use_label = "E";
  sheet.draw();
  EXPECT_EQ(sheet.texts("Open the chest").size(), 1u);
  sheet.hud.channel.activity = 3;
  sheet.hud.channel.title = "Fishing";
  sheet.hud.channel.hint = {key_piece("E"), text_piece(" to reel in")};
  sheet.hud.channel.progress_shown = 1;
  sheet.hud.channel.progress = 0.0f;
  sheet.draw();
  const auto title = sheet.texts("Fishing");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].quad.color, pack(240, 192, 96));
  EXPECT_EQ(sheet.texts(" to reel in").size(), 1u);
  EXPECT_TRUE(sheet.texts("Open the chest").empty()) << "no prompt under the channel display";
  // The bar: its frame, its track and a fill of at least one pixel at progress 0.
  const float yh = 720 - 150 - 20 - 1.2f * 18, yp = yh + 1.2f * 18 + 8;
  const auto frames = sheet.boxes_of(pack(26, 20, 14));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_FLOAT_EQ(frames[0].rect[0], 640 - 112);
  EXPECT_FLOAT_EQ(frames[0].rect[2], 224);
  const auto fill = sheet.boxes_of(pack(122, 208, 106));
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_FLOAT_EQ(fill[0].rect[2], 1.0f);
  EXPECT_FLOAT_EQ(fill[0].rect[1], ui::draw::rnd(yp));
  sheet.hud.channel.progress = 0.5f;
  sheet.hud.channel.warning = true;
  sheet.draw();
  EXPECT_FLOAT_EQ(sheet.boxes_of(pack(122, 208, 106))[0].rect[2], 110.0f);
  EXPECT_EQ(sheet.texts("Fishing")[0].quad.color, pack(200, 64, 44));
  // Without the bar the stack sits 20 units lower; the fallen screen goes before it.
  sheet.hud.channel.progress_shown = 0;
  sheet.draw();
  EXPECT_TRUE(sheet.boxes_of(pack(122, 208, 106)).empty());
  sheet.frame.fallen = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("Fishing").empty());
  EXPECT_EQ(sheet.texts("You have fallen").size(), 1u);
}

TEST(HudBuild, EmoteAndCallWheel) {
  EXPECT_FLOAT_EQ(wheel_diameter(1280, 720), 400);
  EXPECT_FLOAT_EQ(wheel_diameter(711, 400), 344);
  constexpr std::string_view kEmotes[8] = {"Wave", "Cheer", "Point", "Salute", "Sit", "Dance", "Laugh", "Bow"};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(wheel_label(0, i), kEmotes[i]) << i;
  EXPECT_EQ(wheel_label(1, 3), "Enemies here");
  EXPECT_EQ(wheel_label(1, 7), "Sorry!");
  HudSheet sheet;
  sheet.frame.prompt = ActionPrompt{.kind = ActionPrompt::Kind::OpenChest};
  sheet.hud.wheel = {.open = 0, .chosen = 0, .kind = 1, .mounted = true, .input_kind = 1};
  sheet.draw();
  // The hint wraps to 0.38 D: its lines follow each other in the recorded texts.
  EXPECT_NE(sheet.recording.text.find("View"), std::string::npos);
  EXPECT_NE(sheet.recording.text.find("Point the"), std::string::npos);
  EXPECT_TRUE(sheet.texts("Open the chest").empty()) << "the wheel takes the prompt's place";
  EXPECT_TRUE(sheet.texts("1").empty()) << "digits only with keys";
  // The call wheel is never dimmed on horseback.
  EXPECT_EQ(sheet.texts("Thanks!")[0].quad.color, pack(255, 242, 208));
  sheet.hud.wheel.kind = 0;
  sheet.draw();
  EXPECT_NE(sheet.recording.text.find("LB"), std::string::npos);
  EXPECT_NE(sheet.recording.text.find("right"), std::string::npos);
  // Dance chosen on horseback: dimmed, and the centre says why.
  sheet.hud.wheel.open = 1;
  sheet.hud.wheel.chosen = 5;
  sheet.hud.wheel.input_kind = 0;
  sheet.draw();
  const auto dance = sheet.texts("Dance");
  ASSERT_EQ(dance.size(), 1u);
  EXPECT_EQ(dance[0].quad.color, pack(255, 230, 168, 102));
  EXPECT_FLOAT_EQ(dance[0].quad.rect[2], 1.08f * 14);
  EXPECT_EQ(sheet.texts("Not on horseback").size(), 1u);
  EXPECT_EQ(sheet.texts("1").size(), 1u);
  EXPECT_EQ(sheet.texts("8").size(), 1u);
  sheet.hud.wheel.chosen = 0;
  sheet.draw();
  const auto wave = sheet.texts("Wave");
  ASSERT_EQ(wave.size(), 2u) << "the item and the centre";
  EXPECT_FLOAT_EQ(wave[1].quad.rect[2], 20);
  // On a short layout the items shrink.
  sheet.height = 400;
  sheet.width = 711;
  sheet.draw();
  EXPECT_FLOAT_EQ(sheet.texts("Cheer")[0].quad.rect[2], 11);
}

TEST(HudBuild, FallenScreenWordsAndOrder) {
  EXPECT_EQ(wake_label(std::nullopt), "Wake");
  EXPECT_EQ(wake_label(std::string("the shrine")), "Wake at the shrine");
  EXPECT_EQ(wake_label(std::string("Harrowgate")), "Wake in Harrowgate");
  EXPECT_EQ(fallen_body(std::nullopt), "What you wear stays with you.");
  EXPECT_EQ(fallen_body(std::string("nothing")),
            "You carry nothing that would stay behind. What you wear stays with you.");
  EXPECT_EQ(fallen_body(std::string("5 gold and 2 things")),
            "Your pack (5 gold and 2 things) stays here in a sack, marked on your map. What you wear stays with you.");

  HudSheet sheet;
  sheet.frame.fallen = true;
  sheet.frame.use_label = "E";
  sheet.frame.wake_place = "the shrine";
  sheet.frame.prompt = ActionPrompt{.kind = ActionPrompt::Kind::Mount};
  sheet.draw();
  EXPECT_EQ(sheet.texts("You have fallen").size(), 1u);
  EXPECT_EQ(sheet.texts("Wake at the shrine").size(), 1u);
  EXPECT_TRUE(sheet.texts("Mount").empty()) << "the fallen screen takes the prompt's place";
  EXPECT_TRUE(sheet.boxes_of(pack(0, 0, 0, 128)).empty());

  // Suppressed: on to the prompt; hidden: nothing there.
  sheet.frame.fallen_suppressed = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("You have fallen").empty());
  EXPECT_EQ(sheet.texts("Mount").size(), 1u);
  sheet.frame.hidden = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("Mount").empty());
}

TEST(HudBuild, InfoLinesAndVoice) {
  HudSheet sheet;
  sheet.hud.info_line1 = "60 fps";
  sheet.hud.info_line2 = "Second";
  sheet.hud.top_notice = "The world is paused";
  sheet.hud.voice_active = true;
  sheet.draw();
  EXPECT_TRUE(sheet.texts("60 fps").empty()) << "line 1 only with the info flag";
  EXPECT_EQ(sheet.texts("Second").size(), 1u);
  EXPECT_EQ(sheet.texts("The world is paused").size(), 1u);
  EXPECT_EQ(sheet.of_kind(QuadKind::Circle).size(), 1u);
  sheet.frame.info_lines = true;
  sheet.draw();
  EXPECT_EQ(sheet.texts("60 fps").size(), 1u);

  // Chat on touch: no aim, bars or feed, but the info lines stay.
  sheet.frame.chat_on_touch = true;
  sheet.hud.feed.lines = {{"Hidden", 1, 0, 0}};
  sheet.draw();
  EXPECT_TRUE(sheet.panels(atlas_ids::kBar).empty());
  EXPECT_TRUE(sheet.texts("Hidden").empty());
  EXPECT_EQ(sheet.texts("Second").size(), 1u);
}

// With the chat open over the touch controls, the law display is still drawn, over the name tags and under
// the prompt, as it is without the chat.
TEST(HudBuild, TheLawDisplayStaysWhileTheChatIsOpenOnTouch) {
  HudSheet sheet;
  ov_app::testing::hud_fixture("law", sheet.hud, sheet.frame);
  sheet.frame.touch = true;
  sheet.draw();
  const std::size_t shown = sheet.texts("Watched").size();
  ASSERT_EQ(shown, 1u);
  sheet.frame.chat_on_touch = true;
  sheet.draw();
  EXPECT_EQ(sheet.texts("Watched").size(), shown);
  EXPECT_TRUE(sheet.panels(atlas_ids::kBar).empty()) << "the bars stay hidden";
}

// Once warm, a frame of the fullest HUD, of the law display (watched, wanted, hunted, seen, the dialog) and of
// the sleeping cell formats its texts into the kept scratch: no allocation.
TEST(HudBuild, AWarmFrameAllocatesNothing) {
  for (const std::string_view name : {"full", "law", "cell", "hud-touch"}) {
    HudState hud;
    HudFrame frame;
    HudScratch scratch;
    ov_app::testing::hud_fixture(name, hud, frame);
    ov_render::overlay::QuadList list;
    const auto draw = [&] {
      list.reset();
      HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, 1280, 720};
      draw_hud(ctx, hud, frame, {1280, 720}, scratch);
    };
    for (int i = 0; i < 3; ++i) draw();
    const std::size_t before = ov_base::testing::allocations();
    draw();
    EXPECT_EQ(ov_base::testing::allocations() - before, 0u) << name;
    EXPECT_GT(list.quads.size(), 10u) << name;
  }
}

// A skill row's gain with one decimal is written as {fmt}'s "{:.1f}" writes it, halves included: every
// eighth from −40 to 10 (the exact ties among them), tenths and their neighbours, and −0.
TEST(HudBuild, AGainIsWrittenWithOneDecimalAsTheFormatWouldWriteIt) {
  std::vector<double> gains = {-0.0, 0.0, -0.04, -0.05, 9.94, 9.95, 9.96, 9.9999};
  for (int k = -320; k < 80; ++k) {
    gains.push_back(k / 8.0);
    gains.push_back(std::nextafter(k / 10.0, 100.0));
    gains.push_back(std::nextafter(k / 10.0, -100.0));
    gains.push_back(k / 20.0);
  }
  for (const double g : gains) {
    if (!(g < 10)) continue;
    EXPECT_EQ(gain_text(g), fmt::format("+{:.1f}", g)) << g;
  }
}

// Every fixture drawn at three scales gives the very quads it gave when these digests were taken, field by
// field: work done to make the HUD build cheaper must not move a pixel, a colour or a clip.
TEST(HudBuild, TheFixturesDrawThePinnedQuads) {
  struct Case {
    std::string_view fixture;
    float width, height, p, text_scale;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"full", 1280, 720, 1, 1, 172930796351108984u},
      {"full", 1522.4f, 856.35f, 1.6817929f, 1, 13174904927453121295u},
      {"full", 640, 400, 1, 1.25f, 16375002323690381772u},
      {"hud", 1280, 720, 1, 1, 18283376578323884136u},
      {"hud-touch", 1280, 720, 1, 1, 7149231169805234957u},
      {"hud-touch", 900, 480, 1.5f, 1, 1378310425518661173u},
      {"hud-small", 800, 450, 1, 1, 7792137424464393532u},
      {"fallen", 1280, 720, 1.25f, 1, 12472419267129015596u},
      {"law", 1280, 720, 1, 1, 14914667914854770064u},
      {"law", 700, 600, 1.3f, 1.1f, 11883514264769124715u},
      {"cell", 1280, 720, 1, 1, 14397432886865516426u},
      {"wheel", 1280, 720, 1, 1, 2957301235150562411u},
      {"wheel", 600, 400, 2, 1, 10753475155928410292u},
      {"message", 1280, 720, 1, 1, 17684232402462073375u},
  };
  for (const Case& c : cases) {
    HudState hud;
    HudFrame frame;
    HudScratch scratch;
    ov_app::testing::hud_fixture(c.fixture, hud, frame, {c.width, c.height});
    ov_render::overlay::QuadList list;
    HudCtx ctx{{.text_scale = c.text_scale, .font = 0, .overlay = list, .pixel_scale = c.p}, c.width, c.height};
    draw_hud(ctx, hud, frame, {c.width * c.p, c.height * c.p}, scratch, c.p);
    ov_base::testing::Digest d;
    d.word(list.quads.size());
    for (const OverlayQuad& q : list.quads) {
      for (const float v : q.rect) d.number(v);
      for (const float v : q.uv) d.number(v);
      d.word(q.color);
      d.word(q.color2);
      d.word(q.kind);
      d.number(q.a);
      d.number(q.b);
      d.word(q.layer);
      for (const float v : q.clip) d.number(v);
    }
    EXPECT_EQ(d.value(), c.digest) << c.fixture << " at " << c.width << " x " << c.height << ", p " << c.p
                                   << ", text scale " << c.text_scale << " (" << list.quads.size() << " quads)";
  }
}

// Every quad of a HUD goes through the drawing layer, so a recording of a drawing replays to the very same
// quads: the frame's words are read back from such recordings, and a push that bypassed the layer (a plate's
// bar, a tag's speaking disc) would go missing there.
TEST(HudBuild, ARecordedHudReplaysToTheSameQuads) {
  for (const std::string_view name : {"full", "law", "cell", "hud-touch", "fallen", "wheel", "message"}) {
    HudSheet sheet;
    ov_app::testing::hud_fixture(name, sheet.hud, sheet.frame);
    sheet.draw();
    ov_render::overlay::QuadList again;
    ui::draw::replay(sheet.recording, again);
    ASSERT_EQ(again.quads.size(), sheet.list.quads.size()) << name;
    for (std::size_t i = 0; i < again.quads.size(); ++i) {
      const OverlayQuad& a = again.quads[i];
      const OverlayQuad& b = sheet.list.quads[i];
      const bool same = a.rect == b.rect && a.uv == b.uv && a.color == b.color && a.color2 == b.color2 &&
                        a.kind == b.kind && a.a == b.a && a.b == b.b && a.layer == b.layer && a.clip == b.clip;
      ASSERT_TRUE(same) << name << ": quad " << i << " of kind " << b.kind;
    }
  }
}

TEST(HudPromptRows, ActionPromptPieces) {
  using P = PromptPiece::Kind;
  using K = ActionPrompt::Kind;
  std::vector<PromptPiece> row;
  const auto potion = static_cast<std::uint8_t>(*ov_rules::items::find_item_kind("healthPotion"));
  const auto ring = static_cast<std::uint8_t>(*ov_rules::items::find_item_kind("ringVigour"));

  action_prompt_pieces({.kind = K::PickUp, .count = 1, .item = potion}, "E", row);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].kind, P::Key);
  EXPECT_EQ(row[0].text, "E");
  EXPECT_EQ(row[1].text, "Pick up ");
  EXPECT_EQ(row[2].kind, P::Coloured);
  EXPECT_EQ(row[2].text, "Health potion");
  EXPECT_EQ(row[2].colour, 0xC8C2B4u);
  action_prompt_pieces({.kind = K::PickUp, .count = 5, .item = potion}, "E", row);
  EXPECT_EQ(row[2].text, "Health potion \u00d75");
  action_prompt_pieces({.kind = K::PickUp, .count = 25, .item = 0}, "E", row);
  EXPECT_EQ(row[2].text, "25 gold");
  EXPECT_EQ(row[2].colour, 0xF2CF4Au);
  EXPECT_EQ(item_label_colour(potion, 7), 0xB46CF0u) << "rarity 7 holds at masterwork";
  EXPECT_EQ(item_label_colour(potion, 1), 0x6FD06Au);
  EXPECT_EQ(item_label_colour(ring, 0), 0xF0B050u);

  action_prompt_pieces({.kind = K::Revive, .name = "Aude"}, "E", row);
  EXPECT_EQ(row.size(), 2u);
  action_prompt_pieces({.kind = K::Revive, .name = "Aude", .progress = 0.4}, "E", row);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[2].kind, P::Bar);
  EXPECT_FLOAT_EQ(row[2].value, 0.4f);
  action_prompt_pieces({.kind = K::Barred}, "E", row);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].text, "Barred for the night");
  action_prompt_pieces({.kind = K::Barred, .flag = true}, "E", row);
  EXPECT_EQ(row.size(), 3u);
  action_prompt_pieces({.kind = K::OpenDoor, .flag = true}, "E", row);
  EXPECT_EQ(row[1].text, "Open the hatch");
  action_prompt_pieces({.kind = K::Scroll, .name = "Aude"}, "E", row);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].kind, P::Accent);
  EXPECT_EQ(row[0].text, "Aude has fallen: a Scroll of Resuscitation would raise them");
}

TEST(HudPromptRows, RowWidthsBarsAndColours) {
  ov_render::overlay::QuadList list;
  HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, 1280, 720};
  // A one-letter key gets the least cap, 1.4 f, and its gap.
  const std::vector<PromptPiece> key = {key_piece("E")};
  EXPECT_FLOAT_EQ(piece_row_width(ctx, key, 18), 1.4f * 18 + 6);
  const float wide = ui::draw::text_width(ctx.ui, 0, 18, "Backspace");
  EXPECT_FLOAT_EQ(piece_row_width(ctx, std::vector<PromptPiece>{key_piece("Backspace")}, 18), wide + 12 + 6);

  struct Case {
    float value;
    float width;
  };
  for (const Case c : {Case{1.5f, 90}, Case{0, 1}, Case{0.5f, 45}, Case{std::nanf(""), 1}}) {
    list.reset();
    const std::vector<PromptPiece> bar = {{PromptPiece::Kind::Bar, {}, 0, c.value}};
    draw_piece_row(ctx, bar, 640, 600, 18);
    ASSERT_EQ(list.quads.size(), 3u);
    EXPECT_EQ(list.quads[2].color, pack(0x7A, 0xD0, 0x6A)) << c.value;
    EXPECT_FLOAT_EQ(list.quads[2].rect[2], c.width) << c.value;
    EXPECT_FLOAT_EQ(list.quads[0].rect[0], 600) << "centred: 640 − 100 / 2 + 10";
  }
  list.reset();
  PushRecording recording;
  ui::draw::set_recording(&recording);
  draw_piece_row(ctx, std::vector<PromptPiece>{{PromptPiece::Kind::Coloured, "Lantern", 0xC8C2B4, 0}}, 640, 600, 18);
  ui::draw::set_recording(nullptr);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0].quad.color, pack(0xC8, 0xC2, 0xB4));
}

TEST(HudPromptRows, KeyHintsAndGlyphs) {
  HudSheet sheet;
  HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = sheet.list, .pixel_scale = 1}, 1280, 720};
  const float h = 1.2f * 20;
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::Key, "E", 0}, h), h) << "a one-letter key";
  const float long_key = ui::draw::text_width(ctx.ui, 0, 14, "Backspace") + 12;
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::Key, "Backspace", 0}, h), std::max(long_key, h));
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::Pad, {}, 10}, h), h);
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::Pad, {}, 4}, h), 1.3f * h);
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::Pad, {}, 5}, h), 1.3f * h);
  EXPECT_FLOAT_EQ(key_glyph_width(ctx, {KeyGlyph::Kind::None, {}, 0}, h), 0.0f);

  // Without a glyph the hint is centred on its label alone, in A89878.
  sheet.list.reset();
  sheet.recording.clear();
  ui::draw::set_recording(&sheet.recording);
  draw_key_hint(ctx, 640, 100, 15, {}, " · or move to wake");
  ui::draw::set_recording(nullptr);
  const auto alone = sheet.texts(" · or move to wake");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_NEAR(alone[0].quad.rect[0], 640 - ui::draw::text_width(ctx.ui, 0, 15, " · or move to wake") / 2, 1e-3);
  EXPECT_EQ(alone[0].quad.color, pack(0xA8, 0x98, 0x78));
  // A tap pill: its box, "Tap" in it, the label right after it.
  sheet.list.reset();
  sheet.recording.clear();
  ui::draw::set_recording(&sheet.recording);
  draw_key_hint(ctx, 640, 100, 20, {KeyGlyph::Kind::Tap, {}, 0}, " to wake");
  ui::draw::set_recording(nullptr);
  const auto pill = sheet.boxes_of(pack(0x1A, 0x14, 0x10));
  ASSERT_EQ(pill.size(), 1u);
  EXPECT_FLOAT_EQ(pill[0].b, h / 2);
  EXPECT_EQ(sheet.texts("Tap").size(), 1u);
  const auto label = sheet.texts(" to wake");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_NEAR(label[0].quad.rect[0], pill[0].rect[0] + key_glyph_width(ctx, {KeyGlyph::Kind::Tap, {}, 0}, h), 1.0);
}

TEST(HudWrappedText, CountsAndDrawing) {
  ov_render::overlay::QuadList list;
  HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = list, .pixel_scale = 1}, 1280, 720};
  const float word = ov_render::overlay::text_width(0, 18, "WWWW").first;
  EXPECT_EQ(feed::wrapped_line_count("", 0, 100, 18, 1), 1u);
  EXPECT_FLOAT_EQ(feed::draw_wrapped(ctx, 640, 100, 50, 18, 0xFFFFFFFF, {}, ""), 50);
  EXPECT_TRUE(list.quads.empty());
  // Each word alone is wider than the most: one line a word, never split.
  const std::string eight = "WWWW WWWW WWWW WWWW WWWW WWWW WWWW WWWW";
  EXPECT_EQ(feed::wrapped_line_count(eight, 0, word * 0.5f, 18, 1), 8u);
  EXPECT_FLOAT_EQ(feed::draw_wrapped(ctx, 640, word * 0.5f, 50, 18, 0xFFFFFFFF, {}, eight), 50 + 6 * 1.2f * 18);
  // Two words to a line, the last one alone.
  EXPECT_EQ(feed::wrapped_line_count("WWWW WWWW WWWW", 0, word * 2.5f, 18, 1), 2u);
  EXPECT_EQ(feed::wrapped_line_count("WWWW WWWW WWWW", 0, word * 4, 18, 1), 1u);
  // Two spaces make an empty word between them, which may start a line.
  EXPECT_EQ(feed::wrapped_line_count("WWWW  WWWW", 0, word * 0.5f, 18, 1), 3u);
  // The text scale widens the drawn size.
  EXPECT_EQ(feed::wrapped_line_count("WWWW WWWW", 0, word * 2.5f, 18, 2), 2u);
}

// The sprite calls, in order, as (icon, size).
std::vector<std::pair<std::uint32_t, float>> sprites_of(const HudSheet& sheet) {
  std::vector<std::pair<std::uint32_t, float>> out;
  for (const auto& c : sheet.recording.calls) {
    if (c.op == PushRecording::Op::Sprite) out.emplace_back(c.id, c.quad.rect[2]);
  }
  return out;
}

TEST(HudTouch, ButtonsDrawAsDiscsOrRoundedSquaresWithTheirIcons) {
  HudSheet sheet;
  sheet.touch_scale = 2;
  sheet.frame.touch = true;
  using hud_layout::ButtonId;
  sheet.frame.touch_buttons = {{100, 100, 46, ButtonId::Attack, 0},
                               {200, 50, 23, ButtonId::Pause, 1},
                               {300, 300, 0, ButtonId::Jump, 0}};
  sheet.draw();
  const std::vector<OverlayQuad> discs = sheet.of_kind(QuadKind::Circle);
  ASSERT_GE(discs.size(), 1u);
  // The sword button: a disc of radius 46 × 2 about (200, 200), border 3 × 2, the resting colours.
  EXPECT_EQ(discs[0].rect, (std::array<float, 4>{108, 108, 184, 184}));
  EXPECT_EQ(discs[0].color, pack(20, 16, 12, 115));
  EXPECT_EQ(discs[0].color2, pack(232, 220, 192, 89));
  EXPECT_FLOAT_EQ(discs[0].a, 6);
  // The pressed pause button: a gold rounded square, corner 8 × 2.
  const std::vector<OverlayQuad> gold = sheet.boxes_of(pack(240, 192, 96, 115));
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(gold[0].rect, (std::array<float, 4>{354, 54, 92, 92}));
  EXPECT_EQ(gold[0].color2, pack(240, 192, 96));
  EXPECT_FLOAT_EQ(gold[0].a, 6);
  EXPECT_FLOAT_EQ(gold[0].b, 16);
  // Every button's icon, the one of radius 0 too (of size 0, which the overlay drops), and no disc for it.
  const auto icons = sprites_of(sheet);
  ASSERT_GE(icons.size(), 3u);
  EXPECT_EQ(icons[0], (std::pair<std::uint32_t, float>{0, 0.44f * 184}));
  EXPECT_EQ(icons[1], (std::pair<std::uint32_t, float>{11, 0.44f * 92}));
  EXPECT_EQ(icons[2], (std::pair<std::uint32_t, float>{9, 0.0f}));
  for (const OverlayQuad& q : discs) EXPECT_NE(q.rect[0], 600.0f) << "no disc for radius 0";
  // Kinds to icons: the table.
  const std::size_t expected[18] = {0, 8, 9, 10, 23, 17, 19, 18, 20, 11, 12, 13, 16, 14, 15, 21, 22, 38};
  for (std::uint8_t k = 0; k < 18; ++k) EXPECT_EQ(touch_icon(k), expected[k]) << int(k);
}

TEST(HudTouch, TheStickAtRestHeldAndHidden) {
  HudSheet sheet;
  sheet.touch_scale = 2;
  sheet.frame.touch = true;
  sheet.draw();
  // At rest: 110 from the left and 130 above the bottom (× k × s), at 55 % of its alphas.
  std::vector<OverlayQuad> discs = sheet.of_kind(QuadKind::Circle);
  ASSERT_EQ(discs.size(), 3u);
  const float by = 720 - 260;
  EXPECT_EQ(discs[0].rect, (std::array<float, 4>{220 - 112, by - 112, 224, 224}));
  EXPECT_EQ(discs[0].color, pack(0, 0, 0, 25));
  EXPECT_EQ(discs[0].color2, pack(232, 220, 192, 35));
  EXPECT_EQ(discs[1].color, pack(0, 0, 0, 56));
  EXPECT_FLOAT_EQ(discs[1].rect[2], 2 * (0.46f * 112 + 4));
  EXPECT_EQ(discs[2].color, pack(232, 220, 192, 77));
  EXPECT_FLOAT_EQ(discs[2].rect[2], 2 * 0.46f * 112);
  // Smaller buttons keep it in the corner by their factor; a taller screen moves it with the bottom edge.
  sheet.frame.stick.radius = 56 * 0.82f;
  sheet.height = 900;
  sheet.draw();
  discs = sheet.of_kind(QuadKind::Circle);
  ASSERT_EQ(discs.size(), 3u);
  EXPECT_NEAR(discs[0].rect[0] + discs[0].rect[2] / 2, 110 * 0.82f * 2, 1e-3);
  EXPECT_NEAR(discs[0].rect[1] + discs[0].rect[3] / 2, 900 - 130 * 0.82f * 2, 1e-3);
  // Held: the ring in gold at its base, the knob at its offset, full alphas.
  sheet.frame.stick = {{50, 300}, {10, -5}, 1, 56};
  sheet.draw();
  discs = sheet.of_kind(QuadKind::Circle);
  ASSERT_EQ(discs.size(), 3u);
  EXPECT_EQ(discs[0].rect, (std::array<float, 4>{100 - 112, 600 - 112, 224, 224}));
  EXPECT_EQ(discs[0].color, pack(0, 0, 0, 46));
  EXPECT_EQ(discs[0].color2, pack(240, 192, 96));
  EXPECT_NEAR(discs[2].rect[0] + discs[2].rect[2] / 2, 120, 1e-3);
  EXPECT_NEAR(discs[2].rect[1] + discs[2].rect[3] / 2, 590, 1e-3);
  EXPECT_EQ(discs[2].color, pack(232, 220, 192, 140));
  // In use but not held: the pale ring.
  sheet.frame.stick.state = 0;
  sheet.draw();
  EXPECT_EQ(sheet.of_kind(QuadKind::Circle)[0].color2, pack(232, 220, 192, 64));
  // Hidden under a screen, in message mode, or without the touch flag: nothing of it.
  sheet.frame.hidden = true;
  sheet.draw();
  EXPECT_TRUE(sheet.of_kind(QuadKind::Circle).empty());
  sheet.frame.hidden = false;
  sheet.frame.mode = 1;
  sheet.draw();
  EXPECT_TRUE(sheet.of_kind(QuadKind::Circle).empty());
  sheet.frame.mode = 0;
  sheet.frame.touch = false;
  sheet.draw();
  EXPECT_TRUE(sheet.of_kind(QuadKind::Circle).empty());
  // A NaN base draws no stick.
  sheet.frame.touch = true;
  sheet.frame.stick.base[0] = std::numeric_limits<float>::quiet_NaN();
  sheet.draw();
  EXPECT_TRUE(sheet.of_kind(QuadKind::Circle).empty());
}

}  // namespace
}  // namespace ov_app::play::hud

namespace ov_app::game {
namespace {

TEST(SyncHud, PixelScaleFollowsTheSurface) {
  // 2560 × 1440 at one pixel a window unit: s = 2, p = 2^0.75.
  EXPECT_NEAR(hud_pixel_scale({2560, 1440}, {2560, 1440}, 1.0), std::pow(2.0f, 0.75f), 1e-5);
  // No window size yet: e = 1.
  EXPECT_NEAR(hud_pixel_scale({2560, 1440}, {0, 0}, 1.0), std::pow(2.0f, 0.75f), 1e-5);
  // A smaller screen never shrinks the HUD below the setting, and the setting is held at 0.25 at least.
  EXPECT_FLOAT_EQ(hud_pixel_scale({800, 450}, {800, 450}, 1.0), 1.0f);
  EXPECT_FLOAT_EQ(hud_pixel_scale({800, 450}, {800, 450}, 0.1), 0.25f);
  // A surface of twice the window's pixels (e = 2) at 1280 × 720 window units.
  EXPECT_FLOAT_EQ(hud_pixel_scale({2560, 1440}, {1280, 720}, 1.0), 2.0f);
}

}  // namespace
}  // namespace ov_app::game
