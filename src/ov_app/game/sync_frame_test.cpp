#include "ov_app/game/sync_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_app/testing/sync_frame_game.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ov_app::game {
namespace {

using namespace std::chrono_literals;

TEST(RecordSpan, ChargesTheTimeSinceTheMarkAndNothingForAClockGoneBack) {
  SpanList spans;
  const auto start = std::chrono::steady_clock::time_point{} + 10s;
  spans.mark = start;
  record_span(spans, kStepNames[0], start + 1500us);
  record_span(spans, kStepNames[1], start);  // before the mark
  ASSERT_EQ(spans.spans.size(), 2u);
  EXPECT_DOUBLE_EQ(spans.spans[0].ms, 1.5);
  EXPECT_EQ(spans.spans[1].ms, 0.0);
  EXPECT_EQ(spans.mark, start);
}

// The boats are drawn as they are in the player's own view (mode 0); under a staged view its byte chooses:
// 0 no boats (mode 2), 1 the boats over emptied figure lists (mode 1), 2 as in the own view.
TEST(BoatsViewMode, TwoMinusTheStagedViewsByteAndZeroInTheOwnView) {
  GameState game;
  EXPECT_EQ(boats_view_mode(game), 0u);
  for (const auto& [view, mode] : {std::pair<std::uint8_t, std::uint8_t>{0, 2}, {1, 1}, {2, 0}, {9, 0}}) {
    game.staged = StagedView{.subject = 4, .view = view};
    EXPECT_EQ(boats_view_mode(game), mode) << int{view};
  }
}

TEST(ChooseFrame, TheWorldUnlessTheMenusStandAloneWithoutTheirScene) {
  EXPECT_EQ(choose_frame(false, false), FrameChoice::World);
  EXPECT_EQ(choose_frame(false, true), FrameChoice::World);
  EXPECT_EQ(choose_frame(true, true), FrameChoice::World);
  EXPECT_EQ(choose_frame(true, false), FrameChoice::Interface);
}

class SyncFrame : public testing::SyncFrameGame {};

// The steps share one look at the focus a frame; what the game step does between frames is seen by the next.
TEST_F(SyncFrame, TheFocusFoundForTheStepsIsNotKeptPastTheFrame) {
  set_state(false, false, false);
  static_cast<void>(frame());
  ov_world::WorldPos& at = *game_.play_world.get_mut<ov_world::WorldPos>(game_.camera);
  at.x += 100.0;
  const ov_world::WorldPos moved = at;
  EXPECT_EQ(sync_scratch::focus_position(game_.play_world), moved);
  const sync_scratch::FrameFocusScope next(game_.play_world);  // the next frame's opens without a stop
  EXPECT_EQ(sync_scratch::focus_position(game_.play_world), moved);
}

// The steps ask the registry once a frame whether a model is ready: one made ready between frames (as the game
// step's loaders do) gets the renderer's model record and its upload in the next frame.
TEST_F(SyncFrame, AModelMadeReadyBetweenFramesIsUploadedByTheNextFrame) {
  set_state(false, false, false);
  static_cast<void>(frame());
  static_cast<void>(frame());
  ASSERT_FALSE(renderer_->models.has_value()) << "no model was ready";
  models::ModelRegistry& registry = game_.play_world.resource_mut<models::ModelRegistry>();
  const std::string path = "baked/gear/arrow.glb";
  models::request_model(registry, path);
  ASSERT_TRUE(models::install_model(registry, path, registry.entries.at(path).slot, testing::one_variant()));
  static_cast<void>(frame());
  EXPECT_TRUE(renderer_->models.has_value());
  EXPECT_TRUE(std::holds_alternative<models::Loaded>(registry.entries.at(path).load));
}

TEST_F(SyncFrame, TenSpansInOrderOnBothPathsAndTheFailedThreadStartBuildsInPlace) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  set_state(false, false, false);
  const std::vector<std::string_view> table(kStepNames.begin(), kStepNames.end());

  const SpanList first = frame();
  EXPECT_EQ(names(first), table);
  EXPECT_EQ(game_.loading.flags.passes, 0) << "R was false for the first frame";
  // The world-dependent steps of the short path do nothing (generous bounds: the machine is shared).
  EXPECT_LT(first.spans[0].ms, 250.0);
  EXPECT_LT(first.spans[1].ms, 250.0);
  // The start came after the frame call, failed, and the passes were made in place at once.
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(thread_name_, "ov world passes");
  EXPECT_EQ(stack_, 2u * 1024u * 1024u);
  EXPECT_EQ(log.count_containing("ov_render: world passes: no thread (no threads here), made in place"), 1u);
  EXPECT_TRUE(renderer_->world.ready());

