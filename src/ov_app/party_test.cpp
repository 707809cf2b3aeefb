/*
 * Checks the party lookups on small worlds built by hand, which hold little more than what the
 * lookup in question reads. Absent things are tested as well as present ones: no owner, no gear,
 * an unknown id, a despawned entity.
 */
#include "ov_app/party.hpp"

#include "ov_rules/progress.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/level_curve.hpp"

#include <gtest/gtest.h>

namespace ov_app::party {
namespace {

TEST(SameOwnerTest, ComparesNamesByteForByte) {
  const ov_sim::belongings::Knight ada{"Ada"};
  struct Case {
    const char* name;
    const ov_sim::belongings::Knight* knight;
    std::optional<std::string> owner;
    bool same;
  };
  const Case cases[] = {
      {"both absent", nullptr, std::nullopt, true},
      {"no knight, an owner", nullptr, "Ada", false},
      {"a knight, no owner", &ada, std::nullopt, false},
      {"the same name", &ada, "Ada", true},
      {"names differing in case", &ada, "ada", false},
      {"a longer name", &ada, "Ada ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_owner(c.knight, c.owner), c.same) << c.name;
}

TEST(MemberTitleTest, ComesFromTheGearsExperienceAndIsNoneWithoutGear) {
  ov_ecs::World sim;
  sim.insert_resource(ov_sim::ids::Ids{});
  sim.insert_resource(ov_sim::LevelCurve{ov_rules::progress::level_thresholds({})});
  ov_sim::fighting::Gear gear;
  gear.experience = {5000.0, 0.0, 0.0, 0.0};
  const ov_ecs::Entity geared = sim.spawn(gear);
  const ov_ecs::Entity bare = sim.spawn(ov_sim::belongings::Knight{"Ada"});
  // The entities are spawned straight into the world, so the test enters their simulation ids 2
  // and 3 itself; 9 is left out and serves as the unknown id below.
  sim.resource_mut<ov_sim::ids::Ids>().map.emplace(2, geared);
  sim.resource_mut<ov_sim::ids::Ids>().map.emplace(3, bare);
  const std::optional<std::string_view> title = member_title(sim, 2);
  ASSERT_TRUE(title.has_value());
  // The expected text comes from the same rule functions, so this checks which gear and curve are
  // used, not the wording of a title.
  EXPECT_EQ(*title, ov_rules::progress::title_for(ov_rules::progress::skill_levels(
                                                      sim.resource<ov_sim::LevelCurve>().thresholds, gear.experience))
                        .text);
  EXPECT_FALSE(member_title(sim, 3).has_value());
  EXPECT_FALSE(member_title(sim, 9).has_value());
  EXPECT_EQ(knight_of(*sim.entity(bare))->name, "Ada");
  EXPECT_EQ(knight_of(*sim.entity(geared)), nullptr);
}

TEST(HorseOfTest, FindsTheHorseOfALiveEntityOnly) {
  ov_ecs::World sim;
  const ov_ecs::Entity horse = sim.spawn(ov_sim::riding::Horse{});
  const ov_ecs::Entity other = sim.spawn(ov_sim::belongings::Knight{});
  EXPECT_NE(horse_of(sim, horse), nullptr);
  EXPECT_EQ(horse_of(sim, other), nullptr);
  sim.despawn(horse);
  // The handle is unchanged but its entity is gone, so the lookup has to notice that itself.
  EXPECT_EQ(horse_of(sim, horse), nullptr);
}

TEST(PartyTest, FindsTheFirstMemberOfAnId) {
  Party party;
  party.members = {{.name = "Ada", .sim_id = 4}, {.name = "Second", .sim_id = 4}};
  ASSERT_NE(party.member(4), nullptr);
  EXPECT_EQ(party.member(4)->name, "Ada");
  EXPECT_EQ(party.member(5), nullptr);
}

}  // namespace
}  // namespace ov_app::party
