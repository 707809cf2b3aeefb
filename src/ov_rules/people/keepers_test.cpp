/*
 * Checks how a place is staffed, from the choice of keepers through the shop hands to the
 * merchants' stalls, on small realms put together in each test. A test fills a builder with a
 * place and its people and builds a view from it. It then either reads the finished record through
 * `view.place(0)` or hands a record of its own to the single step it wants to watch.
 */
#include "ov_rules/people/keepers.hpp"

#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_rules::people::keepers {
namespace {

using ov_realm::RealmPerson;
using ov_rules::sample::PeopleRealmBuilder;

// A bench spot of a shop's interior with group word `group`.
ov_realm::InteriorSpot bench(PeopleRealmBuilder& b, std::string_view group, double x = 0) {
  // `at` and `point_b` differ in their second value, 0 against 1, so a test can tell which of them
  // a shop hand's place was taken from.
  return {.activity = b.text("work"), .work = b.text(group), .at = {x, 0, 0}, .point_b = {x, 1}, .height_b = 0.5,
          .spot_flag = true};
}

TEST(Keepers, ChoosesTheHeadOrAGrownMemberOfTheKeepingHousehold) {
  PeopleRealmBuilder b;
  b.add_place();
  const std::uint32_t hut = b.text("hut");
  for (int i = 0; i < 4; ++i) b.add_building(0, {.trade = hut, .flag_0 = true});
  const std::uint32_t head = b.text("head");
  const std::uint32_t spouse = b.text("spouse");
  // Building 0: the head is a child (stage 0), the spouse is grown (stage 2) and keeps it.
  const std::uint32_t h0 = b.add_household(0, {.value_d = 0});
  b.add_person(h0, {.age = 0, .kin = head});
  const std::uint32_t s0 = b.add_person(h0, {.age = 2, .kin = spouse});
  // Building 1: members all of stage 1 and no head: nobody.
  const std::uint32_t h1 = b.add_household(0, {.value_d = 1});
  b.add_person(h1, {.age = 1, .kin = spouse});
  // Buildings 2 and 3: one head keeps both; only the first counts. A household flagged no_keeper is passed.
  b.add_household(0, {.value_d = 2, .flag = true});
  const std::uint32_t h2 = b.add_household(0, {.value_d = 2});
  const std::uint32_t head2 = b.add_person(h2, {.age = 1, .kin = head});
  const std::uint32_t h3 = b.add_household(0, {.value_d = 3});
  // The list is overwritten instead of adding a person because one person must belong to two
  // households. Building 3 then has no candidate but the keeper of building 2 and stays out of the
  // map.
  b.realm().households[h3].members = {head2};
  const realm::PeopleRealm view(b.build());
  const realm::PlaceSpots& s = view.place(0);
  EXPECT_EQ(s.keepers, (std::map<std::uint32_t, std::uint32_t>{{s0, 0}, {head2, 2}}));
}

TEST(Keepers, SecondPassPairsBakehousesSmithiesAndMillsWithTheirHeads) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0, {.trade = b.text("smithy"), .flag_0 = true});
  const std::uint32_t h = b.add_household(0, {.value_d = 0});
  const std::uint32_t smith = b.add_person(h, {.age = 2, .kin = b.text("head")});
  const std::uint32_t son = b.add_person(h, {.age = 1, .kin = b.text("child")});
  b.add_interior(0, 0, {.spots = {bench(b, "smithBench"), bench(b, "bellows", 2)}});
  const realm::PeopleRealm view(b.build());
  std::vector<KeeperPair> pairs;
  realm::PlaceSpots spots;
  // Called directly because the pairs come out only through this parameter. The smith is listed
  // twice, once as the chosen keeper and once from the second pass.
  choose_keepers(view, 0, spots, pairs);
  EXPECT_EQ(pairs, (std::vector<KeeperPair>{{smith, 0}, {smith, 0}}));
  const realm::PlaceSpots& s = view.place(0);
  // Two benches but one hand: the smith, as keeper, is not placed, and the son alone is left for
  // the first bench.
  ASSERT_EQ(s.shop_hands.size(), 1u);
  const realm::ShopWork& work = s.shop_hands.at(son);
  EXPECT_EQ(work.activity, 38);
  EXPECT_EQ(work.opens, 6.5);
  EXPECT_EQ(work.closes, 17.0);
  EXPECT_EQ(work.building, 0u);
  EXPECT_TRUE(work.where.is(realm::SpotKind::Work));
  EXPECT_EQ(work.where.height, 0.5);
  EXPECT_EQ(work.where.point, (schedule::Point{0, 1}));
  EXPECT_EQ(work.where.building, 0);
  EXPECT_FALSE(s.shop_hands.contains(smith));
}

