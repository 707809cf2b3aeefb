// The play probe's two lines, which scripted play-throughs read. In play on the sample world its main line names
// each fact once and says what the simulation holds of the knight (his gold and pack, his seat in a boat, his
// ride, his life), and its `put` command stands him where a scripted step plays, from a call or from the command
// file a run appends to. Its second line, of the fight and the voice, tells the waves and the run of a Waves game,
// the foes about and the nearest, the voice frames sent, heard and played, and who the party shows speaking.
#include "ov_app/game/flow/probe.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/flow/probe_commands.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/arena_world.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::play::probe {
namespace {

class ProbeInPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ov_world::sample::write_sample_world(data_->path()); }
  static void TearDownTestSuite() { data_.reset(); }

  void SetUp() override {
    ov_app::testing::enter_play(*game_, data_->path());
    frames(10);
  }

  sim_host::SimHost& host() { return game_->play_world.resource_mut<sim_host::SimHost>(); }
  ov_ecs::EntityMut knight() { return *ov_sim::find_entity_mut(host().sim.world, host().player); }
  const ov_sim::components::Body& body() { return *knight().get<ov_sim::components::Body>(); }

  // The sample chunks about the knight, in the simulation's world (the play feed would stream them in).
  void load_ground(sim_host::SimHost& h) {
    const ov_sim::components::Body& b = *ov_sim::find_entity(h.sim.world, h.player)->get<ov_sim::components::Body>();
    const auto ci = static_cast<std::int32_t>(std::floor(b.x / 64.0));
    const auto cj = static_cast<std::int32_t>(std::floor(b.z / 64.0));
    for (std::int32_t i = ci - 1; i <= ci + 1; ++i) {
      for (std::int32_t j = cj - 1; j <= cj + 1; ++j) {
        const ov_world::ChunkCoord c{i, j};
        ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
            ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(c, {})), c);
        ov_sim::add_chunk(h.sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
      }
    }
  }

  void frames(int n) {
    for (int k = 0; k < n; ++k) {
      ov_platform::input::InputFrame& in = game_->input;
      in.keys_pressed.clear();
      in.keys_held.clear();
      flow::run(*game_, 1.0 / 30.0, &in, 1280.0f, 720.0f);
    }
  }

  // The value of field `name` in the probe's line as it stands ("" when the line has no such field).
  std::string field(std::string_view name) {
    const std::string line = probe_line(*game_, host());
    const std::string key = std::string(name) + " ";
    std::size_t at = line.find("probe: ");
    at = at == std::string::npos ? 0 : at + 7;
    while (at < line.size()) {
      std::size_t end = line.find(" | ", at);
      if (end == std::string::npos) end = line.size();
      const std::string_view part = std::string_view(line).substr(at, end - at);
      if (part.starts_with(key)) return std::string(part.substr(key.size()));
      at = end + 3;
    }
    return {};
  }

  static inline std::unique_ptr<ov_platform::testing::ScratchDir> data_ =
      std::make_unique<ov_platform::testing::ScratchDir>();
  std::unique_ptr<GameState> game_ = std::make_unique<GameState>();
};

TEST_F(ProbeInPlay, EveryFieldOfTheLineIsNamedOnceSoThatAScriptFindsItByItsName) {
  const std::string line = probe_line(*game_, host());
  ASSERT_TRUE(line.starts_with("probe: at ")) << line;
  std::set<std::string> names;
  std::size_t at = 7;
  while (at < line.size()) {
    std::size_t end = line.find(" | ", at);
    if (end == std::string::npos) end = line.size();
    const std::string part = line.substr(at, end - at);
    // A field is its name, a space and its value; the feed, last, may hold anything.
    const std::string name = part.substr(0, part.find(' '));
    if (name == "feed") break;
    // Sites repeat the name with their label after it, which names them apart.
    const std::string key = name == "site" ? part.substr(0, part.find(' ', part.find(' ', 5) + 1)) : name;
    EXPECT_TRUE(names.insert(key).second) << key << " twice in " << line;
    at = end + 3;
  }
  for (const char* wanted : {"at",       "prompt",  "wall",   "people",  "keeper",  "reply", "talk",  "wares",
                             "looks",    "screen:", "online", "indoors", "door",    "chest", "gold",
                             "pack",     "sword",   "health", "horse",   "mounted", "boat",  "aboard",
                             "climbing", "camp",    "foe",    "foes",    "kills",   "slain", "loot",
                             "law",      "said",    "life",   "leaves",  "wakes",   "sack"}) {
    EXPECT_TRUE(names.contains(wanted)) << wanted << " missing from " << line;
  }
  EXPECT_NE(line.find(" | feed "), std::string::npos) << "the feed comes last";
}

