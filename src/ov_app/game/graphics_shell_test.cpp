// The graphics settings through the shell's frame over the fake renderer: the file's knobs reach the play
// world in the first drawn frame, and a lost device is written into the file at once.
#include "ov_app/game/graphics_sync.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/testing/fake_shell.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace ov_app {
namespace {

using ov_app::testing::fake_shell::FakeShell;
using quality::Preset;

void answer_graphics_read(GameState& game, const std::string& text) {
  game.play_world.insert_resource(ov_world::far::FarConfig{});
  game.play_world.insert_resource(ov_world::streaming::StreamConfig{});
  game::init_frame_and_quality(game.play_world);
  blob::ReadBlob slot = blob::ReadBlob::create();
  game.graphics.read.blob = slot;
  complete_pending(slot, ov_platform::DataResult(std::vector<std::uint8_t>(text.begin(), text.end())));
}

TEST(GraphicsInTheFrame, TheFilesKnobsArePublishedByTheFirstDrawnFrame) {
  FakeShell shell;
  answer_graphics_read(shell.app.game, "preset custom\nviewRings 6\nfarReach 2\n");
  shell.deliver();
  shell.gpu(0).completed = true;
  shell.redraw();
  EXPECT_TRUE(shell.app.game.graphics.loaded);
  const quality::QualityKnobs knobs = game::quality_knobs(shell.app.game.play_world);
  EXPECT_EQ(knobs.view_rings, 6);
  EXPECT_EQ(shell.app.game.play_world.resource<ov_world::streaming::StreamConfig>().rings, 6u);
  EXPECT_EQ(shell.app.game.play_world.resource<ov_world::far::FarConfig>().fine_load_distance, 3600.0);
}

TEST(GraphicsInTheFrame, ALostDeviceIsWrittenIntoTheSettingsAtOnce) {
  FakeShell shell;
  shell.deliver();
  shell.gpu(0).completed = true;
  shell.gpu(0).lost = "Unknown: device hung";
  shell.redraw();
  EXPECT_TRUE(shell.app.game.graphics.current.device_lost);
  EXPECT_TRUE(shell.app.game.graphics.written.device_lost);
  EXPECT_THAT(graphics_text(shell.app.game.graphics.written), ::testing::HasSubstr("deviceLost 1\n"));
}

}  // namespace
}  // namespace ov_app