  const SpanList second = frame();
  EXPECT_EQ(names(second), table);
  EXPECT_EQ(game_.loading.flags.passes, 1);
  EXPECT_EQ(starts_, 1) << "once per renderer";
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(SyncFrame, TheFrameIsTheWorldsInGameAndBehindAShownMenuSceneElseTheInterfaces) {
  struct Case {
    const char* name;
    bool menus_only;
    bool scene_shown;
    bool world_frame;
  };
  const Case cases[] = {
      {"in game", false, false, true},
      {"menus with the scene shown", true, true, true},
      {"menus before the scene shows", true, false, false},
  };
  for (const Case& c : cases) {
    set_state(c.menus_only, true, c.menus_only);
    game_.play_world.resource_mut<menu_scene::MenuScene>().uploaded = c.scene_shown ? 1 : 0;
    const std::uint32_t world_frames = renderer_->frame_counter;
    const std::uint64_t frames = renderer_->frame_number;
    frame();
    EXPECT_EQ(renderer_->frame_number, frames + 1) << c.name;
    EXPECT_EQ(renderer_->frame_counter, world_frames + (c.world_frame ? 1 : 0)) << c.name;
  }
}

TEST_F(SyncFrame, MarksAreLoggedOncePerArrivalWithTheTwoReportLinesOnEnteringTheGame) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // Loading over the menus alone: no mark and no world-passes start.
  set_state(true, true, true);
  frame();
  EXPECT_EQ(log.count_containing("mark:"), 0u);
  EXPECT_EQ(starts_, 0);

  set_state(true, false, true);
  frame();
  frame();
  EXPECT_EQ(log.count_containing("mark: menu at "), 1u);
  EXPECT_EQ(starts_, 1);

  game_.loading.progress.stages[0].done_at = 0.41;
  game_.loading.progress.stages[1].done_at = 2.37;
  set_state(false, false, false);
  frame();
  frame();
  EXPECT_EQ(log.count_containing("mark: in game at "), 1u);
  // The report of what is still missing around the player, in the record's text form: with nothing streamed
  // in, the five chunks within 40 m of the knight are unknown and the ground textures and the kit still come;
  // the two rock models of the cover's stones, asked for by the cover step of the frame, are loading.
  EXPECT_EQ(log.count_containing(
                "ov_app::game: in game: near still loading NearLeft { unknown: 5, models: 0, walls: 0, cover: 0, "
                "surfaces: 2 }; models loading in all 2; pending 0"),
            1u)
      << fmt::format("{}", fmt::join(log.lines(), "\n"));
  EXPECT_EQ(log.count_containing("ov_app::game: in game: load steps done at Join 0.41 s, World 2.37 s"), 1u);

  set_state(false, false, true);
  frame();
  EXPECT_EQ(log.count_containing("mark: menu at "), 2u);
  // A loading screen forgets the mark: the game after it is marked again.
  set_state(false, true, false);
  frame();
  set_state(false, false, false);
  frame();
  EXPECT_EQ(log.count_containing("mark: in game at "), 2u);
}

// The pause menu, the map and the sheet are screens over the game, not the application's menu screen: opening
// and closing them marks nothing.
TEST_F(SyncFrame, ScreensOverTheGameLeaveTheInGameMarkAsItWas) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  set_state(false, false, false);
  frame();
  ASSERT_EQ(log.count_containing("mark: in game at "), 1u);
  const auto over_the_game = [&](bool open) {
    game_.menu_open = open;
    game_.pause_menu = open;
    game_.screens.map.open = open;
    game_.screens.sheet.open = open;
  };
  for (int i = 0; i < 2; ++i) {
    over_the_game(true);
    frame();
    over_the_game(false);
    frame();
  }
  EXPECT_EQ(log.count_containing("mark: in game at "), 1u);
  EXPECT_EQ(log.count_containing("mark: menu at "), 0u);
}

