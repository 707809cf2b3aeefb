#include "ov_app/game/step.hpp"

#include "ov_app/account/play.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/knight_place.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/play/saves_places.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/present/models/loading.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_app/testing/stub_models.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_base/math.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_platform/internal/thread.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/sky.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ov_app::game {
namespace {

using ::testing::Contains;

TEST(SetCamera, TheHeadingFollowsTheYawAndVanishesLookingStraightUp) {
  struct Case {
    const char* name;
    float yaw;
    float pitch;
    double x;
    double z;
  };
  const Case cases[] = {
      {"the start: yaw 0", 0.0f, 0.0f, -0.0, -1.0},
      {"yaw π/2", static_cast<float>(ov_base::kPi / 2), 0.0f, -1.0, 0.0},
      {"a pitch past straight up turns it round", 0.0f, 2.5f, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const ov_world::Heading h = heading_of(c.yaw, c.pitch);
    EXPECT_NEAR(h.x, c.x, 1e-6) << c.name;
    EXPECT_NEAR(h.z, c.z, 1e-6) << c.name;
  }
  EXPECT_TRUE(std::signbit(heading_of(0.0f, 0.0f).x)) << "-sin(0) is -0";
  // cos(π/2) in f32 is not exactly 0, but a pitch whose cosine is 0 gives no heading.
  EXPECT_EQ(heading_of(0.0f, std::nanf("")), (ov_world::Heading{0.0, 0.0}));
}

class SampleWorldGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ov_world::sample::write_sample_world(data_.path());
    build_play_world(game_, data_.path().string());
    set_up_game(game_);
  }
  ov_platform::testing::ScratchDir data_;
  GameState game_;
};

TEST_F(SampleWorldGame, AfterSetUpTheCameraAndTheKnightStandAtTheNewGamesStart) {
  const CameraPose pose = camera_pose(game_);
  EXPECT_EQ(pose.pos, kNewGameStart);
  EXPECT_EQ(pose.pose, kNewGamePose);
  EXPECT_EQ(player_body(game_), (std::pair<double, double>{19360.0, 19360.0}));
  const auto& feed = game_.play_world.resource<play::feed::FeedState>();
  EXPECT_TRUE(feed.menus_only);
  EXPECT_TRUE(feed.new_game);
  EXPECT_EQ(feed.options, ov_sim::WorldOptions::offline_start());
  set_up_game(game_);
  EXPECT_EQ(game_.play_world.resource<play::sim_host::SimHost>().current.entities.size(), 1u)
      << "one host, no horse in the offline start";
}

// An account already signed in, with a knight and a world, for the menus: the title offers "Play" and the play
// screen's default button plays.
account::Account signed_in_account() {
  account::Account a;
  a.restore_step = account::RestoreStep::Done;
  a.phase = account::AccountPhase::SignedIn;
  a.account = account::AccountRecord{};
  account::KnightRecord knight;
  knight.id = "k1";
  knight.name = "Kay";
  a.knights = std::vector<account::KnightRecord>{knight};
  account::WorldRecord world;
  world.id = "w1";
  world.name = "Home";
  world.role = "owner";
  a.worlds = account::WorldLists{{world}, {}};
  return a;
}

