// The entries written without the host are the host's: every kind's drawn events, and the kinds the program
// raises in a second type, come out byte for byte as the host's writer wrote them.
#include "ov_sim/testing/event_bytes.hpp"

#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/sample_events.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_sim::testing {
namespace {

TEST(EventBytes, EveryEntryIsTheHostsByteForByte) {
  for (std::uint32_t kind = 0; kind < events::kEventKindCount; ++kind) {
    for (std::uint32_t seed = 1; seed <= recorded::kEventSeeds; ++seed) {
      ov_net::codec::Bytes bytes;
      event_bytes(bytes, sample_event(static_cast<std::uint8_t>(kind), recorded::event_seed(kind, seed)));
      EXPECT_EQ(bytes, recorded_snapshot(recorded::event_name(kind, seed))) << recorded::event_name(kind, seed);
    }
  }
  for (const recorded::SecondTypeEvent& second : recorded::second_type_events()) {
    ov_net::codec::Bytes bytes;
    event_bytes(bytes, second.event);
    EXPECT_EQ(bytes, recorded_snapshot(recorded::second_type_event_name(second.name))) << second.name;
  }
}

}  // namespace
}  // namespace ov_sim::testing
