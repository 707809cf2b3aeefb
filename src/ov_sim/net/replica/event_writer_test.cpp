#include "ov_sim/net/replica/event_writer.hpp"

#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/sample_events.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_sim::net::replica {
namespace event_writer_cases {

namespace codec = ov_net::codec;
namespace recorded = ov_sim::testing::recorded;
namespace sy = ov_sim::systems;

// The entries written without the host are the host's: every kind's drawn events, and the kinds the program
// raises in a second type, come out byte for byte as the entries kept of the host's section writer.
TEST(EventWriter, EveryEntryIsTheHostsByteForByte) {
  for (std::uint32_t kind = 0; kind < events::kEventKindCount; ++kind) {
    for (std::uint32_t seed = 1; seed <= recorded::kEventSeeds; ++seed) {
      codec::Bytes bytes;
      write_event(bytes,
                  ov_sim::testing::sample_event(static_cast<std::uint8_t>(kind), recorded::event_seed(kind, seed)));
      EXPECT_EQ(bytes, ov_sim::testing::recorded_snapshot(recorded::event_name(kind, seed)))
          << recorded::event_name(kind, seed);
    }
  }
  for (const recorded::SecondTypeEvent& second : recorded::second_type_events()) {
    codec::Bytes bytes;
    write_event(bytes, second.event);
    EXPECT_EQ(bytes, ov_sim::testing::recorded_snapshot(recorded::second_type_event_name(second.name)))
        << second.name;
  }
}

// The writer writes what the wire can hold, not what the reader accepts: a flag byte other than 0 goes as the
// wire's bool, which reads back as 1; a choice past its bound goes as it is, and the reader refuses it.
TEST(EventWriter, WritesWhatTheWireHoldsAndLeavesTheBoundsToTheReader) {
  codec::Bytes slain;
  write_event(slain, events::Event(sy::combat::FoeSlain{.foe = 7, .worthy = true, .camp_flag = 2}));
  codec::Bytes expected = {23, 7};
  expected.resize(expected.size() + 6 * 4);  // the point, the heading and the direction, six f32 zeros
  expected.insert(expected.end(), {0, 1, 1});  // no attacker, worthy, the camp's flag
  EXPECT_EQ(slain, expected);
  codec::Cursor slain_cursor(slain);
  const auto slain_read = read_event(slain_cursor);
  ASSERT_TRUE(slain_read.has_value());
  EXPECT_EQ(slain_read->get<sy::combat::FoeSlain>()->camp_flag, 1);

  codec::Bytes refused;
  write_event(refused, events::Event(sy::items::StashRefused{.player = 3, .reason = sy::items::StashRefusal{2}}));
  EXPECT_EQ(refused, (codec::Bytes{51, 3, 2}));
  codec::Cursor refused_cursor(refused);
  const auto refused_read = read_event(refused_cursor);
  ASSERT_FALSE(refused_read.has_value());
  EXPECT_EQ(refused_read.error(), codec::DecodeError::BadTag);
}

}  // namespace event_writer_cases
}  // namespace ov_sim::net::replica