TEST_F(ProbeInPlay, TheLineSaysWhatTheSimulationHoldsOfTheKnight) {
  const struct {
    const char* situation;
    std::function<void()> change;
    const char* name;
    const char* before;
    const char* after;  // the field's value after the change and a few frames, or its start
  } cases[] = {
      {"coins given him", [this] { knight().get_mut<ov_sim::fighting::Gear>()->gold = 37; }, "gold", "0", "37"},
      {"three caps in one bag place",
       [this] {
         auto& bag = knight().get_mut<ov_sim::fighting::Gear>()->bag;
         bag[2] = {.state = ov_rules::items::StackState::Loose, .count = 3, .kind = ov_rules::items::kBrownCap};
       },
       "pack", "0 0", "1 3"},
      {"seated at the oars of a boat beside him",
       [this] {
         sim_host::SimHost& h = host();
         const ov_sim::components::Body& b = body();
         ov_sim::boating::Boat boat;
         boat.x = b.x + 1.5;
         boat.y = b.y - 0.3;
         boat.z = b.z;
         boat.seats = {h.player, 0};
         auto& boats = h.sim.world.resource_mut<ov_sim::boating::Boats>();
         boat.number = static_cast<std::uint32_t>(boats.list.size());
         boats.list.push_back(boat);
         *knight().get_mut<ov_sim::boating::Aboard>() = {.boat = boat.number, .aboard = 1, .seat = 0};
       },
       "aboard", "none", "0 0 "},
      {"fallen, to wake elsewhere",
       [this] {
         auto* combat = knight().get_mut<ov_sim::fighting::Combat>();
         combat->state = ov_sim::fighting::kCombatFallen;
       },
       "life", "alive", "fallenAway"},
  };
  for (const auto& c : cases) {
    game_ = std::make_unique<GameState>();
    SetUp();
    EXPECT_EQ(field(c.name), c.before) << c.situation;
    c.change();
    frames(3);
    EXPECT_TRUE(field(c.name).starts_with(c.after)) << c.situation << ": " << c.name << " " << field(c.name);
  }
}

TEST_F(ProbeInPlay, TheHorseBesideHimIsAboutAndOnceHeRidesItItIsHisMount) {
  const ov_sim::components::Body& b = body();
  const std::uint32_t horse = ov_sim::spawn_horse(host().sim.world, b.x - 2.2, b.z + 1.6, 0.0);
  ov_sim::give_horse(host().sim.world, horse, host().player);
  frames(3);
  EXPECT_EQ(field("mounted"), "none");
  EXPECT_TRUE(field("horse").ends_with(" " + std::to_string(horse))) << field("horse");
  knight().get_mut<ov_sim::riding::Rider>()->horse = horse;
  ov_sim::find_entity_mut(host().sim.world, horse)->get_mut<ov_sim::riding::Horse>()->rider = host().player;
  frames(3);
  EXPECT_TRUE(field("mounted").starts_with(std::to_string(horse) + " ")) << field("mounted");
}

