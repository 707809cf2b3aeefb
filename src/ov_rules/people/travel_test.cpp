/*
 * Checks the place lists and herd summaries that a people view derives from a realm. Each test
 * fills a builder with places, households, people or herds, builds the realm, wraps it in a
 * `PeopleRealm` and compares what the view answers with lists written out by hand. The expected
 * values are indices in the order of adding, so inserting a place, person or herd earlier in a
 * test shifts the numbers below it.
 */
#include "ov_rules/people/travel.hpp"

#include "ov_rules/people/realm.hpp"
#include "ov_rules/sample/people_realm.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov_rules::people::travel {
namespace {

using ov_realm::RealmPerson;
using ov_rules::sample::PeopleRealmBuilder;

// Places named in order, 1 km apart along x, each with a way node at its centre; consecutive way nodes
// are joined unless `cut` names the edge's first node.
struct Towns {
  PeopleRealmBuilder b;
  std::vector<std::uint32_t> places;
  // Place i and way node i share an index and a position, which lets a test reason about links by
  // place number. The graph is built in two passes, because the flat neighbour list can only be
  // written once each node's neighbours are known.
  Towns(std::initializer_list<std::string_view> names, std::optional<std::uint32_t> cut = std::nullopt) {
    double x = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    for (const std::string_view name : names) {
      places.push_back(b.add_place({.name = b.text(name), .kind = b.text("town"), .centre = {x, 0}}));
      b.realm().way_graph.nodes.push_back({x, 0});
      x += 1000;
    }
    ov_realm::WayGraph& g = b.realm().way_graph;
    std::vector<std::vector<std::uint32_t>> adjacent(g.nodes.size());
    // Writing the bound as `i + 1 < size` keeps an empty list of names from wrapping the unsigned
    // count. Each join is entered in both directions; a cut at 1 leaves out both 1 to 2 and 2 to
    // 1.
    for (std::uint32_t i = 0; i + 1 < g.nodes.size(); ++i) {
      if (cut && *cut == i) continue;
      adjacent[i].push_back(i + 1);
      adjacent[i + 1].push_back(i);
    }
    // The neighbours of node i lie between offsets[i] and offsets[i + 1], so there is one more
    // offset than nodes. Three joined towns give offsets 0, 1, 3, 4 and neighbours 1, 0, 2, 1;
    // with a cut at 1 they give offsets 0, 1, 2, 2 and neighbours 1, 0.
    g.offsets = {0};
    for (auto& list : adjacent) {
      std::sort(list.begin(), list.end());
      g.neighbours.insert(g.neighbours.end(), list.begin(), list.end());
      g.offsets.push_back(static_cast<std::uint32_t>(g.neighbours.size()));
    }
    g.flags.assign(g.neighbours.size(), 0);
  }
  // Each person gets a household of their own, so no test person has housemates. The default stage
  // 2 is one that qualifies as a traveller in the circuit test, while stage 0 does not.
  std::uint32_t person(std::uint32_t place, std::string_view role, std::uint8_t stage = 2) {
    return b.add_person(b.add_household(place), {.age = stage, .role = b.text(role)});
  }
};

TEST(PlaceLists, CircuitsNeedEveryPlaceALinkedWayAndATraveller) {
  Towns t({"Konungsheim", "Moen", "Aasen", "Djupgruva", "Bakkeby", "Fossheim"});
  const std::uint32_t porter = t.person(0, "porter");
  const std::uint32_t merchant = t.person(0, "merchant");
  t.person(0, "porter", 0);  // a child
  // This porter and the next differ from a qualifying one in a single field each, `fiddler` and
  // `kin`, so a rule that stopped looking at either would raise the number of candidates and
  // change the picks below.
  t.b.add_person(t.b.add_household(0), {.age = 2, .role = t.b.text("porter"), .fiddler = true});
  t.b.add_person(t.b.add_household(0), {.age = 2, .role = t.b.text("porter"), .kin = t.b.text("child")});
  const realm::PeopleRealm view(t.b.build());
  const PlaceLists& lists = view.place_lists();
  // Circuits 0, 1 and 3 start at Konungsheim and are complete; only two travellers qualify, so circuit 3
  // finds none left. Circuits 2, 4 and 5 lack places.
  ASSERT_EQ(lists.circuits.size(), 2u);
  // A circuit lists its stops without repeating the start at the end: Konungsheim, Bakkeby,
  // Fossheim and back through Bakkeby.
  EXPECT_EQ(lists.circuits[0].second, (std::vector<std::uint32_t>{0, 4, 5, 4}));
  EXPECT_EQ(lists.circuits[1].second, (std::vector<std::uint32_t>{0, 1, 2, 1}));
  EXPECT_NE(lists.circuits[0].first, lists.circuits[1].first);
  // Circuit 0 picks candidate 1401181143 mod 2 = 1.
  EXPECT_EQ(lists.circuits[0].first, merchant);
  // The merchant is already taken by circuit 0, which leaves the porter as the one candidate here.
  EXPECT_EQ(lists.circuits[1].first, porter);
  EXPECT_EQ(lists.towns, (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(lists.kings_town, 0u);
  EXPECT_EQ(lists.church, std::nullopt);
}

TEST(PlaceLists, ACircuitWithAnUnlinkedLegIsDropped) {
  // All the places this circuit names exist and a porter is at hand, so the missing way alone must
  // drop it.
  Towns t({"Konungsheim", "Bakkeby", "Fossheim"}, 1);  // Bakkeby and Fossheim are not joined
  t.person(0, "porter");
  const realm::PeopleRealm view(t.b.build());
  EXPECT_TRUE(view.place_lists().circuits.empty());
}

TEST(PlaceLists, WithoutTheKingsTownTheTownsStartWithDjupgruva) {
  Towns t({"Elvestad", "Djupgruva", "Sankt Halvards kyrkje", "Jaktlodgen"});
  const realm::PeopleRealm view(t.b.build());
  const PlaceLists& lists = view.place_lists();
  // Djupgruva comes first although its index is higher, so the order of towns does not follow the
  // order of adding.
  EXPECT_EQ(lists.towns, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(lists.kings_town, std::nullopt);
  EXPECT_EQ(lists.church, 2u);
  EXPECT_EQ(lists.lodge, 3u);
}

// The five places sit on either side of each condition: four dwellers against three for a village,
// an inn with and without dwellers, and a kind spelt with a capital, which matches nothing despite
// its byre and nine dwellers.
TEST(PlaceLists, SortsPlacesByKindBuildingsAndDwellers) {
  PeopleRealmBuilder b;
  const auto place = [&](std::string_view kind, std::initializer_list<std::string_view> buildings, int dwellers) {
    const std::uint32_t p = b.add_place({.kind = b.text(kind)});
    for (const std::string_view k : buildings) b.add_building(p, {.trade = b.text(k)});
    const std::uint32_t h = b.add_household(p);
    for (int i = 0; i < dwellers; ++i) b.add_person(h);
    return p;
  };
  place("hamlet", {"byre", "hut"}, 4);        // 0: a village and a herd hamlet
  place("hamlet", {"byre", "hut"}, 3);        // 1: a herd hamlet only
  place("village", {"inn", "bakehouse"}, 5);  // 2: a village, an inn place, a bakehouse
  place("mill", {"inn"}, 0);                  // 3: a mill; an inn without dwellers
  place("Mill", {"byre"}, 9);                 // 4: nothing
  const realm::PeopleRealm view(b.build());
  const PlaceLists& lists = view.place_lists();
  EXPECT_EQ(lists.villages, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(lists.herd_hamlets, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(lists.mills, std::vector<std::uint32_t>{3});
  EXPECT_EQ(lists.bakehouses, std::vector<std::uint32_t>{2});
  EXPECT_EQ(lists.inn_places, std::set<std::uint32_t>{2});
  // The search includes its starting index: from 1 the next village is 2, and the next herd hamlet
  // from 1 is 1 itself. From 3 no village is left, and the search does not wrap round to 0.
  EXPECT_EQ(next_village(view.realm(), 1), 2u);
  EXPECT_EQ(next_village(view.realm(), 3), std::nullopt);
  EXPECT_EQ(next_herd_hamlet(view.realm(), 1), 1u);
}

TEST(HerdSummaries, CopyTheHerdsFields) {
  PeopleRealmBuilder b;
  b.add_place();
  // The first herd leaves both optional parts unset and the second sets both, which covers the
  // absent and present cases of the home point and the pasture.
  b.realm().herds = {{.kind = 20, .variant = 3, .home_place = 0, .household = -1, .extra = 99},
                     {.kind = 14, .home_place = 0, .household = 2,
                      .option_4 = ov_realm::HerdPointPlace{{1, 2}, 0},
                      .option_5 = ov_realm::HerdPlacePath{0, {}, {5, 6}}}};
  const realm::PeopleRealm view(b.build());
  const std::vector<HerdSummary>& herds = view.herds();
  ASSERT_EQ(herds.size(), 2u);
  // Kind 20 is reported as 0, whereas kind 14 further down is passed on unchanged.
  EXPECT_EQ(herds[0].herd_kind, 0);
  EXPECT_EQ(herds[0].herd_byte, 3u);
  EXPECT_EQ(herds[0].drive_key, 99u);
  EXPECT_EQ(herds[0].has_pasture, 0u);
  EXPECT_FALSE(herds[0].home_point);
  EXPECT_EQ(herds[1].herd_kind, 14);
  EXPECT_EQ(herds[1].index, 1u);
  EXPECT_EQ(herds[1].household, 2);
  EXPECT_EQ(herds[1].has_pasture, 1u);
  EXPECT_EQ(herds[1].pasture_x, 5.0);
  EXPECT_EQ(herds[1].pasture_z, 6.0);
  EXPECT_EQ(herds[1].home_point, (ov_realm::Point{1, 2}));
  // Equal addresses show that a repeated call hands out the same list rather than a new copy.
  EXPECT_EQ(&view.herds(), &herds);
}

}  // namespace
}  // namespace ov_rules::people::travel