TEST_F(SyncFrame, TheKnobsReachTheRendererAndOnlyAChangeRebuildsTheShadowMaps) {
  set_state(false, false, false);
  quality::QualityKnobs knobs = quality::kHighKnobs;
  knobs.shadow_size = 1024;
  knobs.dynamic_floor = 0.4f;
  apply_quality(game_.play_world, knobs);
  knobs_to_renderer(game_, *renderer_);
  EXPECT_EQ(renderer_->quality.shadow_size, 1024u);
  EXPECT_EQ(renderer_->quality.dynamic_floor, 0.4f) << "dynamic resolution runs outside the ultra preset";
  const ov_gpu::Texture maps = renderer_->shadows.maps.texture;
  knobs_to_renderer(game_, *renderer_);
  EXPECT_EQ(renderer_->shadows.maps.texture.impl(), maps.impl()) << "unchanged knobs rebuild nothing";

  game_.graphics.current.dynamic = false;
  knobs_to_renderer(game_, *renderer_);
  EXPECT_EQ(renderer_->quality.dynamic_floor, renderer_->quality.render_scale) << "off: a fixed scale";
  game_.graphics.current.dynamic = true;
  game_.graphics.probe.emplace();
  knobs_to_renderer(game_, *renderer_);
  EXPECT_EQ(renderer_->quality.dynamic_floor, renderer_->quality.render_scale) << "held off while a probe runs";
  EXPECT_EQ(renderer_->shadows.maps.texture.impl(), maps.impl());

  // A chosen frame generation does not start on the software rasteriser, and so counts as not possible.
  game_.graphics.probe.reset();
  game_.graphics.current.framegen = quality::Framegen::Ombrevel2x;
  knobs_to_renderer(game_, *renderer_);
  EXPECT_FALSE(renderer_->framegen.running);
  EXPECT_FALSE(game_.graphics.framegen_possible);
}

TEST_F(SyncFrame, KnobsOutsideTheirRangesReachTheRendererClampedWhateverItHeldBefore) {
  set_state(false, false, false);
  struct Case {
    const char* name;
    void (*spoil)(quality::QualityKnobs&);
  };
  const Case cases[] = {
      {"a scale above its range", [](quality::QualityKnobs& k) { k.render_scale = 3.0f; }},
      {"a reach that is not a number",
       [](quality::QualityKnobs& k) { k.far_reach = std::numeric_limits<float>::quiet_NaN(); }},
      {"a shadow size between the allowed ones", [](quality::QualityKnobs& k) { k.shadow_size = 2500; }},
      {"nothing spoiled", [](quality::QualityKnobs&) {}},
  };
  for (const Case& c : cases) {
    quality::QualityKnobs knobs = quality::kHighKnobs;
    knobs.dynamic_floor = 0.4f;
    apply_quality(game_.play_world, knobs);
    knobs_to_renderer(game_, *renderer_);
    ASSERT_EQ(renderer_->quality, ov_render::clamp_quality(knobs)) << c.name;
    c.spoil(knobs);
    apply_quality(game_.play_world, knobs);
    for (int frame = 0; frame < 2; ++frame) {
      knobs_to_renderer(game_, *renderer_);
      EXPECT_EQ(renderer_->quality, ov_render::clamp_quality(knobs)) << c.name << ", frame " << frame;
    }
  }
}

// With no graphics file the first play frame meets the adapter: the software rasteriser here starts at the
// low preset, and its knobs (render scale 0.5) reach the renderer in the same frame; a second frame keeps them
// and starts the probe the new adapter asked for.
TEST_F(SyncFrame, TheAdapterCheckPutsTheMachinesPresetInForceInItsFrameAndTheProbeStartsWithTheWorld) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  set_state(false, false, false);
  game_.graphics.loaded = true;
  game_.graphics.file_found = false;
  ASSERT_EQ(renderer_->adapter.info().device_type, ov_gpu::DeviceType::Cpu);
  frame();
  EXPECT_EQ(game_.graphics.current.preset, quality::Preset::Low);
  EXPECT_EQ(game_.graphics.adapter_seen, renderer_->adapter.info().name);
  EXPECT_EQ(renderer_->quality.render_scale, 0.5f);
  EXPECT_EQ(renderer_->render_size, (std::pair<std::uint32_t, std::uint32_t>{32, 24}));
  // The new adapter asked for a probe; the world was not drawn yet at this frame's start.
  EXPECT_TRUE(game_.graphics.probe_requested);
  EXPECT_FALSE(game_.frame_sync.probe);
  game_.graphics.current.preset = quality::Preset::High;  // a later change is not undone by the same adapter
  frame();
  EXPECT_EQ(game_.graphics.current.preset, quality::Preset::High);
  // The probe started from the preset in force with the first frame that drew the world, stepped at the
  // frame's end, and holds dynamic resolution off.
  ASSERT_TRUE(game_.frame_sync.probe);
  EXPECT_EQ(log.count_containing("mark: probe start high at "), 1u);
  EXPECT_EQ(game_.frame_sync.probe_adapter, renderer_->adapter.info().name);
  EXPECT_TRUE(game_.frame_sync.probe->last_frame);
  EXPECT_EQ(renderer_->quality.render_scale, 1.0f);
  EXPECT_EQ(renderer_->quality.dynamic_floor, renderer_->quality.render_scale);
  frame();
  EXPECT_EQ(game_.frame_sync.probe->refresh_samples.size(), 1u);
}