TEST_F(ProbeInPlay, APutStandsTheKnightOnTheGroundWhereTheWorldIsLoadedAndRefusesElsewhere) {
  if (!commands::built()) GTEST_SKIP() << "a build without the probe's commands (probe_commands_test.cpp)";
  load_ground(host());
  frames(2);
  const ov_sim::components::Body start = body();
  const double x = start.x + 6.0, z = start.z - 4.0;
  EXPECT_EQ(commands::run_command(*game_, host(), fmt::format("put {} {} 1.25", x, z)), "done");
  const auto& ground = *host().sim.world.resource<ov_sim::ground::Ground>().access;
  EXPECT_DOUBLE_EQ(body().x, x);
  EXPECT_DOUBLE_EQ(body().z, z);
  EXPECT_DOUBLE_EQ(body().y, ground.stand_height(x, z));
  EXPECT_DOUBLE_EQ(body().heading, 1.25);
  EXPECT_DOUBLE_EQ(game_->play.look_yaw, 1.25) << "the look follows, or the next tick's input would turn him back";
  frames(5);
  EXPECT_NEAR(body().x, x, 0.05) << "he stays where he was put";
  EXPECT_NEAR(body().z, z, 0.05);

  const struct {
    const char* line;
    const char* answer;
  } refused[] = {
      {"put 100000 100000", "refused: the ground there is not loaded"},
      {"put north 3", "refused: put X Z [FACING] takes numbers"},
      {"put 1 2 3 4", "unknown command"},
      {"jump", "unknown command"},
      // The time of day is the world's own: no command sets it.
      {"time 0.15", "unknown command"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(commands::run_command(*game_, host(), r.line), r.answer) << r.line;
    EXPECT_NEAR(body().x, x, 0.05) << r.line;
  }
  knight().get_mut<ov_sim::riding::Rider>()->horse = 99;
  EXPECT_EQ(commands::run_command(*game_, host(), fmt::format("put {} {}", start.x, start.z)), "refused: riding");
}

// Runs `n` frames of the play flow, of 1/30 s each, over the game's own input.
void run_game_frames(GameState& game, int n) {
  for (int k = 0; k < n; ++k) flow::run(game, 1.0 / 30.0, &game.input, 1280.0f, 720.0f);
}

// A game in play over `data` whose probe took its settings from the environment: the probe reads them when it
// first runs, and they are cleared once it has.
std::unique_ptr<GameState> probed_game(const std::filesystem::path& data) {
  auto game = std::make_unique<GameState>();
  ov_app::testing::enter_play(*game, data);
  run_game_frames(*game, 5);
  ::unsetenv("OV_PROBE");
  ::unsetenv("OV_PROBE_COMMANDS");
  return game;
}

TEST_F(ProbeInPlay, TheCommandFileIsRunAWholeLineAtATimeAndEachLineOnce) {
  if (!commands::built()) GTEST_SKIP() << "a build without the probe's commands (probe_commands_test.cpp)";
  ov_platform::testing::ScratchDir dir;
  const std::filesystem::path file = dir.path() / "commands";
  ::setenv("OV_PROBE", "1", 1);
  ::setenv("OV_PROBE_COMMANDS", file.c_str(), 1);
  const std::unique_ptr<GameState> game = probed_game(data_->path());
  const auto run_frames = [&](int n) { run_game_frames(*game, n); };
  sim_host::SimHost& h = game->play_world.resource_mut<sim_host::SimHost>();
  load_ground(h);
  run_frames(2);
  const auto at = [&] { return *ov_sim::find_entity(h.sim.world, h.player)->get<ov_sim::components::Body>(); };
  const ov_sim::components::Body start = at();
  const auto append = [&](std::string_view text) {
    std::ofstream out(file, std::ios::app);
    out << text;
  };
  append(fmt::format("put {} {}\nput {} ", start.x + 3.0, start.z, start.x - 3.0));
  run_frames(2);
  EXPECT_NEAR(at().x, start.x + 3.0, 0.05) << "the whole first line ran";
  // The knight walks back to where he was; the line already run is not run again.
  ov_sim::find_entity_mut(h.sim.world, h.player)->get_mut<ov_sim::components::Body>()->x = start.x;
  run_frames(2);
  EXPECT_NEAR(at().x, start.x, 0.05) << "neither the first line again nor the unfinished second one";
  append(fmt::format("{}\n", start.z + 2.0));
  run_frames(2);
  EXPECT_NEAR(at().x, start.x - 3.0, 0.05) << "the second line, once whole";
  EXPECT_NEAR(at().z, start.z + 2.0, 0.05);
}

// The flow counts the knight without a view in every frame of a strike, the frames in which his killing blows
// land: the kill those frames bring is his all the same.
TEST_F(ProbeInPlay, AKillInAFrameWhenTheKnightHasNoViewIsCounted) {
  ::setenv("OV_PROBE", "1", 1);
  const std::unique_ptr<GameState> game = probed_game(data_->path());
  const auto run_frames = [&](int n) { run_game_frames(*game, n); };
  sim_host::SimHost& h = game->play_world.resource_mut<sim_host::SimHost>();
  const auto combat = [&] {
    return ov_sim::find_entity_mut(h.sim.world, h.player)->get_mut<ov_sim::fighting::Combat>();
  };
  combat()->state = ov_sim::fighting::code(ov_sim::fighting::ActState::Strike);
  combat()->state_duration = 100.0;  // a strike that lasts while the frames below run
  run_frames(2);
  ASSERT_TRUE(game->play.player_absent) << "a strike's frame, with no view of him";
  game->play.late_events.emplace_back(
      ov_sim::systems::combat::FoeSlain{.x = 3.0, .z = 4.0, .attacker = h.player, .foe = 77});
  run_frames(1);
  combat()->state = 0;
  combat()->state_duration = 0.0;
  run_frames(3);
  ASSERT_FALSE(game->play.player_absent);
  const std::string line = probe_line(*game, h);
  EXPECT_NE(line.find("| kills 1 |"), std::string::npos) << line;
  EXPECT_NE(line.find("| slain foe 77 3.00 4.00 |"), std::string::npos) << line;
}

// A script checks who spoke and whose blow landed, not only that words came or a health fell: the words said to
// him name the speaker's realm index, and the play line tells the last blow landed on a foe by anyone (online, a
// member's blow reaches the others' games in the snapshot's events) with how many were told, and so the last foe
// slain by anyone: a member's blow that slays a beast leaves it in no view the script could read a health from.
TEST_F(ProbeInPlay, TheWordsNameTheirSpeakerAndTheLastBlowAndKillNameTheirStriker) {
  ::setenv("OV_PROBE", "1", 1);
  const std::unique_ptr<GameState> game = probed_game(data_->path());
  sim_host::SimHost& h = game->play_world.resource_mut<sim_host::SimHost>();
  run_game_frames(*game, 2);
  EXPECT_NE(play_line(*game, h).find(fmt::format("| me {} |", h.player)), std::string::npos) << play_line(*game, h);
  EXPECT_NE(play_line(*game, h).find("| blow none #0 | felled none #0 |"), std::string::npos) << play_line(*game, h);
  const std::string_view words = "Who knocks at this hour?";
  game->play.late_events.emplace_back(ov_sim::events::PersonCall{.text = words, .speaker = 4, .body = h.player, .kind = 3});
  game->play.late_events.emplace_back(
      ov_sim::systems::combat::BlowLanded{.damage = 12.5, .attacker = 901, .target = 77});
  game->play.late_events.emplace_back(
      ov_sim::systems::combat::BlowLanded{.damage = 7.25, .attacker = h.player, .target = 78});
  game->play.late_events.emplace_back(ov_sim::systems::combat::FoeSlain{.attacker = 901, .foe = 77});
  run_game_frames(*game, 2);
  const std::string line = probe_line(*game, h);
  const std::size_t said = line.find("| said ");
  ASSERT_NE(said, std::string::npos) << line;
  EXPECT_NE(line.find(" #4: Who knocks at this hour? |", said), std::string::npos) << line;
  EXPECT_NE(play_line(*game, h).find(fmt::format("| blow {} 78 7.2 - - #2 | felled 901 77 #1 |", h.player)),
            std::string::npos)
      << play_line(*game, h);
  EXPECT_NE(line.find("| kills 0 |"), std::string::npos) << "another's kill is none of his: " << line;
  EXPECT_NE(line.find("| talk none |"), std::string::npos) << "no talk panel shows: " << line;
}


// The line's prompt is the one the frame shows, worded from the world the frame's ticks left: at the rowboat's
// landing it says GoAshore in the frame the boat lies there, with no frame of the HUD between, and out on the
// pond NoShore. The use key pressed and let go within one frame of a game at two frames a second (the frame's
// five ticks) sets him ashore at the landing, and leaves him seated out on the pond.
TEST_F(ProbeInPlay, TheLinesPromptIsTheFramesAndOneFramesPressAtTheLandingSetsHimAshore) {
  // A game whose probe is on, as a play-through's is.
  ::setenv("OV_PROBE", "1", 1);
  game_ = std::make_unique<GameState>();
  SetUp();
  ::unsetenv("OV_PROBE");
  GameState* game = game_.get();
  sim_host::SimHost& h = host();
  for (std::int32_t i = -1; i <= 1; ++i) {
    for (std::int32_t j = -2; j <= 0; ++j) {
      const ov_world::ChunkCoord c{i, j};
      const ov_world::sample::ChunkFile file =
          ov_world::sample::sample_chunk_file(c, ov_world::sample::kProgramSampleWorld);
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), c);
      ov_sim::add_chunk(h.sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  // The sample realm's rowboat, moored at the pond's west shore with its bow to the water, as the simulation
  // builds a boat of a landing.
  auto& boats = h.sim.world.resource_mut<ov_sim::boating::Boats>();
  ov_sim::boating::Boat moored{.x = sample::kMooringX + 1.9684,
                               .y = ov_world::sample::kSamplePond.level,
                               .z = sample::kPondZ,
                               .heading = -std::numbers::pi / 2,
                               .phase = 2.4,
                               .mooring_x = sample::kMooringX,
                               .mooring_z = sample::kPondZ};
  moored.number = static_cast<std::uint32_t>(boats.list.size());
  boats.list.push_back(moored);
  const std::size_t b0 = moored.number;
  const auto seat = [&] {
    boats.list[b0].seats = {h.player, 0};
    *ov_sim::find_entity_mut(h.sim.world, h.player)->get_mut<ov_sim::boating::Aboard>() = {
        .boat = moored.number, .aboard = 1, .seat = 0};
  };
  const auto aboard = [&] {
    return ov_sim::find_entity(h.sim.world, h.player)->get<ov_sim::boating::Aboard>()->aboard;
  };
  const auto frame = [&](double dt, bool press) {
    game->input.keys_held.clear();
    game->input.keys_pressed.clear();
    if (press) game->input.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::KeyE));
    flow::run(*game, dt, &game->input, 1280.0f, 720.0f);
    game->input.keys_pressed.clear();
    return field("prompt");
  };
  const auto put_boat = [&](double x, double z) {
    ov_sim::boating::Boat& boat = boats.list[b0];
    boat.x = x;
    boat.z = z;
    boat.heading = moored.heading;
    boat.vx = boat.vz = boat.turn_rate = 0.0;
  };

  seat();
  put_boat(ov_world::sample::kSamplePond.x, moored.z);  // the pond's middle: 7 m of water to either shore
  frame(1.0 / 30.0, false);
  EXPECT_EQ(frame(1.0 / 30.0, false), "NoShore");
  EXPECT_EQ(frame(0.5, true), "NoShore");
  EXPECT_EQ(aboard(), 1u) << "no shore to set him on";

  put_boat(moored.x, moored.z);
  EXPECT_EQ(frame(1.0 / 30.0, false), "GoAshore") << "the frame the boat lies at its landing";
  frame(0.5, true);
  EXPECT_EQ(aboard(), 0u) << "one frame's press at two frames a second";
  const ov_sim::components::Body& b = body();
  EXPECT_LT(b.x, moored.mooring_x + 0.5) << "on the west shore, at " << b.x << ", " << b.z;
  EXPECT_EQ(boats.list[b0].seats[0], 0u);
}

