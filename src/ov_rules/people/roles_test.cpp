/*
 * Checks who fights, who flees and who is of the watch, and which arms each takes, on a small text
 * table held by the fixture. `person` builds a bare `RolePerson` whose words are indices into that
 * table, so a case must be tried with the same table. The last test puts the table into a realm
 * and sends realm records through `work_class` and `role_class`, to see that each field lands
 * where the bare rules look for it.
 */
#include "ov_rules/people/roles.hpp"

#include "ov_realm/realm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov_rules::people {
namespace {

// A small text table; `word` gives the index of a word in it.
class Roles : public ::testing::Test {
 protected:
  // Index 0 must stay the empty word: the zero default of a `RolePerson` index then means no role,
  // craft or standing.
  std::vector<std::string> texts_ = {"",       "guard",  "watchman", "smith",          "quarryman", "miner",
                                     "farmer", "cottar", "goodwife", "craftsman",      "head",      "kin",
                                     "spouse", "elder",  "cooper",   "housecarpenter", "weaver",    "turner"};

  // A word missing from the table marks the test as failed but lets it run on with 0, the empty
  // word, so later checks of the same test may fail as a result.
  std::uint32_t word(std::string_view w) const {
    for (std::uint32_t i = 0; i < texts_.size(); ++i) {
      if (texts_[i] == w) return i;
    }
    ADD_FAILURE() << "no word " << w;
    return 0;
  }

