/*
 * Checks the tick of a view before and after a stepped world fills it, and of a record sent
 * through the codec.
 */
#include "ov_sim/seen_tick.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/step.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace ov_sim {
namespace {

TEST(SeenTick, TheLocalPlayerSeesTheTickOfTheViewItWasShown) {
  Simulation sim = new_simulation(OptionsRecord{.seed = 0x5EE, .options = {}});
  view::ClientView shown;
  // A default view already reads as tick 0; only a negative tick gives none.
  EXPECT_EQ(view_seen_tick(shown), 0u);
  for (int i = 0; i < 3; ++i) ov_sim::step(sim, resources::PlayerInput{.player = 1});
  view::client_view(sim.world, shown);
  EXPECT_EQ(view_seen_tick(shown), sim.last_tick);
  shown.tick = -1;
  EXPECT_EQ(view_seen_tick(shown), std::nullopt);
}

TEST(SeenTick, ARemotePlayersTickSurvivesTheWireAndItsAbsenceToo) {
  // Absent and 0 are separate cases, so coding absence as 0 would fail; 123456789012345 exceeds 32
  // bits, so a narrowed number would fail too.
  for (const std::optional<std::uint64_t> seen : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0},
                                                  std::optional<std::uint64_t>{123456789012345}}) {
    ov_net::codec::InputRecord sent;
    sent.number = seen;
    sent.buttons[3] = true;
    ov_net::codec::Bytes bytes;
    ov_net::codec::encode_input(sent, bytes);
    ov_net::codec::Cursor cursor(bytes);
    const auto got = ov_net::codec::decode_input(cursor);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(remote_seen_tick(*got), seen);
  }
}

}  // namespace
}  // namespace ov_sim