// A game whose play world holds `host`, the knight's view shown as the host has it.
std::unique_ptr<GameState> game_around(sim_host::SimHost host) {
  auto game = std::make_unique<GameState>();
  for (const auto& view : host.current.entities) {
    if (view.id == host.player) game->play.shown_view = view;
  }
  game->play_world.insert_resource(std::move(host));
  return game;
}

TEST(PlayProbe, ThePlayLineTellsTheWaveTheNearestFoeTheVoiceAndWhoSpeaks) {
  ov_sim::testing::ArenaWorld arena;
  const std::uint32_t knight = arena.add_player(0.0, 0.0);
  // Past the first wave's delay, into its spawning.
  while (arena.sim().world.resource<ov_sim::SimClock>().ticks < 200) arena.step();
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(arena.sim()), knight));
  const sim_host::SimHost& host = game->play_world.resource<sim_host::SimHost>();
  const auto& waves = host.sim.world.resource<ov_sim::WaveState>();
  ASSERT_EQ(waves.wave, 1U);
  ASSERT_EQ(host.current.tick, 200);
  std::size_t foes = 0;
  const ov_sim::view::EntityView* nearest = nullptr;
  double nearest_d = 1e9;
  for (const auto& e : host.current.entities) {
    if (e.kind != ov_sim::components::kKindSkeleton) continue;
    ++foes;
    const auto& me = game->play.shown_view.pos;
    const double d = std::hypot(e.pos[0] - me[0], e.pos[2] - me[2]);
    if (d < nearest_d) {
      nearest = &e;
      nearest_d = d;
    }
  }
  ASSERT_NE(nearest, nullptr) << "no foe came";

  party::Party party;
  party.members = {
      {.name = "Aude", .sim_id = knight}, {.name = "Bertrand", .sim_id = 99}, {.name = "Clovis", .sim_id = 98}};
  party.members[1].speaking = true;
  party.members[2].speaking = true;
  game->play_world.insert_resource(std::move(party));
  game->online.voice.chat.frames_sent = 12;
  game->online.voice.chat.frames_heard = 40;
  game->sound.ends.chat = std::make_shared<ov_audio::voice_chat::Streams>();
  (*game->sound.ends.chat)[0].read = 30 * ov_platform::voice::kFrame;
  (*game->sound.ends.chat)[3].read = 5 * ov_platform::voice::kFrame;
  // Bertrand's pause holds the world, and the banner's resume button stands where the frame laid it out.
  game->play.hud.pause.paused = true;
  game->play.hud.pause.by = "Bertrand";
  game->controls.resume_button = hud_layout::Rect{400, 80, 160, 20};

  const std::string expected = fmt::format(
      "probe play: tick {} | me {} | waves 1 {} alive {} to spawn {} next {:.1f} | run on kills 0 | foes {} | beast {} 2 "
      "{:.1f}/{:.1f} at {:.2f} | seen no figure | blow none #0 | felled none #0 | voice sent 12 heard 40 played 35 | speaking Bertrand, Clovis | "
      "banner Paused by Bertrand | resume 480 90",
      host.current.tick, knight, waves.in_wave ? "on" : "between", waves.alive, waves.to_spawn, waves.next_wave_in, foes, nearest->id,
      nearest->health[0], nearest->health[1], nearest_d);
  EXPECT_EQ(play_line(*game, host), expected);
}