TEST_F(SampleWorldGame, EntersAndTicksALocalGameFromTheTitleWithinSixHundredFrames) {
  ov_platform::testing::CapturingLogger logger(ov_base::LogLevelFilter::Info);
  // From the title, once it has shown (the menus' own games are joined on the game host): a local game.
  game_.menus = std::make_shared<play::menus::Menus>(
      play::menus::start_menus(signed_in_account(), "https://ombrevel.invalid"));
  game_.logical_size = {1280.0f, 720.0f};
  game_.input_gathered = true;
  bool started = false;
  int first_play = -1;
  std::vector<std::uint32_t> ticks;
  std::optional<ov_sim::components::Body> settled;
  // The chunks and the realm decode on the job threads, in real time: until the game is in play each frame
  // lasts at least its 1/60 s, as the window's would, so that a slow machine (or a sanitizer build beside
  // other tests) gets the 10 s the 600 frames stand for.
  auto next_frame = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 600; ++frame) {
    if (game_.play.mode != play::AppMode::Play) {
      next_frame += std::chrono::microseconds(16'667);
      std::this_thread::sleep_until(next_frame);
    }
    if (game_.play.mode == play::AppMode::Menu && game_.play.menu_frames >= 2 && !started) {
      play::flow::start_local_game(game_, {.name = "Kay"});
      started = true;
    }
    update(game_, 1.0 / 60.0);
    // The shell captures the pointer when asked, as play begins; without it the pause page would open.
    if (game_.capture_request != CaptureRequest::Nothing) {
      game_.input.grabbed = game_.capture_request == CaptureRequest::Capture;
      game_.capture_request = CaptureRequest::Nothing;
    }
    const auto& now = game_.play_world.resource<play::sim_host::SimHost>();
    if (!settled && game_.play_world.resource<play::feed::FeedState>().built && !now.settle) {
      settled = *ov_sim::find_entity(now.sim.world, now.player)->get<ov_sim::components::Body>();
    }
    if (game_.play.mode == play::AppMode::Play) {
      if (first_play < 0) first_play = frame;
      ticks.push_back(static_cast<std::uint32_t>(
          game_.play_world.resource<play::sim_host::SimHost>().current.tick));
    }
  }
  ASSERT_GE(first_play, 0) << "never entered play";
  const auto& feed = game_.play_world.resource<play::feed::FeedState>();
  EXPECT_TRUE(feed.built);
  EXPECT_EQ(feed.fed.size(), 49u);
  const auto& host = game_.play_world.resource<play::sim_host::SimHost>();
  EXPECT_FALSE(host.settle);
  const auto& edges = host.sim.world.resource<ov_sim::systems::climb::edges::ClimbEdges>();
  EXPECT_EQ(edges.lane.next_ticket(), 49u) << "every chunk fed once";
  EXPECT_EQ(edges.slots.size(), 49u);
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->x, 100.5);
  EXPECT_EQ(settled->z, 200.25);
  EXPECT_EQ(settled->on_ground, 1);
  const auto& body = *ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>();
  // One tick every two frames of 1/60 s once in play.
  ASSERT_GT(ticks.size(), 100u);
  const std::uint32_t ran = ticks.back() - ticks.front();
  EXPECT_NEAR(static_cast<double>(ran), static_cast<double>(ticks.size() - 1) / 2.0, 1.0);
  // The camera follows the knight: the focus stands at the knight's eye.
  const CameraPose pose = camera_pose(game_);
  EXPECT_NEAR(pose.pos.x, body.x, 0.5);
  EXPECT_NEAR(pose.pos.z, body.z, 0.5);
  EXPECT_GT(pose.pos.y, body.y + 1.0);
  const std::vector<std::string> records = logger.records();
  EXPECT_THAT(records, Contains("INFO ov_app::play::flow: screen: Menu Some(Main)"));
  EXPECT_THAT(records, Contains("INFO ov_app::play::flow: screen: Loading None"));
  EXPECT_THAT(records, Contains("INFO ov_app::play::flow: screen: Play None"));
  EXPECT_THAT(records, Contains("WARN ov_app::play::feed: arena/realm.bin: not found: no Waves arena"));
  EXPECT_THAT(records, Contains("WARN ov_app::menu_scene: baked/menuscene/scene.bin: not found; the menus stand on "
                                "the plain frame"));
  // In play the gear, grave and body models are asked for (and, without model loaders, stay requested).
  const auto& registry = game_.play_world.resource<models::ModelRegistry>();
  for (const char* path : {"baked/gear/loot.glb", "baked/townprops2/kit.glb", "baked/burial/mound.glb",
                           "baked/body/man_dressed.glb"}) {
    EXPECT_NE(models::find_entry(registry, path), nullptr) << path;
  }
  EXPECT_EQ(models::find_entry(registry, "baked/menuscene/stone.glb")->uses, 0u) << "the menus' scene let go";
}