TEST(Keepers, ShopHandsTakeTheFirstTwoBenchesWithTradeBenchesLast) {
  PeopleRealmBuilder b;
  b.add_place();
  b.add_building(0, {.trade = b.text("healer"), .flag_0 = true});
  const std::uint32_t h = b.add_household(0, {.value_d = 0});
  b.add_person(h, {.age = 2, .kin = b.text("head")});
  // Of the people added from here on only `a` and `c` are placed. The child of stage 0 and the
  // fiddler are passed over, and `d` comes when both places are taken.
  const std::uint32_t a = b.add_person(h, {.age = 2});
  b.add_person(h, {.age = 0});
  b.add_person(h, {.age = 2, .fiddler = true});
  const std::uint32_t c = b.add_person(h, {.age = 3});
  const std::uint32_t d = b.add_person(h, {.age = 1});
  b.add_interior(
      0, 0, {.spots = {bench(b, "tradeB", 1), bench(b, "tradeA", 2), bench(b, "tradeB", 3), bench(b, "other", 4)}});
  const realm::PeopleRealm view(b.build());
  const realm::PlaceSpots& s = view.place(0);
  ASSERT_EQ(s.shop_hands.size(), 2u);
  EXPECT_EQ(s.shop_hands.at(a).activity, 21);  // the tradeA bench comes first
  EXPECT_EQ(s.shop_hands.at(a).where.point.x, 2.0);
  // The record lists tradeB at x = 1 before tradeA at 2, yet tradeA is filled first; `c` then gets
  // the earlier of the two tradeB benches.
  EXPECT_EQ(s.shop_hands.at(c).activity, 43);
  EXPECT_EQ(s.shop_hands.at(c).where.point.x, 1.0);
  EXPECT_EQ(s.shop_hands.at(c).opens, 7.5);
  EXPECT_FALSE(s.shop_hands.contains(d));
}

TEST(Keepers, BenchTableAndShopTable) {
  struct Case {
    std::string_view goods, group;
    std::optional<std::uint8_t> code;
  };
  // The code depends on both words: tradeA gives 43 in a general shop, 21 at the healer's above
  // and nothing at an inn.
  const Case cases[] = {{"general", "tradeA", 43}, {"general", "tradeB", std::nullopt}, {"cloth", "spin", 25},
                        {"inn", "tradeA", std::nullopt}, {"bread", "tradeB", 38},      {"arms", "tradeStock", 41}};
  for (const Case& c : cases) EXPECT_EQ(bench_activity(c.goods, c.group), c.code) << c.goods << " " << c.group;
  EXPECT_EQ(shop_of("tannery")->closes, 18.0);
  EXPECT_EQ(shop_of("inn")->opens, 9.0);
  EXPECT_FALSE(shop_of("Inn"));
}

// Stall groups of the given sizes, each location's x telling (group × 10 + position).
realm::PlaceSpots stall_groups(std::initializer_list<int> sizes) {
  realm::PlaceSpots s;
  int g = 0;
  for (const int n : sizes) {
    std::vector<schedule::PlanLocation> group(static_cast<std::size_t>(n));
    // Sizes {3, 2} give x = 0, 1, 2 and 10, 11, so x identifies a stall as long as no group holds
    // more than ten.
    for (int i = 0; i < n; ++i) group[static_cast<std::size_t>(i)].point.x = g * 10 + i;
    s.stall_groups.push_back(group);
    ++g;
  }
  return s;
}

TEST(Keepers, MerchantStallsWalkTheGroupsAndPairEachMerchantWithASecondStall) {
  for (const int merchants : {0, 3, 6}) {
    PeopleRealmBuilder b;
    b.add_place();
    const std::uint32_t h = b.add_household(0);
    std::vector<std::uint32_t> ms;
    b.add_person(h, {.age = 0, .role = b.text("merchant")});  // a child merchant is no merchant
    for (int i = 0; i < merchants; ++i) ms.push_back(b.add_person(h, {.age = 2, .role = b.text("merchant")}));
    const realm::PeopleRealm view(b.build());
    realm::PlaceSpots s = stall_groups({3, 2});
    assign_merchant_stalls(view, 0, s);
    // The sixth merchant has an entry too, with both stalls empty, while the child has none.
    ASSERT_EQ(s.merchant_stalls.size(), static_cast<std::size_t>(merchants));
    if (merchants == 0) continue;
    // Place 0: start = 1401181143 mod 2 = 1, step 7: groups 1, 0. Stalls: 10, 0, 11, 1, 2.
    const double stalls[] = {10, 0, 11, 1, 2};
    // The second stall lies two places further on, wrapped at the number of stalls in use. Three
    // merchants make m = 3 and get 11, 10 and 0; with six, m is 5 and the fourth wraps round to
    // 10.
    const std::size_t m = std::min<std::size_t>(5, ms.size());
    for (std::size_t i = 0; i < ms.size(); ++i) {
      const auto& [first, second] = s.merchant_stalls.at(ms[i]);
      if (i >= m) {
        EXPECT_FALSE(first || second);
        continue;
      }
      EXPECT_EQ(first->point.x, stalls[i]) << merchants << " " << i;
      EXPECT_EQ(second->point.x, stalls[(2 + i) % m]) << merchants << " " << i;
    }
  }
}

TEST(Keepers, TenGroupsAreWalkedInStepsOfSeven) {
  PeopleRealmBuilder b;
  b.add_place();
  const std::uint32_t h = b.add_household(0);
  std::vector<std::uint32_t> ms;
  for (int i = 0; i < 10; ++i) ms.push_back(b.add_person(h, {.age = 1, .role = b.text("merchant")}));
  const realm::PeopleRealm view(b.build());
  realm::PlaceSpots s = stall_groups({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  assign_merchant_stalls(view, 0, s);
  // The start is 3, so the groups come as 3, 0, 7, 4, 1, 8, 5, 2, 9, 6. Seven and ten share no
  // factor, hence no group repeats within ten steps.
  const std::uint32_t start = 1401181143u % 10u;
  for (std::uint32_t j = 0; j < 10; ++j) {
    EXPECT_EQ(s.merchant_stalls.at(ms[j]).first->point.x, ((start + j * 7) % 10) * 10.0) << j;
  }
}

}  // namespace
}  // namespace ov_rules::people::keepers