// A game played by touch is a phone's or a tablet's: the probe the new adapter asked for tries low and medium
// only, against the 30 frames a second budget, and a preset above medium starts it from medium without the
// allowance (played with keys and mouse, the same frames start it from high, above).
TEST_F(SyncFrame, AGamePlayedByTouchProbesLowAndMediumOnlyFromMedium) {
  testing::RecordedLog log(ov_base::LogLevel::Info);
  set_state(false, false, false);
  game_.graphics.loaded = true;
  game_.graphics.file_found = false;
  game_.input_gathered = true;
  game_.input.last_device = ov_platform::input::InputDevice::Touch;
  frame();
  EXPECT_EQ(game_.graphics.current.preset, quality::Preset::Low);
  game_.graphics.current.preset = quality::Preset::High;
  frame();
  ASSERT_TRUE(game_.frame_sync.probe);
  EXPECT_EQ(log.count_containing("mark: probe start medium at "), 1u);
  EXPECT_EQ(game_.frame_sync.probe->search.presets,
            (std::vector<quality::Preset>{quality::Preset::Low, quality::Preset::Medium}));
  EXPECT_TRUE(game_.frame_sync.probe->search.target30);
  EXPECT_FALSE(game_.frame_sync.probe->keep_current);
}

// An online game's entry keeps its loading screen up while a probe is due: the probe starts behind it once the
// game could be entered, and not while the game is still loading.
TEST_F(SyncFrame, AProbeDueStartsBehindTheLoadingScreenOnceTheGameCouldBeEntered) {
  set_state(false, true, false);
  game_.play.mode = play::AppMode::Loading;
  game_.graphics.loaded = true;
  game_.graphics.file_found = false;
  frame();  // the adapter check asks for the probe; the world is not drawn yet
  ASSERT_TRUE(game_.graphics.probe_requested);
  frame();
  EXPECT_FALSE(game_.frame_sync.probe) << "the game is still loading";
  game_.loading.flags.ready_to_enter = true;  // the loading screen stays: the probe is due
  frame();
  EXPECT_TRUE(game_.frame_sync.probe);
  EXPECT_FALSE(game_.graphics.probe_requested);
}

TEST_F(SyncFrame, TheRateTargetGivesTheBudgetAndTheThrottleOfTheWindowAndTheGameStepsTime) {
  struct Case {
    const char* name;
    std::optional<float> refresh;
    double fps_limit;
    bool hidden;
    RunState run;
    bool menu;
    bool focused;
    float budget_ms;
    float cap;
  };
  constexpr float kNone = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"no known rate", std::nullopt, 0.0, false, RunState::Free, false, true, 1000.0f / 60.0f, kNone},
      {"144 Hz capped at 100", 144.0f, 100.0, false, RunState::Free, false, true, 10.0f, kNone},
      {"a limit of 1 is none", 144.0f, 1.0, false, RunState::Free, false, true, 1000.0f / 144.0f, kNone},
      {"hidden", 144.0f, 0.0, true, RunState::Free, false, true, 100.0f, 0.67f},
      {"capped run", 144.0f, 0.0, false, RunState::Capped, false, true, 1000.0f / 30.0f, 0.67f},
      {"play with a menu", 144.0f, 0.0, false, RunState::Play, true, true, 1000.0f / 30.0f, 0.67f},
      {"play, focused", 144.0f, 0.0, false, RunState::Play, false, true, 1000.0f / 144.0f, kNone},
      {"play, not focused", 144.0f, 0.0, false, RunState::Play, false, false, 1000.0f / 30.0f, kNone},
  };
  for (const Case& c : cases) {
    game_.graphics.refresh_hz = c.refresh;
    game_.settings.fps_limit = c.fps_limit;
    game_.hidden = c.hidden;
    game_.run_state = c.run;
    game_.menu_open = c.menu;
    game_.focused = c.focused;
    game_.step_ms = 3.25;
    rate_to_renderer(game_, *renderer_);
    EXPECT_NEAR(renderer_->dynamic.budget, c.budget_ms, 1e-3) << c.name;
    EXPECT_EQ(renderer_->dynamic.cap, c.cap) << c.name;
    EXPECT_EQ(renderer_->app_ms, 3.25) << c.name;
  }
  // A vendor mode that cannot run here does not divide the rate.
  game_.graphics.current.framegen = quality::Framegen::Dlss4x;
  game_.graphics.refresh_hz = 120.0f;
  game_.hidden = false;
  game_.run_state = RunState::Free;
  rate_to_renderer(game_, *renderer_);
  EXPECT_NEAR(renderer_->dynamic.budget, 1000.0f / 120.0f, 1e-3);
}

}  // namespace
}  // namespace ov_app::game