// A knight who turned round and drew his sword in one world carries neither into the next: the new world's
// knight stands as its start sets him, facing its start heading with the look his own, his sword sheathed (so
// no townsperson shies from bare steel and thinks the worse of him).
TEST_F(SampleWorldGame, ANewWorldsKnightFacesAsItsStartGivesWithHisSwordSheathed) {
  using ov_platform::input::keys::Key;
  game_.logical_size = {1280.0f, 720.0f};
  game_.input_gathered = true;
  auto next_frame = std::chrono::steady_clock::now();
  const auto frame = [&](std::vector<Key> keys = {}, std::array<float, 2> motion = {0.0f, 0.0f}) {
    if (game_.play.mode != play::AppMode::Play) {
      next_frame += std::chrono::microseconds(16'667);
      std::this_thread::sleep_until(next_frame);
    } else {
      next_frame = std::chrono::steady_clock::now();
    }
    game_.input.keys_pressed.clear();
    for (const Key k : keys) game_.input.keys_pressed.push_back(ov_platform::input::keys::code(k));
    game_.input.keys_held = game_.input.keys_pressed;
    game_.input.mouse_motion = motion;
    update(game_, 1.0 / 60.0);
    if (game_.capture_request != CaptureRequest::Nothing) {
      game_.input.grabbed = game_.capture_request == CaptureRequest::Capture;
      game_.capture_request = CaptureRequest::Nothing;
    }
  };
  const auto host = [&]() -> const play::sim_host::SimHost& {
    return game_.play_world.resource<play::sim_host::SimHost>();
  };
  const auto body = [&] { return *ov_sim::find_entity(host().sim.world, host().player)->get<ov_sim::components::Body>(); };
  const auto combat = [&] {
    return *ov_sim::find_entity(host().sim.world, host().player)->get<ov_sim::fighting::Combat>();
  };
  const auto new_world = [&] {
    play::flow::start_local_game(game_, {});
    for (int i = 0; i < 600; ++i) {
      frame();
      if (game_.play.mode == play::AppMode::Play && game_.play_world.resource<play::feed::FeedState>().built &&
          !host().settle) {
        return true;
      }
    }
    return false;
  };
  const auto turned = [](double a, double b) { return std::abs(std::remainder(a - b, 2.0 * ov_base::kPi)); };

  ASSERT_TRUE(new_world());
  const double start = body().heading;
  EXPECT_NEAR(turned(start, ov_base::kPi / 2.0), 0.0, 1e-3) << "the sample realm's start faces a quarter turn";
  EXPECT_TRUE(combat().sheathed);
  // He turns round and draws his sword.
  for (int i = 0; i < 12; ++i) frame({}, {40.0f, 0.0f});
  if (combat().sheathed) frame({Key::KeyX});
  for (int i = 0; i < 40; ++i) frame();
  ASSERT_FALSE(combat().sheathed) << "the sword drawn";
  ASSERT_GT(turned(game_.play.look_yaw, start), 0.3) << "turned away from the start";

  ASSERT_TRUE(new_world());
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(combat().sheathed) << "the new knight's sword is sheathed";
  EXPECT_NEAR(turned(body().heading, start), 0.0, 1e-9) << "he faces as the start gives";
  EXPECT_NEAR(turned(game_.play.look_yaw, start), 0.0, 1e-9) << "and looks that way";
  EXPECT_EQ(game_.play.look_pitch, 0.0);
}

TEST_F(SampleWorldGame, BehindTheMenusNoGearGraveOrBodyModelIsAskedFor) {
  for (int frame = 0; frame < 3; ++frame) update(game_, 1.0 / 60.0);
  ASSERT_TRUE(game_.play_world.resource<ov_world::MenusOnly>().value);
  const auto& registry = game_.play_world.resource<models::ModelRegistry>();
  std::vector<std::string> paths;
  for (const auto& [path, entry] : registry.entries) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"baked/menuscene/cover.glb", "baked/menuscene/ground.glb",
                                             "baked/menuscene/stone.glb", "baked/menuscene/tree.glb",
                                             "baked/menuscene/wood.glb"}));
}

