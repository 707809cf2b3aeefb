#include "ov_app/game/graphics_sync.hpp"

#include "ov_app/game/quality.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_app::game {
namespace {

using quality::Preset;

// A game state whose play world holds what the publishing writes, with graphics.txt's read answered.
void answer_read(GameState& game, const std::string& text) {
  game.play_world.insert_resource(ov_world::far::FarConfig{});
  game.play_world.insert_resource(ov_world::streaming::StreamConfig{});
  init_frame_and_quality(game.play_world);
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
  const auto ticks = game.play_world.resource_ticks<quality::QualityKnobs>();
  game.play_world.increment_change_tick();
  sync_graphics(game);
  EXPECT_EQ(game.play_world.resource_ticks<quality::QualityKnobs>(), ticks) << "unchanged knobs: not published";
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
  note_device_lost(game.graphics);
  EXPECT_TRUE(game.graphics.written.device_lost) << "written at once for the next start";
  EXPECT_FALSE(game.graphics.write_requested);
}

}  // namespace
}  // namespace ov_app::game
