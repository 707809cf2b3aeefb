// The probe's command file in a build made without it, as every build is but the play-through's: the game a
// player runs ignores the file `OV_PROBE_COMMANDS` names and runs no line handed to it. The test program of the
// thread-sanitizer build (scripts/test), which is configured so, runs it; the sanitizer build has the commands
// and runs probe_test.cpp's tests of them instead.
#include "ov_app/game/flow/probe_commands.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/in_play.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace ov_app::play::probe::commands {
namespace {

TEST(ProbeCommands, ABuildWithoutThemIgnoresTheCommandFileAndRefusesEveryLine) {
  if (built()) GTEST_SKIP() << "a build with the probe's commands: probe_test.cpp tests them";
  ov_platform::testing::ScratchDir data, dir;
  ov_world::sample::write_sample_world(data.path());
  const std::filesystem::path file = dir.path() / "commands";
  ::setenv("OV_PROBE", "1", 1);
  ::setenv("OV_PROBE_COMMANDS", file.c_str(), 1);
  auto game = std::make_unique<GameState>();
  ov_app::testing::enter_play(*game, data.path());
  const auto frames = [&](int n) {
    for (int k = 0; k < n; ++k) flow::run(*game, 1.0 / 30.0, &game->input, 1280.0f, 720.0f);
  };
  frames(5);
  ::unsetenv("OV_PROBE");
  ::unsetenv("OV_PROBE_COMMANDS");
  sim_host::SimHost& host = game->play_world.resource_mut<sim_host::SimHost>();
  const auto at = [&] { return *ov_sim::find_entity(host.sim.world, host.player)->get<ov_sim::components::Body>(); };
  const ov_sim::components::Body start = at();
  std::ofstream(file) << fmt::format("put {} {}\n", start.x + 3.0, start.z);
  frames(5);
  EXPECT_NEAR(at().x, start.x, 0.05) << "the file's line was not run";
  EXPECT_EQ(run_command(*game, host, fmt::format("put {} {}", start.x + 3.0, start.z)),
            "refused: this build runs no probe commands");
  EXPECT_NEAR(at().x, start.x, 0.05);
}

}  // namespace
}  // namespace ov_app::play::probe::commands