TEST(MenuSceneGame, ASceneFileHoldsTheMenusUntilAStubLoaderBringsItsModels) {
  ov_platform::testing::ScratchDir data;
  ov_world::sample::write_sample_world(data.path());
  {
    // The header (camera at the origin, no points) and four empty groups.
    const std::uint8_t scene[30] = {'O', 'V', 'M', 'S', 1};
    std::filesystem::create_directories(data.path() / "baked/menuscene");
    std::ofstream(data.path() / ov_assets::menu_scene::kScenePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(scene), sizeof scene);
    // One triangle each, which the model loaders parse; the stub uploads what they make ready.
    ov_assets::sample::GlbWriter glb;
    glb.add_scene({glb.add_node({{"mesh", glb.add_mesh({{{{"POSITION", glb.add_floats("VEC3", {0, 0, 0, 1, 0, 0,
                                                                                         0, 1, 0})}}}})}})});
    const std::vector<std::uint8_t> triangle = glb.glb();
    for (const std::string_view name : ov_assets::menu_scene::kModelNames) {
      std::ofstream(data.path() / fmt::format("baked/{}.glb", name), std::ios::binary)
          .write(reinterpret_cast<const char*>(triangle.data()), static_cast<std::streamsize>(triangle.size()));
    }
  }
  GameState game;
  build_play_world(game, data.path().string());
  set_up_game(game);
  const auto& scene = game.play_world.resource<menu_scene::MenuScene>();
  ov_platform::testing::eventually([&] {
    if (scene.loaded() != nullptr) return true;
    update(game, 1.0 / 60.0);
    return false;
  });
  ASSERT_NE(scene.loaded(), nullptr);
  game.loading.flags.profile_ready = true;  // as the start of the application reads it
  // The game's own loaders read and parse the scene's models on the job pool beside the scene file: on a quick
  // machine all five can be in memory before the file is decoded, and the scene is ready as it loads. The hold
  // is to be seen only while one is still out (the loading stages measure before the menu scene's turn).
  const bool models_out = !scene.ready;
  update(game, 1.0 / 60.0);
  if (models_out) {
    EXPECT_FALSE(game.loading.flags.ready_to_enter) << "the scene's models are still requested";
  }
  EXPECT_EQ(camera_pose(game).pos, menu_scene::kSceneOrigin);
  EXPECT_EQ(game.play_world.resource<ov_world::sky::TimeOfDay>().value, 0.91f);
  testing::StubModelLoader loader;
  auto& registry = game.play_world.resource_mut<models::ModelRegistry>();
  // Every model of the scene, not only the first: the game's own loaders may still hold some on the job pool.
  const auto all_loaded = [&] {
    for (const std::string_view name : ov_assets::menu_scene::kModelNames) {
      const auto* entry = models::find_entry(registry, fmt::format("baked/{}.glb", name));
      if (entry == nullptr || !std::holds_alternative<models::Loaded>(entry->load)) return false;
    }
    return true;
  };
  ov_platform::testing::eventually([&] {
    if (registry.pending_reads.empty() && all_loaded()) return true;
    models::collect_model_reads_with(registry, [](std::move_only_function<void()> job) { job(); });
    models::load_model_textures_with(registry, 0, {}, {});
    loader.run(registry);
    return false;
  });
  EXPECT_TRUE(all_loaded());
  update(game, 1.0 / 60.0);
  EXPECT_TRUE(scene.ready);
  update(game, 1.0 / 60.0);  // the loading stages measure before the menu scene's turn
  EXPECT_TRUE(game.loading.flags.ready_to_enter);
}

TEST_F(SampleWorldGame, AnAsleepPlayersFrameTakesThePresenterSpansWithoutPresenting) {
  auto& host = game_.play_world.resource_mut<play::sim_host::SimHost>();
  game_.play_world.resource_mut<play::feed::FeedState>().menus_only = false;
  // The quickest of three frames: a thread put off the core on a loaded machine lengthens one frame's span.
  std::map<std::string, double> quickest;
  for (int frame = 0; frame < 3; ++frame) {
    ov_sim::find_entity_mut(host.sim.world, host.player)->insert(ov_sim::save::Wake{});
    update(game_, 1.0 / 60.0);
    ASSERT_FALSE(game_.play_world.resource<ov_world::MenusOnly>().value);
    EXPECT_FALSE(game_.play_world.resource<people::BodyModels>().requested) << "asleep: no people work";
    for (const TimingSpan& span : game_.spans) {
      if (span.name == "figures" || span.name == "people" || span.name == "animals") {
        const auto [at, fresh] = quickest.try_emplace(std::string(span.name), span.ms);
        if (!fresh) at->second = std::min(at->second, span.ms);
      }
    }
  }
  EXPECT_EQ(quickest.size(), 3u);
  for (const auto& [name, ms] : quickest) EXPECT_LT(ms, 5.0) << name;
}

TEST_F(SampleWorldGame, ReducedFlashingDimsTheLightningEveryFrameAndTurnedOffRestoresIt) {
  game_.settings.reduce_flashing = true;
  update(game_, 1.0 / 60.0);
  EXPECT_EQ(game_.play_world.resource<air::Flashing>().strength, 0.2f);
  update(game_, 1.0 / 60.0);
  EXPECT_EQ(game_.play_world.resource<air::Flashing>().strength, 0.2f);
  game_.settings.reduce_flashing = false;
  update(game_, 1.0 / 60.0);
  EXPECT_EQ(game_.play_world.resource<air::Flashing>().strength, 1.0f);
}