// A wolf struck below its share breaks off and is whole again once home, sooner than a slow game's next line:
// the line tells its health on this screen in the frame before the blow was told and the least it showed in any
// frame since, whether the blow's fall came in the frame of its event or the frame after.
TEST(PlayProbe, TheLastBlowTellsItsFoesHealthBeforeAndTheLeastShownSince) {
  ov_sim::testing::ArenaWorld arena;
  const std::uint32_t knight = arena.add_player(0.0, 0.0);
  while (arena.sim().world.resource<ov_sim::SimClock>().ticks < 200) arena.step();
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(arena.sim()), knight));
  ::setenv("OV_PROBE", "1", 1);
  game->play.mode = AppMode::Play;
  sim_host::SimHost& host = game->play_world.resource_mut<sim_host::SimHost>();
  const auto foe = std::ranges::find_if(host.current.entities, [](const ov_sim::view::EntityView& e) {
    return e.kind == ov_sim::components::kKindSkeleton;
  });
  ASSERT_NE(foe, host.current.entities.end()) << "no foe came";
  const std::uint32_t id = foe->id;
  const double full = foe->health[0];
  const auto shown = [&](double health) {
    for (ov_sim::view::EntityView& e : host.current.entities) {
      if (e.id == id) e.health[0] = health;
    }
  };
  const auto frame = [&](std::optional<double> damage) {
    game->play.frame_events.clear();
    if (damage) {
      game->play.frame_events.emplace_back(
          ov_sim::systems::combat::BlowLanded{.damage = *damage, .attacker = knight, .target = id});
    }
    probe_frame(*game, host, 1.0 / 30.0);
  };

  struct Case {
    const char* what;
    bool fall_with_event;  // the fall shows in the event's frame, else in the frame after it
  };
  for (const Case c : {Case{"the fall in the event's frame", true}, Case{"the fall a frame later", false}}) {
    SCOPED_TRACE(c.what);
    shown(full);
    frame(std::nullopt);
    if (c.fall_with_event) shown(full - 30.0);
    frame(30.0);
    shown(full - 30.0);
    frame(std::nullopt);
    shown(full);  // whole again at home
    frame(std::nullopt);
    frame(std::nullopt);
    const std::string line = play_line(*game, host);
    EXPECT_NE(line.find(fmt::format("| blow {} {} 30.0 {:.1f} {:.1f} #", knight, id, full, full - 30.0)),
              std::string::npos)
        << line;
  }
  ::unsetenv("OV_PROBE");
}

