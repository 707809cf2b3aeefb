/*
 * Checks the wording of a person's label as a whole string. Each test builds a small village from
 * a list of people, with a list of keepers where shops matter, and asks for labels by index. That
 * index is the person's place in the list, so reordering the rows changes whom a check is about.
 * Between them the tests go through the role's title, the shortened name, the early return for
 * children, what a shop does to the title, and the stop on an index past the realm.
 */
#include "ov_sim/view/person_label.hpp"

#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/testing/label_village.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::view {
namespace {

namespace sites = systems::trade::sites;

// Who the tests talk to, as the realm and the trade tables record them.
using Someone = ov_sim::testing::Villager;
using ov_sim::testing::label_village;

// Nobody here keeps a shop, so the label is the short name plus the role's title. Where role and
// trade word give no title, as for a merchant with no trade word, the label ends after the name
// without a comma.
TEST(PersonLabel, EveryRoleGivesItsTitle) {
  struct Row {
    std::string_view role;
    std::string_view trade_word;
    std::string_view label;
  };
  // The article is part of the title and differs by role ("the smith", "a guard", "of the watch"),
  // so the rows spell out whole labels. The trade word counts for two roles: "cloth" lands in
  // brackets after "a merchant", while "cooper" becomes the craftsman's title itself.
  const Row rows[] = {
      {"smith", "", "Ragna, the smith"},
      {"baker", "", "Ragna, the baker"},
      {"guard", "", "Ragna, a guard"},
      {"miner", "", "Ragna, a miner"},
      {"farmer", "", "Ragna, a farmer"},
      {"cottar", "", "Ragna, a cottar"},
      {"fisher", "", "Ragna, a fisher"},
      {"miller", "", "Ragna, the miller"},
      {"sawyer", "", "Ragna, the sawyer"},
      {"priest", "", "Ragna, the priest"},
      {"porter", "", "Ragna, a porter"},
      {"herder", "", "Ragna, a herder"},
      {"hunter", "", "Ragna, a king's hunter"},
      {"hermit", "", "Ragna, the hermit"},
      {"smelter", "", "Ragna, a smelter"},
      {"steward", "", "Ragna, the king's steward"},
      {"servant", "", "Ragna, a servant"},
      {"watchman", "", "Ragna, of the watch"},
      {"charcoal", "", "Ragna, a charcoal burner"},
      {"ferryman", "", "Ragna, the ferryman"},
      {"musician", "", "Ragna, a fiddler"},
      {"innkeeper", "", "Ragna, of the inn"},
      {"quarryman", "", "Ragna, a quarryman"},
      {"beaconwatch", "", "Ragna, the beacon watch"},
      {"merchant", "cloth", "Ragna, a merchant (cloth)"},
      {"merchant", "", "Ragna"},
      {"craftsman", "cooper", "Ragna, a cooper"},
      {"craftsman", "", "Ragna"},
      {"goodwife", "", "Ragna"},
      {"Smith", "", "Ragna"},  // compared exactly
      {"herbalist", "", "Ragna"},
  };
  // One village holds all the rows, with person i made from row i, which lets the loop below use
  // one index for both.
  std::vector<Someone> people;
  for (const Row& r : rows) people.push_back({.name = "Ragna of Lea", .role = r.role, .trade_word = r.trade_word});
  const auto tables = label_village(people);
  for (std::uint32_t i = 0; i < std::size(rows); ++i) {
    // The rows share one name, so the role and trade word are printed to tell which row failed.
    EXPECT_EQ(person_label(*tables, {}, i, false), rows[i].label) << rows[i].role << " " << rows[i].trade_word;
  }
}

// The name ends before its first " of ": "Ulf of Lea of the Hills" becomes "Ulf", where a cut at
// the last one would leave "Ulf of Lea". "Ulf Ofeigsson" stays whole because the match needs a
// space on both sides of the word.
TEST(PersonLabel, NamesAreCutAtTheFirstOfAndChildrenNamedAsChildren) {
  const auto tables = label_village({
      {.name = "Ulf of Lea of the Hills", .role = "smith"},
      {.name = "Ulf", .role = "smith"},
      {.name = "Ulf Ofeigsson", .role = ""},
      {.name = "Asa of Lea", .role = "child", .adult = false, .child_name = "Asa"},
  });
  EXPECT_EQ(person_label(*tables, {}, 0, false), "Ulf, the smith");
  EXPECT_EQ(person_label(*tables, {}, 1, false), "Ulf, the smith") << "a name without \" of \" is whole";
  EXPECT_EQ(person_label(*tables, {}, 2, false), "Ulf Ofeigsson") << "no title, no comma";
  EXPECT_EQ(person_label(*tables, {}, 3, false), "Asa, a child");
  // The prefix is written before the branch for children returns, so it must appear on a child's
  // label as well as on a grown person's.
  EXPECT_EQ(person_label(*tables, {}, 3, true), "Through the door: Asa, a child");
  EXPECT_EQ(person_label(*tables, {}, 0, true), "Through the door: Ulf, the smith");
}

// Children are the persons of age class 0, whichever their sex: the woman's flag names no child.
TEST(PersonLabel, AChildIsOfAgeClassZeroAndAGrownManOrWomanIsNamedByTheRole) {
  // Sex and age are crossed: the two grown people share a role and differ in the woman's flag, and
  // so do the two children. A label that read the flag for age would fail on one of each pair.
  const auto tables = label_village({
      {.name = "Ulf of Lea", .role = "smith"},
      {.name = "Ragna of Lea", .role = "smith", .woman = true},
      {.name = "Asa of Lea", .role = "child", .adult = false, .child_name = "Asa", .woman = true},
      {.name = "Orm of Lea", .role = "child", .adult = false, .child_name = "Orm"},
  });
  EXPECT_EQ(person_label(*tables, {}, 0, false), "Ulf, the smith");
  EXPECT_EQ(person_label(*tables, {}, 1, false), "Ragna, the smith");
  EXPECT_EQ(person_label(*tables, {}, 2, false), "Asa, a child");
  EXPECT_EQ(person_label(*tables, {}, 3, false), "Orm, a child");
}

TEST(PersonLabel, AKeepersShopChangesTheTitle) {
  constexpr std::uint8_t kHerbalist = 4;
  constexpr std::uint8_t kFence = 10;
  constexpr std::uint8_t kSmithy = 0;
  // A keeper's row gives the person's index, the shop kind and the stall. A stall of -1 leaves the
  // site without a building, which is what ", herbs to sell" depends on; Orm's stall 3 rules it
  // out.
  const auto tables = label_village(
      {
          {.name = "Ulf of Lea", .role = "herbalist"},
          {.name = "Bera of Lea", .role = "farmer"},
          {.name = "Orm of Lea", .role = "herbalist"},
          {.name = "Kol of Lea", .role = "watchman"},
          {.name = "Ketil of Lea", .role = "smith"},
      },
      {{0, kHerbalist, -1}, {1, kHerbalist, -1}, {2, kHerbalist, 3}, {3, kFence, -1}, {4, kSmithy, 2}});
  struct Case {
    std::uint32_t person;
    std::set<std::uint32_t> removed;
    std::string_view label;
  };
  // A herbalist's role has no title of its own, so Ulf first gets "a herbalist" and then the
  // herbs, while Bera keeps "a farmer" and only gains the herbs. Kol's fence replaces the watch
  // title outright. With the keeper in the removed set the shop no longer counts: Kol falls back
  // to his role and Ulf to the bare name.
  const Case cases[] = {
      {0, {}, "Ulf, a herbalist, herbs to sell"},
      {1, {}, "Bera, a farmer, herbs to sell"},
      {2, {}, "Orm"},  // a herbalist in a shop of his own
      {3, {}, "Kol, a porter"},
      {3, {3}, "Kol, of the watch"},  // a removed keeper keeps no shop
      {0, {0}, "Ulf"},
      {4, {}, "Ketil, the smith"},
  };
  for (const Case& c : cases) EXPECT_EQ(person_label(*tables, c.removed, c.person, false), c.label);
}

TEST(PersonLabelDeathTest, APersonPastTheRealmStops) {
  // With one person the only valid index is 0, so 1 is the smallest index that must stop the
  // program.
  const auto tables = label_village({{.name = "Ulf of Lea", .role = "smith"}});
  EXPECT_DEATH(person_label(*tables, {}, 1, false), "index out of bounds: the len is 1 but the index is 1");
}

}  // namespace
}  // namespace ov_sim::view