TEST_F(SampleWorldGame, TheSpansComeInTheirOrderTheTotalReachesTheFrameReportAndAHeldGameStopsTheClock) {
  update(game_, 0.05);
  std::vector<std::string_view> names;
  double sum = 0.0;
  for (const TimingSpan& span : game_.spans) {
    names.push_back(span.name);
    sum += span.ms;
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"play", "figures", "people", "animals", "schedule", "effects",
                                                  "presenters"}));
  // The window title's and the log's "CPU update" figure: the step's whole time, its spans inside it.
  EXPECT_GT(game_.report.game_ms, 0.0);
  EXPECT_EQ(game_.report.game_ms, game_.step_ms);
  EXPECT_LE(sum, game_.report.game_ms + 1e-9);
  EXPECT_EQ(game_.play_world.resource<FrameTime>().seconds, 0.05);
  EXPECT_EQ(game_.play_world.resource<Clock>().seconds, 0.05);
}

TEST(PresentingSections, EachPresenterIsTimedInTheSpanOfItsSection) {
  using enum Presenting;
  // Where each presenter's time is counted: the span its section closes ("" after the last span).
  std::map<Presenting, std::string_view> span_of;
  std::vector<Presenting> order;
  std::vector<std::string_view> spans;
  for (const PresentingSection& section : presenting_sections()) {
    if (!section.span.empty()) spans.push_back(section.span);
    for (const Presenting what : section.steps) {
      if (what == None) continue;
      EXPECT_TRUE(span_of.emplace(what, section.span).second) << "presented twice: " << static_cast<int>(what);
      order.push_back(what);
    }
  }
  EXPECT_EQ(spans,
            (std::vector<std::string_view>{"figures", "people", "animals", "schedule", "effects", "presenters"}));
  EXPECT_EQ(order, (std::vector<Presenting>{Pictures, MenuScene, Weather, Figures, People, Carts, Animals, Schedule,
                                            Effects, Props, Interiors, Graves, Ice, Bubbles}));
  const std::pair<Presenting, std::string_view> cases[] = {
      {Pictures, "figures"}, {Figures, "figures"},   {People, "people"},  {Carts, "people"}, {Animals, "animals"},
      {Effects, "effects"},  {Graves, "presenters"}, {Ice, "presenters"}, {Bubbles, ""},
  };
  for (const auto& [what, span] : cases) EXPECT_EQ(span_of[what], span) << static_cast<int>(what);
}