// The nearest foe's figure on the last camera's picture: where the frame drew it a metre over its feet while the
// knight faces it, beside the picture when he looks past it, behind him when he turns his back.
TEST(PlayProbe, ThePlayLineTellsWhereTheNearestFoesFigureWasDrawn) {
  ov_sim::testing::ArenaWorld arena;
  const std::uint32_t knight = arena.add_player(0.0, 0.0);
  while (arena.sim().world.resource<ov_sim::SimClock>().ticks < 200) arena.step();
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(arena.sim()), knight));
  const sim_host::SimHost& host = game->play_world.resource<sim_host::SimHost>();
  const ov_sim::view::EntityView* nearest = nullptr;
  for (const auto& e : host.current.entities) {
    if (e.kind != ov_sim::components::kKindSkeleton) continue;
    const auto d = [&](const ov_sim::view::EntityView& v) { return std::hypot(v.pos[0], v.pos[2]); };
    if (nearest == nullptr || d(e) < d(*nearest)) nearest = &e;
  }
  ASSERT_NE(nearest, nullptr) << "no foe came";
  const auto seen = [&] {
    const std::string line = play_line(*game, host);
    const std::size_t at = line.find("| seen ");
    return at == std::string::npos ? line : line.substr(at + 7, line.find(" |", at + 7) - at - 7);
  };
  EXPECT_EQ(seen(), "no figure");

  figures::Figures presented = figures::new_figures();
  auto beast = std::make_unique<figures::BeastFigure>();
  beast->position = {static_cast<float>(nearest->pos[0]), static_cast<float>(nearest->pos[1]),
                     static_cast<float>(nearest->pos[2])};
  presented.figures[nearest->id] = figures::FigureEntry{nearest->id, std::move(beast), true};
  game->play_world.insert_resource(std::move(presented));
  EXPECT_EQ(seen(), "no camera");

  // The knight's eyes 1.7 m up at the arena's middle; yaw 0 looks along −z, so facing the foe is atan2(−x, −z).
  const double facing = std::atan2(-nearest->pos[0], -nearest->pos[2]);
  struct Case {
    const char* name;
    double turn;
    const char* starts;
  };
  for (const Case c : {Case{"facing it", 0.0, "0.50 0."}, Case{"looking 70 degrees past it", 1.2217, "off "},
                       Case{"his back to it", 3.1416, "behind"}}) {
    ov_app::game::CameraMemo memo;
    memo.view = ov_app::game::camera_view({0.0, nearest->pos[1] + 1.7, 0.0},
                                          {.yaw = static_cast<float>(facing + c.turn)}, {0.0, 0.0, 0.0}, 16.0f / 9.0f);
    game->play_world.insert_resource(std::move(memo));
    EXPECT_TRUE(seen().starts_with(c.starts)) << c.name << ": " << seen();
  }
}

TEST(PlayProbe, OutsideAWavesGameThePlayLineHasNoWavesAndNoFoes) {
  ov_sim::Simulation sim = ov_sim::new_simulation({.seed = 3, .options = {}});
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  const std::uint32_t knight = ov_sim::spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0);
  std::unique_ptr<GameState> game = game_around(sim_host::host_around(std::move(sim), knight));
  EXPECT_EQ(play_line(*game, game->play_world.resource<sim_host::SimHost>()),
            fmt::format("probe play: tick 0 | me {} | waves none | run none | foes 0 | beast none | seen none | blow none #0 | felled none #0 | voice "
                        "sent 0 heard 0 played 0 | speaking none | banner none | resume none",
                        knight));
}

}  // namespace
}  // namespace ov_app::play::probe
