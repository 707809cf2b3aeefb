/*
 * Checks that installing a realm into a replica world also refreshes its gate list: a sample town
 * given one city gate must yield the same entries as the law's `realm_gates`, and installing the
 * plain town afterwards must empty the list.
 */
#include "ov_sim/net/replica_world/schedule.hpp"

#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/local_game.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_sim::net::replica {
namespace {

using systems::law::GateEntry;
using systems::law::Gatehouses;

// The people's town with its last house (building 8) made the town's city gate.
std::shared_ptr<const ov_realm::Realm> gated_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->strings.push_back("cityGate");
  // A building's trade is an index into `strings`, so the name is pushed first and size minus one
  // finds it.
  realm->buildings[8].trade = static_cast<std::uint32_t>(realm->strings.size() - 1);
  return realm;
}

TEST(ReplicaWorld, ARealmInstalledInAReplicaListsItsCityGatesAsTheLawWould) {
  Simulation sim = build_schedule(OptionsRecord{}, 7);
  const std::shared_ptr<const ov_realm::Realm> realm = gated_town();
  local_game::install_realm_parts(sim.world, realm);
  const std::vector<GateEntry>& gates = *sim.world.resource<Gatehouses>().list;
  ASSERT_EQ(gates.size(), 1u);
  EXPECT_EQ(gates, systems::law::realm_gates(*realm));
  const GateEntry& gate = gates[0];
  // For building 8 the last two terms give 8 * 64 + 63 = 575, added to the place's multiple of
  // 131072.
  EXPECT_EQ(gate.door, gate.place * 131072u + gate.building * 64u + 63u);

  // A realm without a city gate leaves none behind.
  local_game::install_realm_parts(sim.world, ov_rules::sample::town_realm());
  EXPECT_TRUE(sim.world.resource<Gatehouses>().list->empty());
}

}  // namespace
}  // namespace ov_sim::net::replica
