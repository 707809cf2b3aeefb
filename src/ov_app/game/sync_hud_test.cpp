#include "ov_app/game/sync_hud.hpp"

#include "ov_app/app.hpp"
#include "ov_app/game.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_app/play_world.hpp"
#include "ov_app/testing/sample_people.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/testing/realm_writer.hpp"
#include "ov_render/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/testing/chunk_writer.hpp"
#include "ov_world/testing/sample_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::game {
namespace {

using ui::draw::PushRecording;

// A game in play over the sample town: the knight in the street among its persons, the frame step run with its
// overlay calls recorded. One renderer for the suite.
class SyncHudGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(320, 180).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  // The sample town's game a few ticks in.
  static play::sim_host::SimHost sample_game() {
    const auto decoded =
        ov_realm::decode::decode_realm(ov_realm::testing::encode_realm(ov_app::testing::sample_people_realm()));
    EXPECT_TRUE(decoded.has_value());
    ov_platform::testing::ScopedJobWorkers pool(2);
    play::sim_host::SimHost host =
        play::feed::feed_local_game(std::make_shared<const ov_realm::Realm>(*decoded), ov_sim::WorldOptions{});
    for (std::int32_t i = ov_world::testing::kSampleFirst; i <= ov_world::testing::kSampleLast; ++i) {
      for (std::int32_t j = ov_world::testing::kSampleFirst; j <= ov_world::testing::kSampleLast; ++j) {
        const ov_world::ChunkCoord c{i, j};
        ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
            ov_world::testing::write_chunk_file(ov_world::testing::typical_chunk(c)), c);
        ov_sim::add_chunk(host.sim.world,
                          std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
      }
    }
    for (int f = 0; f < 10; ++f) {
      const std::uint32_t count = play::sim_host::start_ticks(host, 1.0 / 30.0, false);
      play::sim_host::run_local_ticks(host, count, [](std::uint32_t) { return ov_sim::resources::PlayerInput{}; });
      play::sim_host::finish_ticks(host);
    }
    return host;
  }

  void SetUp() override {
    build_play_world(game_, (data_.path() / "no such folder").string());
    set_up_game(game_);
    game_.play_world.resource_mut<ov_world::MenusOnly>().value = false;
    game_.play.mode = play::AppMode::Play;
    game_.play_world.insert_resource(sample_game());
    ASSERT_FALSE(game_.play_world.resource<play::sim_host::SimHost>().current.entities.empty());
    const auto& knight = game_.play_world.resource<play::sim_host::SimHost>().current.entities.front().pos;
    input_.camera.origin = {knight[0], knight[1], knight[2]};
    input_.camera.eye = {0.0f, 1.6f, 0.0f};
    input_.camera.view_proj = ov_render::shots::look_at_perspective({0.0f, 1.6f, 0.0f}, {0.0f, 1.6f, -5.0f}, 1.0f,
                                                                    320.0f / 180.0f);
  }
  // One frame step, its overlay calls recorded.
  void step() {
    renderer_->overlay_quads.reset();
    recording_.clear();
    ui::draw::set_recording(&recording_);
    sync_hud(game_, *renderer_, input_);
    ui::draw::set_recording(nullptr);
  }
  // Where text `text` was drawn in the recorded calls, or −1.
  long at(std::string_view text) const {
    for (std::size_t i = 0; i < recording_.calls.size(); ++i) {
      const auto& c = recording_.calls[i];
      if (c.op == PushRecording::Op::Text &&
          std::string_view(recording_.text).substr(c.text_start, c.text_length) == text) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }
  std::size_t panels() const {
    std::size_t n = 0;
    for (const auto& c : recording_.calls) n += c.op == PushRecording::Op::Panel ? 1 : 0;
    return n;
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
  ov_platform::testing::ScratchDir data_;
  GameState game_;
  ov_render::FrameInput input_;
  PushRecording recording_;
};

TEST_F(SyncHudGame, DrawsTheHudOverTheGameWithThePauseItsBannerTheCurtainAndThePhoneHint) {
  step();
  EXPECT_GT(panels(), 0u) << "the bars and the action bar";
  EXPECT_GT(renderer_->overlay_quads.quads.size(), 0u);
  EXPECT_LT(at("Pause"), 0);
  EXPECT_NE(game_.play_world.get_resource<HudStepState>(), nullptr);

  // The world paused: the word over the HUD. Another member's pause: the banner, with the host's button.
  game_.play.local_pause = true;
  play::hud::HudState& hud = game_.play.hud;
  hud.paused.shown = true;
  hud.paused.pauser = "Aude";
  hud.paused.sentence = "The world is held still.";
  hud.paused.not_host = 0;
  step();
  EXPECT_GE(at("Pause"), 0);
  EXPECT_GE(at("Paused by "), 0);
  EXPECT_GE(at("Aude"), 0);
  EXPECT_GE(at("Resume the world"), 0);
  EXPECT_LT(at("Paused by "), at("Pause")) << "the banner, then the word";
  hud.paused.not_host = 1;
  step();
  EXPECT_LT(at("Resume the world"), 0);

  // A curtain part-way: the HUD and the pause under it, the curtain's line over them.
  hud.curtain_text = "Travelling to Harrowgate";
  hud.curtain_time = 0.5;
  step();
  EXPECT_GT(panels(), 0u);
  EXPECT_GE(at("Pause"), 0);
  EXPECT_GT(at("Travelling to Harrowgate"), at("Pause"));
  // A full curtain hides the HUD, the banner and the word, but not the phone hint.
  hud.curtain_time = 1.0;
  hud.phone_hint = true;
  hud.phone_clock = 1.2;
  step();
  EXPECT_EQ(panels(), 0u);
  EXPECT_LT(at("Pause"), 0);
  EXPECT_LT(at("Paused by "), 0);
  EXPECT_GE(at("Travelling to Harrowgate"), 0);
  EXPECT_GT(at("Turn your phone sideways to play"), at("Travelling to Harrowgate"));
  // Gone once its time is out.
  hud.curtain_time = 0.0;
  hud.phone_hint = false;
  step();
  EXPECT_LT(at("Travelling to Harrowgate"), 0);
  EXPECT_GE(at("Pause"), 0);
}

TEST_F(SyncHudGame, TheFrameCarriesTheSimulationsTickAndTheKnightsVitals) {
  step();
  const play::hud::HudFrame& frame = game_.play.hud.frame;
  EXPECT_GT(frame.tick, 0);
  EXPECT_GT(frame.max_health, 0.0);
  EXPECT_GE(frame.slots.size(), 2u);
  EXPECT_FALSE(frame.curtain.has_value());
}

}  // namespace
}  // namespace ov_app::game
