/*
 * Exercises the registry from sending to draining, then the type-erased `Event` record by itself.
 * The event types below cover values kept inline, values that own memory and boxed values. Most
 * tests send through a fresh `Events` and compare what `read` shows with what the log holds. The
 * death tests cover the two ways a read can stop the program.
 */
#include "ov_sim/events.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ov_sim::events {
namespace {

struct DoorLocked {
  static constexpr std::uint8_t kKind = 28;
  static constexpr std::string_view kName = "doorLocked";
  std::uint32_t door = 0;
  friend bool operator==(const DoorLocked&, const DoorLocked&) = default;
};

struct Hit {
  static constexpr std::uint8_t kKind = 40;
  static constexpr std::string_view kName = "hit";
  std::uint32_t target = 0;
  double damage = 0.0;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// A kind that owns a text, like the log's spoken lines.
struct Said {
  static constexpr std::uint8_t kKind = 99;
  std::string text;
};

// Too large to sit in the record itself.
struct Big {
  // The highest kind `Event` accepts, as `kEventKindCount` is 105.
  static constexpr std::uint8_t kKind = 104;
  // Twelve doubles take 96 bytes, past the 48 kept inline, so `Event` boxes this type.
  std::array<double, 12> values{};
  std::vector<std::string> lines;
};

TEST(Events, ASendWithoutAChannelOnlyWritesTheLog) {
  Events events;
  send(events, DoorLocked{.door = 3});
  EXPECT_TRUE(events.channels.empty());
  ASSERT_EQ(events.log.size(), 1u);
  EXPECT_EQ(events.log[0].kind(), 28);
  ASSERT_NE(events.log[0].get<DoorLocked>(), nullptr);
  EXPECT_EQ(events.log[0].get<DoorLocked>()->door, 3u);
  // `get` compares the record's operations table, not its kind, so another type yields nullptr.
  EXPECT_EQ(events.log[0].get<Hit>(), nullptr);
}

TEST(Events, ChannelsAndTheLogKeepSendingOrder) {
  Events events;
  listen<DoorLocked>(events);
  listen<Hit>(events);
  send(events, Hit{.target = 1, .damage = 2.5});
  send(events, DoorLocked{.door = 9});
  send(events, Hit{.target = 2, .damage = 4.0});
  // Nobody listens to `Said`, so this send reaches only the log.
  send(events, Said{.text = "Halt!"});

  // Both `read` calls view the same list, so their iterators pair up as long as nothing is sent in
  // between.
  const std::vector<Hit> hits(read<Hit>(events).begin(), read<Hit>(events).end());
  EXPECT_EQ(hits, (std::vector<Hit>{{1, 2.5}, {2, 4.0}}));
  ASSERT_EQ(read<DoorLocked>(events).size(), 1u);
  EXPECT_EQ(read<DoorLocked>(events)[0].door, 9u);

  ASSERT_EQ(events.log.size(), 4u);
  const std::uint8_t kinds[] = {40, 28, 40, 99};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(events.log[i].kind(), kinds[i]) << i;
  EXPECT_EQ(events.log[3].get<Said>()->text, "Halt!");
}

TEST(Events, ListeningAgainKeepsTheChannelAndItsValues) {
  Events events;
  listen<Hit>(events);
  send(events, Hit{.target = 5, .damage = 1.0});
  listen<Hit>(events);
  EXPECT_EQ(events.channels.size(), 1u);
  ASSERT_EQ(read<Hit>(events).size(), 1u);
  EXPECT_EQ(read<Hit>(events)[0].target, 5u);
}

TEST(Events, DrainingMovesTheLogOutAndEmptiesEveryChannel) {
  Events events;
  listen<Hit>(events);
  listen<DoorLocked>(events);
  std::vector<Event> out;
  out.emplace_back(DoorLocked{.door = 100});  // a previous step's record, dropped by the drain

  send(events, Hit{.target = 1, .damage = 1.0});
  send(events, DoorLocked{.door = 2});
  drain_events(events, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].get<Hit>()->target, 1u);
  EXPECT_EQ(out[1].get<DoorLocked>()->door, 2u);
  EXPECT_TRUE(events.log.empty());
  EXPECT_TRUE(read<Hit>(events).empty());
  EXPECT_TRUE(read<DoorLocked>(events).empty());
  EXPECT_EQ(events.channels.size(), 2u);

  // The next tick's events: the channel sees only them, and the buffers are reused rather than grown.
  send(events, Hit{.target = 7, .damage = 1.0});
  drain_events(events, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get<Hit>()->target, 7u);
  // Each drain swaps the two buffers, so only the sum of their capacities is steady. Both have
  // already held a record, so one send per tick fits in either.
  const std::size_t capacity = events.log.capacity() + out.capacity();
  for (int tick = 0; tick < 10; ++tick) {
    send(events, Hit{.target = 8, .damage = 1.0});
    drain_events(events, out);
  }
  EXPECT_EQ(events.log.capacity() + out.capacity(), capacity);
}

TEST(Event, RecordsOwningTextsAndLargeValuesCopyAndMove) {
  Big big;
  big.values[11] = 3.5;
  big.lines = {"one", "two"};
  Event boxed(big);
  Event text(Said{.text = std::string(100, 'x')});

  Event copy = boxed;
  EXPECT_EQ(copy.kind(), 104);
  EXPECT_EQ(copy.get<Big>()->values[11], 3.5);
  EXPECT_EQ(copy.get<Big>()->lines, big.lines);
  // Each record deletes its own box; a shared one would be deleted twice.
  EXPECT_NE(copy.get<Big>(), boxed.get<Big>());

  // Moving takes the box and leaves `copy` with a null pointer, which its destructor can delete.
  Event moved = std::move(copy);
  EXPECT_EQ(moved.get<Big>()->lines, big.lines);

  moved = text;  // a boxed record replaced by an inline one
  EXPECT_EQ(moved.kind(), 99);
  EXPECT_EQ(moved.get<Big>(), nullptr);
  EXPECT_EQ(moved.get<Said>()->text, std::string(100, 'x'));

  std::vector<Event> log;
  // Even indexes hold `boxed`, odd ones `text`, so 98 and 99 below check one of each after the
  // regrowth.
  for (int i = 0; i < 100; ++i) log.push_back(i % 2 == 0 ? boxed : text);  // grows by moving records
  EXPECT_EQ(log[98].get<Big>()->lines, big.lines);
  EXPECT_EQ(log[99].get<Said>()->text.size(), 100u);
}

TEST(EventsDeathTest, ReadingATypeNobodyListenedToStopsNamingIt) {
  Events events;
  send(events, DoorLocked{.door = 1});
  // The death runs in a child process, so `events` stays usable for the next check.
  EXPECT_DEATH(read<DoorLocked>(events), "no channel for `doorLocked`: listen to it when building the sim");
  // `Big` has no `kName`, so the message shows its demangled C++ name; the parentheses are escaped
  // because the pattern is a regular expression.
  EXPECT_DEATH(read<Big>(events), "no channel for `ov_sim::events::\\(anonymous namespace\\)::Big`");
}

TEST(EventsDeathTest, AChannelHoldingAnotherTypeStops) {
  Events events;
  // Files a `DoorLocked` channel under `Hit`'s key, which `listen` never does, so the lookup
  // succeeds but the `type_key` comparison fails.
  events.channels.emplace(internal::event_type_key<Hit>(), std::make_unique<TypedChannel<DoorLocked>>());
  EXPECT_DEATH(read<Hit>(events), "channel of its type");
  EXPECT_DEATH(send(events, Hit{}), "channel of its type");
}

}  // namespace
}  // namespace ov_sim::events