  // The defaults make an adult man with id 0 and neither craft nor standing. `home_place` stays 0,
  // so a watchman's arms then depend on the person index alone.
  RolePerson person(std::string_view role, std::uint8_t stage = 1, std::string_view standing = "",
                    std::uint8_t woman = 0, std::uint32_t id = 0, std::string_view craft = "") const {
    RolePerson p;
    p.id = id;
    p.role = word(role);
    p.craft = word(craft);
    p.standing = word(standing);
    p.life_stage = stage;
    p.woman = woman;
    return p;
  }
};

TEST_F(Roles, WatchIsGuardsAndWatchmen) {
  EXPECT_TRUE(is_watch(texts_, word("guard")));
  EXPECT_TRUE(is_watch(texts_, word("watchman")));
  EXPECT_FALSE(is_watch(texts_, word("smith")));
  // Index 9999 lies past the 18 words, reads as the empty word and so is not of the watch.
  EXPECT_FALSE(is_watch(texts_, 9999));
}

TEST_F(Roles, FightRoleFollowsRoleStageAndStanding) {
  struct Case {
    std::string_view name;
    RolePerson p;
    FightRole role;
  };
  // The ids are picked for the bits above the low four. A woman head stands with bits 4 and 5 both
  // clear, as in 0x0F; 0x10 and 0x20 each set one of them. For a man who is head or kin the test
  // is whether id >> 4 divides by 3: 0x30 gives 3 and flees, while 0x10 gives 1 and 0x4F gives 4,
  // and both fight.
  const Case cases[] = {
      {"guard", person("guard"), FightRole::Watch},
      {"old watchman is still the watch", person("watchman", 3), FightRole::Watch},
      {"old smith flees", person("smith", 3), FightRole::Flees},
      {"child flees", person("farmer", 0, "head"), FightRole::Flees},
      {"smith fights", person("smith", 2), FightRole::Fights},
      {"miner fights", person("miner"), FightRole::Fights},
      {"woman head, bits 4 and 5 clear", person("farmer", 1, "head", 1, 0x0F), FightRole::Fights},
      {"woman head, bit 4 set", person("farmer", 1, "head", 1, 0x10), FightRole::Flees},
      {"woman head, bit 5 set", person("farmer", 1, "head", 1, 0x20), FightRole::Flees},
      {"woman kin flees", person("farmer", 1, "kin", 1, 0), FightRole::Flees},
      {"man head, id>>4 a multiple of 3", person("farmer", 1, "head", 0, 0x30), FightRole::Flees},
      {"man head, id>>4 = 1", person("farmer", 1, "head", 0, 0x10), FightRole::Fights},
      {"man kin, id>>4 = 4", person("farmer", 1, "kin", 0, 0x4F), FightRole::Fights},
      {"man spouse flees", person("farmer", 1, "spouse", 0, 0x10), FightRole::Flees},
  };
  for (const Case& c : cases) EXPECT_EQ(fight_role(texts_, c.p), c.role) << c.name;
}

TEST_F(Roles, ARoleIndexPastTheTableReadsAsTheEmptyWord) {
  RolePerson p = person("farmer", 1, "head", 0, 0x10);
  // Being head of a household with id 0x10 is enough to fight without a readable role, but the
  // arms fall back to code 6, unarmed.
  p.role = 5000;
  EXPECT_EQ(fight_role(texts_, p), FightRole::Fights);
  EXPECT_EQ(arms_of(texts_, 0, p), (Arms{6, false}));
  // Old age outweighs the household rule that let the same person fight just before.
  p.life_stage = 3;
  EXPECT_EQ(fight_role(texts_, p), FightRole::Flees);
}

TEST_F(Roles, ArmsFollowRoleAndCraft) {
  struct Case {
    std::string_view name;
    RolePerson p;
    Arms arms;
  };
  // Arms do not follow the fight role: the old smith flees yet keeps code 3, and the miner fights
  // yet gets code 6.
  const Case cases[] = {
      {"guard", person("guard"), {1, true}},
      {"old smith keeps his hammer", person("smith", 3), {3, false}},
      {"child smith", person("smith", 0), {6, false}},
      {"quarryman", person("quarryman"), {3, false}},
      {"farmer man", person("farmer"), {4, false}},
      {"cottar woman", person("cottar", 2, "", 1), {5, false}},
      {"goodwife", person("goodwife", 1, "", 1), {5, false}},
      {"cooper", person("craftsman", 1, "", 0, 0, "cooper"), {3, false}},
      {"carpenter inside a longer word", person("craftsman", 1, "", 0, 0, "housecarpenter"), {3, false}},
      {"turner", person("craftsman", 1, "", 0, 0, "turner"), {3, false}},
      {"weaver", person("craftsman", 1, "", 0, 0, "weaver"), {6, false}},
      {"miner", person("miner"), {6, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(arms_of(texts_, 0, c.p), c.arms) << c.name;
}

TEST_F(Roles, WatchmenSpreadOverThreeArmsByIndexAndPlace) {
  RolePerson w = person("watchman");
  w.home_place = 4;
  EXPECT_EQ(arms_of(texts_, 2, w), (Arms{0, false}));  // (2 + 4) mod 3 = 0
  // (3 + 4) mod 3 = 1 and (4 + 4) mod 3 = 2; index 5 gives 9 mod 3 = 0, the arms of index 2 again.
  EXPECT_EQ(arms_of(texts_, 3, w), (Arms{1, true}));
  EXPECT_EQ(arms_of(texts_, 4, w), (Arms{2, true}));
  EXPECT_EQ(arms_of(texts_, 5, w), arms_of(texts_, 2, w));
  EXPECT_NE(arms_of(texts_, 6, w), arms_of(texts_, 5, w));
  // Large indices do not wrap the sum.
  w.home_place = 0xFFFFFFFFu;
  // A sum wrapped to 32 bits would be 2^32 − 2, which leaves 2 when divided by 3, so code 0 here
  // proves that the sum is taken in a wider type.
  EXPECT_EQ(arms_of(texts_, 0xFFFFFFFFu, w), (Arms{0, false}));  // 2 × (2^32 − 1) is a multiple of 3
}

// The realm-record forms read the same fields as `RolePerson`: the craft from the first unnamed word, the
// standing from `kin`, the home place from `place`, a woman from `flag_a`.
TEST_F(Roles, RealmRecordsReadTheirRoleCraftStandingAndPlace) {
  ov_realm::Realm realm;
  // The realm takes the fixture's table, so that the indices given by `word` hold for its records.
  realm.strings = texts_;
  const auto record = [&](std::string_view role, std::uint8_t age, std::string_view standing, bool woman,
                          std::uint32_t id, std::string_view craft, std::uint32_t place) {
    ov_realm::RealmPerson p;
    p.id = id;
    p.role = word(role);
    p.age = age;
    p.kin = word(standing);
    p.flag_a = woman;
    p.name_d = word(craft);
    p.place = place;
    return p;
  };
  struct Case {
    std::string_view name;
    ov_realm::RealmPerson p;
    std::uint32_t index;
    std::uint8_t work;
    Arms arms;
  };
  // The watchman at index 3 gets 7 mod 3 = 1 in place 4 and 8 mod 3 = 2 in place 5, which shows
  // that `place` reaches the sum. The old weaver's standing and id would let a younger man fight,
  // so his 2 comes from `age`.
  const Case cases[] = {
      {"guard", record("guard", 2, "", false, 0, "", 0), 0, 0, {1, true}},
      {"watchman by index and place", record("watchman", 1, "", false, 0, "", 4), 3, 0, {1, true}},
      {"watchman of another place", record("watchman", 1, "", false, 0, "", 5), 3, 0, {2, true}},
      {"smith", record("smith", 2, "", false, 0, "", 0), 1, 1, {3, false}},
      {"cooper heading a household", record("craftsman", 1, "head", false, 0x10, "cooper", 0), 2, 1, {3, false}},
      {"woman head, bit 4 set", record("farmer", 1, "head", true, 0x10, "", 0), 2, 2, {5, false}},
      {"old weaver", record("craftsman", 3, "kin", false, 0x10, "weaver", 0), 2, 2, {6, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(work_class(realm, c.p), c.work) << c.name;
    EXPECT_EQ(role_class(realm, c.index, c.p), c.arms) << c.name;
  }
}

}  // namespace
}  // namespace ov_rules::people
