/*
 * Runs `sync_graphics` on a game whose graphics.txt has already been answered, and
 * `choose_upscaler` on bare settings. The file's text becomes the current settings, and their
 * clamped knobs are published to the play world only when they differ from those already there.
 * Writing shows in two fields: `written` holds the settings last written, and `write_requested` is
 * false again afterwards.
 */
#include "ov_app/game/graphics_sync.hpp"

#include "ov_app/frame/knobs.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::game {
namespace {

using quality::Preset;

// A game state whose play world holds what the publishing writes, with graphics.txt's read answered.
void answer_read(GameState& game, const std::string& text) {
  // The resources that publishing writes into must be in the world before the first sync.
  // `sync_graphics` also publishes nothing until the world holds its quality knobs, which the call
  // below puts there.
  game.play_world.insert_resource(ov_world::far::FarConfig{});
  game.play_world.insert_resource(ov_world::streaming::StreamConfig{});
  init_frame_and_quality(game.play_world);
  // The game keeps a copy of this handle and the local one is completed, so both must refer to the
  // same slot for the game to see the answer.
  blob::ReadBlob slot = blob::ReadBlob::create();
  game.graphics.read.blob = slot;
  complete_pending(slot, ov_platform::DataResult(std::vector<std::uint8_t>(text.begin(), text.end())));
}

TEST(SyncGraphics, PublishesTheFilesKnobsOnceAndAgainOnlyAfterAChange) {
  GameState game;
  answer_read(game, "preset low\n");
  sync_graphics(game);
  EXPECT_EQ(quality_knobs(game.play_world), quality::preset_knobs(Preset::Low));
  EXPECT_EQ(game.play_world.resource<ov_world::streaming::StreamConfig>().rings, 5u);
  // The tick is moved on before the second sync, so even publishing equal knobs would leave a
  // different mark.
  const auto ticks = game.play_world.resource_ticks<quality::QualityKnobs>();
  game.play_world.increment_change_tick();
  sync_graphics(game);
  EXPECT_EQ(game.play_world.resource_ticks<quality::QualityKnobs>(), ticks) << "unchanged knobs: not published";
  // The clamp brings 7.0 down to 1.5 before the comparison, so a value out of range is not
  // published again on each frame.
  game.graphics.current.knobs.render_scale = 7.0f;  // a settings page outside the range
  sync_graphics(game);
  EXPECT_EQ(quality_knobs(game.play_world).render_scale, 1.5f) << "published through the clamp";
}

TEST(SyncGraphics, ALostDeviceLastTimeStartsOnePresetLowerWithTheNotice) {
  GameState game;
  answer_read(game, "preset ultra\ndeviceLost 1\n");
  sync_graphics(game);
  EXPECT_EQ(game.graphics.current.preset, Preset::High);
  EXPECT_EQ(game.graphics.device_lost_notice, "The graphics driver stopped last time: High now, frame generation off");
  EXPECT_EQ(quality_knobs(game.play_world), quality::preset_knobs(Preset::High));
  // No sync follows this call, so the loss has to reach the written record from here.
  note_device_lost(game.graphics);
  EXPECT_TRUE(game.graphics.written.device_lost) << "written at once for the next start";
  EXPECT_FALSE(game.graphics.write_requested);
}

// GCC 12 at -O2 reports a false uninitialized read where the adapter is assigned to a fresh record's empty
// optional: the string it names is never read, since the optional holds none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(ChooseUpscaler, TheAdaptersVendorUpscalerOnceWrittenWhenNoneWasChosenAndNothingHoldsItBack) {
  using ov_render::UpscalerKind;
  struct Case {
    const char* adapter;
    VendorUpscalers offered;
    UpscalerKind chosen;
  };
  // The offer lists DLSS 4, DLSS 4.5, XeSS and whether the vendor thread was started. With both
  // DLSS versions offered, the 4090 takes 4.5 and the 3080 takes 4. The 2060 is offered only 4.5
  // and falls back to the own upscaler, which still counts as a choice and is written.
  const Case cases[] = {
      {"NVIDIA GeForce RTX 4090", {true, true, false, false}, UpscalerKind::Dlss4_5},
      {"NVIDIA GeForce RTX 4090", {true, false, false, false}, UpscalerKind::Dlss4},
      {"NVIDIA GeForce RTX 3080", {true, true, false, false}, UpscalerKind::Dlss4},
      {"NVIDIA GeForce RTX 2060", {false, true, false, false}, UpscalerKind::Ombrevel},
      {"Intel(R) Arc(TM) A770", {false, false, true, false}, UpscalerKind::Ombrevel},
  };
  for (const Case& c : cases) {
    GraphicsSettings graphics;
    graphics.loaded = true;
    graphics.adapter_seen = c.adapter;
    EXPECT_TRUE(choose_upscaler(graphics, c.offered)) << c.adapter;
    EXPECT_EQ(graphics.current.upscaler, c.chosen) << c.adapter;
    EXPECT_FALSE(graphics.write_requested) << "written: " << c.adapter;
    EXPECT_EQ(graphics.written.upscaler, c.chosen) << c.adapter;
    // The stored choice stops the second call, even where it is the own upscaler.
    EXPECT_FALSE(choose_upscaler(graphics, c.offered)) << "once: " << c.adapter;
  }
  GraphicsSettings written;
  written.loaded = true;
  written.adapter_seen = "NVIDIA GeForce RTX 4090";
  choose_upscaler(written, {true, true, false, false});
  EXPECT_NE(graphics_text(written.written).find("upscaler dlss4.5\n"), std::string::npos);

  // Held back: no vendor upscaler, a probe asked for or running, the vendor thread running, no adapter yet,
  // the file not read yet.
  const auto held = [](auto change, VendorUpscalers offered) {
    // Starts from settings that would lead to a choice, so the one change made by the caller is
    // what holds it back.
    GraphicsSettings graphics;
    graphics.loaded = true;
    graphics.adapter_seen = "NVIDIA GeForce RTX 4090";
    change(graphics);
    return !choose_upscaler(graphics, offered) && !graphics.current.upscaler;
  };
  const VendorUpscalers dlss{true, true, false, false};
  EXPECT_TRUE(held([](GraphicsSettings&) {}, VendorUpscalers{}));
  EXPECT_TRUE(held([](GraphicsSettings& g) { g.probe_requested = true; }, dlss));
  EXPECT_TRUE(held([](GraphicsSettings& g) { g.probe.emplace(); }, dlss));
  EXPECT_TRUE(held([](GraphicsSettings& g) { g.adapter_seen.reset(); }, dlss));
  EXPECT_TRUE(held([](GraphicsSettings& g) { g.loaded = false; }, dlss));
  // DLSS is on offer here, and only the started vendor thread prevents the choice.
  EXPECT_TRUE(held([](GraphicsSettings&) {}, VendorUpscalers{true, true, false, true}));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace ov_app::game