// The local game of the knight and world `choice` names among the menus' account: the knight's looks, the world's
// kept rules and his place in it, as a game on this machine takes them (the menus' own games are joined on the
// game host). Frames of `game` until the title shows, then until the game is built and in play, at most 600
// each. Whether it got there.
bool play_locally(GameState& game, const account::GameChoice& choice) {
  game.logical_size = {1280.0f, 720.0f};
  game.input_gathered = true;
  auto next_frame = std::chrono::steady_clock::now();
  const auto frame = [&] {
    if (game.play.mode != play::AppMode::Play) {
      next_frame += std::chrono::microseconds(16'667);
      std::this_thread::sleep_until(next_frame);
    }
    update(game, 1.0 / 60.0);
    if (game.capture_request != CaptureRequest::Nothing) {
      game.input.grabbed = game.capture_request == CaptureRequest::Capture;
      game.capture_request = CaptureRequest::Nothing;
    }
  };
  for (int i = 0; i < 600 && game.play.mode != play::AppMode::Menu; ++i) frame();
  if (game.play.mode != play::AppMode::Menu) return false;
  const account::Account& a = game.menus->account;
  std::optional<play::saves::PlaceKey> place;
  if (a.account) place = play::saves::PlaceKey{.account = a.account->id, .world = choice.world_id, .knight = choice.knight_id};
  play::flow::start_local_game(game, {.looks = account::chosen_knight_looks(a, choice),
                                      .options = account::chosen_world_rules(a, choice),
                                      .place = std::move(place),
                                      .name = choice.knight_name});
  for (int i = 0; i < 600; ++i) {
    frame();
    if (game.play.mode == play::AppMode::Play && game.play_world.resource<play::feed::FeedState>().built) return true;
  }
  return false;
}

// Kay in Home, the world of `signed_in_account`.
const account::GameChoice kHome{.knight_id = "k1", .knight_name = "Kay", .world_id = "w1", .world_name = "Home"};

// A sprinting knight's view widens by the flow's lean, on top of the field of view of the settings.
TEST_F(SampleWorldGame, TheCamerasFieldOfViewIsTheSettingWidenedByTheSprintLean) {
  using ov_platform::input::keys::Key;
  game_.menus = std::make_shared<play::menus::Menus>(
      play::menus::start_menus(signed_in_account(), "https://ombrevel.invalid"));
  ASSERT_TRUE(play_locally(game_, kHome));
  int widened = 0;
  for (int i = 0; i < 90; ++i) {
    game_.input.keys_pressed.clear();
    game_.input.keys_held = {ov_platform::input::keys::code(Key::KeyW), ov_platform::input::keys::code(Key::ShiftLeft)};
    update(game_, 1.0 / 60.0);
    const double widening = game_.play.camera.pose.widening;
    if (widening > 0.01) ++widened;
    EXPECT_EQ(camera_pose(game_).pose.fov,
              static_cast<float>((game_.settings.fov + widening) * 0.017453292519943295))
        << "frame " << i << ", widening " << widening;
  }
  EXPECT_GT(widened, 0) << "he sprints and leans";
}

// A knight's looks as the creator sends them and the account's list gives them back: its looks code.
account::KnightRecord made_knight(const ov_rules::looks::Looks& looks) {
  account::KnightRecord knight;
  knight.id = "k1";
  knight.name = "Kay";
  knight.looks = std::string(ov_rules::looks::looks_code_str(ov_rules::looks::looks_code(looks)));
  return knight;
}

// The knight's looks and the simulation's rules of the local game now built.
std::pair<std::optional<ov_rules::looks::Looks>, ov_sim::WorldOptions> played(const GameState& game) {
  const auto& host = game.play_world.resource<play::sim_host::SimHost>();
  return {ov_sim::looks_of(host.sim.world, host.player), host.sim.world.resource<ov_sim::WorldOptions>()};
}

// A local game of the account's knight and of a world made on this device: the knight has the looks he was made with in the creator, and the simulation plays by the world's rules, an
// always-night world from phase 0.73 and an always-day one from 0.23.
TEST_F(SampleWorldGame, ALocalGameOfTheChosenKnightAndWorldHasHisLooksAndPlaysByItsRules) {
  using ov_rules::looks::Looks;
  namespace looks = ov_rules::looks;
  ov_sim::WorldOptions night = play::saves::base_world_options();
  night.timeOfDay = ov_sim::TimeOfDay::Night;
  night.enemyHealth = 150;
  night.horses = false;
  night.density = ov_rules::options::Density::Dense;
  night.weather = ov_rules::weather::Climate::Rainy;
  night.preset = ov_sim::Preset::Custom;
  ov_sim::WorldOptions day = play::saves::base_world_options();
  day.timeOfDay = ov_sim::TimeOfDay::Day;
  day.dayLength = ov_rules::options::DayLength::Long;
  day.manaRegen = 160;
  day.funMode = false;
  day.preset = ov_sim::Preset::Custom;
  ASSERT_NE(night, play::saves::base_world_options());
  Looks first;
  first.fields[looks::kHairStyle] = 5;
  first.fields[looks::kBeard] = 7;
  first.fields[looks::kSkin] = 11;
  first.fields[looks::kHairColour] = 13;
  Looks second = first;
  second.fields[looks::kSkin] = 0;
  second.fields[looks::kHairStyle] = 2;
  second.fields[looks::kBeard] = 0;
  second.fields[looks::kHairColour] = 0;
  second.fields[looks::kFrame] = 1;
  struct Case {
    const char* name;
    ov_sim::WorldOptions options;
    Looks knight;
    double phase;
  };
  const Case cases[] = {{"always night", night, first, 0.73}, {"always day", day, second, 0.23}};
  for (const Case& c : cases) {
    GameState game;
    build_play_world(game, data_.path().string());
    set_up_game(game);
    account::Account a = signed_in_account();
    a.knights = std::vector<account::KnightRecord>{made_knight(c.knight)};
    a.world_rules.emplace("w1", c.options);
    game.menus = std::make_shared<play::menus::Menus>(play::menus::start_menus(std::move(a), "https://ombrevel.invalid"));
    ASSERT_TRUE(play_locally(game, kHome)) << c.name;
    const auto [knight, options] = played(game);
    EXPECT_EQ(knight, c.knight) << c.name;
    EXPECT_EQ(options, c.options) << c.name;
    const auto& host = game.play_world.resource<play::sim_host::SimHost>();
    EXPECT_EQ(host.sim.world.resource<ov_sim::SimClock>().day_phase, c.phase) << c.name;
    EXPECT_EQ(game.play_world.resource<play::feed::FeedState>().options, c.options) << c.name;
    if (&c != &cases[0]) continue;
    // Each hair and beard, the lightest and the darkest skin and two hair colours, made in the creator and
    // played in a new local game of the world.
    for (std::uint8_t i = 0; i < looks::kRadix[looks::kHairStyle]; ++i) {
      Looks made = first;
      made.fields[looks::kHairStyle] = i;
      made.fields[looks::kBeard] = static_cast<std::uint8_t>(i % looks::kRadix[looks::kBeard]);
      made.fields[looks::kSkin] = i % 2 == 0 ? 0 : looks::kRadix[looks::kSkin] - 1;
      made.fields[looks::kHairColour] = (i / 2) % 2 == 0 ? 0 : looks::kRadix[looks::kHairColour] - 1;
      play::flow::start_local_game(game, {.looks = account::knight_looks(made_knight(made)), .options = c.options});
      bool built = false;
      for (int frame = 0; frame < 60 && !built; ++frame) {
        update(game, 1.0 / 60.0);
        built = game.play_world.resource<play::feed::FeedState>().built;
      }
      ASSERT_TRUE(built) << int{i};
      EXPECT_EQ(played(game).first, made) << int{i};
    }
  }
}

// A world made in one run plays by its rules in the next: the account made it with the service and kept its
// rules in the game's own files; the game started again over the same files, signed in as the same account,
// plays it by those rules (an always-night world at midnight), not by the base options.
TEST_F(SampleWorldGame, AWorldMadeInAnEarlierRunPlaysByItsRulesAfterARestart) {
  ov_platform::testing::ScratchDir files;
  const auto sender = std::make_shared<ov_app::testing::HeldSender>();
  const account::Api api{"https://s.test/api/player", std::string("tok"), sender};
  const auto signed_in = [](account::Account& a) {
    a.restore_step = account::RestoreStep::Done;
    a.phase = account::AccountPhase::SignedIn;
    a.account.emplace().id = "account-7";
  };
  ov_sim::WorldOptions night = play::saves::base_world_options();
  night.timeOfDay = ov_sim::TimeOfDay::Night;
  night.enemyHealth = 150;
  night.horses = false;
  night.weather = ov_rules::weather::Climate::Rainy;
  night.preset = ov_sim::Preset::Custom;
  {
    // The earlier run: signed in, the world made as the new-world form makes it, its rules in the game's files.
    account::Account made = account::start_account(
        ov_platform::storage::Storage::start_with(files.path(), &ov_platform::internal::start_thread), std::nullopt, api);
    signed_in(made);
    account::track(made, account::InFlightKind::ForWorld, account::RequestKind::CreateWorld,
                   account::request_create_world(made.api, "Nightfall", night));
    made.in_flight.back().rules = night;
    sender->answer(0, 201, R"({"id":"w-night","name":"Nightfall"})");
    EXPECT_TRUE(ov_platform::testing::eventually([&] {
      account::account_frame(made);
      return made.worlds.has_value() && made.pending_writes.empty() &&
             ov_platform::testing::read_text(files.path() / "account-worlds.txt").has_value();
    }));
  }
  // The game started again: a fresh account record over the same files, signed in with the lists the service
  // gives, which carry no rules.
  account::Account again = account::start_account(
      ov_platform::storage::Storage::start_with(files.path(), &ov_platform::internal::start_thread), std::nullopt, api);
  signed_in(again);
  again.knights = std::vector<account::KnightRecord>{made_knight(ov_rules::looks::Looks{})};
  account::WorldRecord world;
  world.id = "w-night";
  world.name = "Nightfall";
  world.role = "owner";
  again.worlds = account::WorldLists{{world}, {}};
  const account::GameChoice choice{.knight_id = "k1", .knight_name = "Kay", .world_id = "w-night", .world_name = "Nightfall"};
  EXPECT_TRUE(ov_platform::testing::eventually([&] {
    account::account_frame(again);
    return account::chosen_world_rules(again, choice).has_value();
  })) << "the world's rules are not kept";
  EXPECT_TRUE(again.world_rules.empty()) << "nothing of the earlier run in memory";
  game_.menus = std::make_shared<play::menus::Menus>(play::menus::start_menus(std::move(again), "https://ombrevel.invalid"));
  ASSERT_TRUE(play_locally(game_, choice));
  EXPECT_EQ(played(game_).second, night);
  EXPECT_EQ(game_.play_world.resource<play::sim_host::SimHost>().sim.world.resource<ov_sim::SimClock>().day_phase, 0.73);
}

// A knight's place is kept between runs: played in a local game, he walks off the start and quits (the pause
// menu's action, then the shell's end of the run); the game started again over the same files wakes him where
// he stood, turned as he was, while another knight of the account, new to the world, starts at its start.
TEST_F(SampleWorldGame, AKnightLeftInAWorldWakesWhereHeStoodInTheNextRun) {
  using ov_platform::input::keys::Key;
  ov_platform::testing::ScratchDir files;
  const auto run = [&] {
    auto game = std::make_unique<GameState>();
    build_play_world(*game, data_.path().string());
    game->reads.storage = ov_platform::storage::Storage::start_with(files.path(), &ov_platform::internal::start_thread);
    game->reads.places = game->reads.storage->read(play::saves::kPlacesFile);
    set_up_game(*game);
    account::Account a = signed_in_account();
    a.account->id = "account-7";
    account::KnightRecord other;
    other.id = "k2";
    other.name = "Gawain";
    a.knights->push_back(other);
    game->menus = std::make_shared<play::menus::Menus>(play::menus::start_menus(std::move(a), "https://ombrevel.invalid"));
    return game;
  };
  const auto body = [](const GameState& game) {
    const auto& host = game.play_world.resource<play::sim_host::SimHost>();
    return *ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>();
  };
  const auto frames = [](GameState& game, int count, std::vector<Key> held) {
    for (int i = 0; i < count; ++i) {
      game.input.keys_pressed.clear();
      game.input.keys_held.clear();
      for (const Key k : held) game.input.keys_held.push_back(ov_platform::input::keys::code(k));
      update(game, 1.0 / 60.0);
    }
  };
  ov_sim::components::Body left;
  {
    const std::unique_ptr<GameState> first = run();
    ASSERT_TRUE(play_locally(*first, kHome));
    frames(*first, 30, {});
    const ov_sim::components::Body start = body(*first);
    EXPECT_EQ(start.x, 100.5);
    EXPECT_EQ(start.z, 200.25);
    frames(*first, 90, {Key::KeyW, Key::KeyD});
    frames(*first, 30, {});
    left = body(*first);
    ASSERT_GT(std::hypot(left.x - start.x, left.z - start.z), 1.0) << "he walked off the start";
    play::flow::FrameOutcome outcome;
    play::flow::run_menu_action(*first, {.tag = 3}, outcome, false);
    EXPECT_TRUE(first->quit_requested);
    play::flow::keep_place_at_exit(*first, std::chrono::seconds(5));
    EXPECT_TRUE(first->saves.places.writes.empty()) << "written before the run ends";
  }
  const auto kept = ov_platform::testing::read_text(files.path() / play::saves::kPlacesFile);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->starts_with("ombrevel knight places 1\naccount-7 w1 k1 ")) << *kept;

  const std::unique_ptr<GameState> again = run();
  ASSERT_TRUE(play_locally(*again, kHome));
  const ov_sim::components::Body woke = body(*again);
  EXPECT_NEAR(woke.x, left.x, 0.05);
  EXPECT_NEAR(woke.z, left.z, 0.05);
  EXPECT_NEAR(woke.y, left.y, 0.05);
  EXPECT_NEAR(std::remainder(woke.heading - left.heading, 2.0 * ov_base::kPi), 0.0, 1e-6);
  EXPECT_EQ(woke.on_ground, 1);

  const std::unique_ptr<GameState> other = run();
  ASSERT_TRUE(play_locally(*other, {.knight_id = "k2", .knight_name = "Gawain", .world_id = "w1", .world_name = "Home"}));
  frames(*other, 30, {});
  EXPECT_EQ(body(*other).x, 100.5) << "a knight new to the world starts at its start";
  EXPECT_EQ(body(*other).z, 200.25);
}

}  // namespace
}  // namespace ov_app::game
