// The events of a host reach its replica through the scripted channel: every event the host raised reaches
// the replica's log once and in order (the replica's own predicted ones left out), and the events of a
// snapshot that was lost or refused come with the next one that applies.
#include "ov_host/testing/replica_script.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::net::replica {
namespace events_script_cases {

using ov_host::testing::replica_script::count;
using ov_host::testing::replica_script::kTicks;
using ov_host::testing::replica_script::run_script;
using ov_host::testing::replica_script::Script;
using ov_host::testing::replica_script::ScriptRun;

// The first place where the two event lists part, for the failure message.
std::size_t first_difference(const ScriptRun& run) {
  std::size_t i = 0;
  while (i < run.host_events.size() && i < run.replica_events.size() && run.host_events[i] == run.replica_events[i]) {
    ++i;
  }
  return i;
}

TEST(EventsScript, EveryHostEventReachesTheReplicaOnceAndInOrder) {
  // Besides what its systems raise, the host logs one event of every kind in turn.
  const std::vector<Script> scripts = {
      {.name = "clean", .every_kind = true},
      {.name = "latency", .latency = 3, .every_kind = true},
      {.name = "lost part", .lost_tick = 30, .optimistic = true, .every_kind = true},
      {.name = "reversed", .reverse_and_repeat = true, .every_kind = true},
      {.name = "outage", .outage_from = 40, .outage_ticks = 40, .every_kind = true},
      {.name = "systems only"},
  };
  for (const Script& script : scripts) {
    const ScriptRun run = run_script(script);
    EXPECT_GE(run.host_events.size(), script.every_kind ? 110u : 3u) << script.name;
    EXPECT_EQ(run.replica_events.size(), run.host_events.size()) << script.name;
    EXPECT_TRUE(run.replica_events == run.host_events)
        << script.name << ": first difference at event " << first_difference(run);
  }
}

TEST(EventsScript, ALostSnapshotsEventsComeWithTheNextApplied) {
  const ScriptRun lost = run_script({.name = "lost part", .lost_tick = 30, .optimistic = true, .every_kind = true});
  const ScriptRun clean = run_script({.name = "clean", .every_kind = true});
  EXPECT_EQ(count(lost, kNoBaseline), 1u);
  EXPECT_EQ(lost.last_tick, kTicks);
  EXPECT_TRUE(lost.replica_events == clean.replica_events);
}

}  // namespace events_script_cases
}  // namespace ov_sim::net::replica
