// The cross-reference checks, run through the whole decoder so the texts come back exactly as a caller
// sees them.
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_realm {
namespace {

using sample::RealmBuilder;

// Two places (three buildings, the first with an interior), two households, three persons, shops and a
// herd: a realm that passes every check.
Realm valid_realm() {
  // The cases below address these objects by index and expect list sizes in the error texts, so
  // adding, removing or reordering one here changes what they test.
  RealmBuilder b;
  const auto town = b.add_place({.kind = b.text("city"), .centre = {0, 0}, .radius = 100});
  const auto village = b.add_place({.kind = b.text("village"), .centre = {500, 0}, .radius = 50});
  const auto inn = b.add_building(town, {.kind = b.text("inn")});
  b.add_building(town);
  b.add_building(village);
  b.add_interior(inn);
  const auto smiths = b.add_household(town);
  const auto farmers = b.add_household(village);
  b.add_person(smiths);
  b.add_person(smiths);
  b.add_person(farmers);
  // One entry for each place, as the check wants unless the list is empty. Trade kind 11 passes
  // and 12 is refused below.
  b.realm().places_trade = {PlaceTrade{.shops = {{.keeper = 0, .trade_kind = 11}}}, PlaceTrade{}};
  // A household of -1 means none. Three points are accepted as an area, while two are refused
  // below.
  b.realm().herds = {Herd{.home_place = village, .household = -1, .area = {{0, 0}, {1, 0}, {1, 1}}}};
  b.realm().way_graph = sample::make_way_graph({{0, 0}, {10, 0}}, std::vector<sample::Edge>{{0, 1}});
  return b.build();
}

// The realm is encoded and decoded again, so a change reaches the checks only if it survives the
// encoder. Success gives a fixed marker that differs from every expected error.
std::string decode_error(const Realm& realm) {
  const auto decoded = decode::decode_realm(sample::encode_realm(realm));
  return decoded ? std::string("(decoded)") : decoded.error();
}

struct Case {
  std::string_view name;
  std::function<void(Realm&)> change;
  std::string_view error;
};

TEST(CheckLinks, RefusesEveryBrokenLinkWithItsText) {
  // In the first case 4294967295 + 2 wraps to 1 in 32 bits, which would look like a run inside the
  // three buildings. The second ends at 1 + 3 = 4, one past them. Most bad indices equal the
  // list's size, the smallest value out of range: 2 for places and households, 3 for persons, 1
  // for interiors.
  const Case cases[] = {
      {"run overflows", [](Realm& r) { r.places[0].first_building = 4294967295u; r.places[0].building_count = 2; },
       "place 0: buildings past the list"},
      {"run past the buildings", [](Realm& r) { r.places[1].first_building = 1; r.places[1].building_count = 3; },
       "place 1: buildings past the list"},
      {"building's place", [](Realm& r) { r.buildings[2].place = 2; }, "building 2: place 2"},
      {"building's interior", [](Realm& r) { r.buildings[1].interior = 1; }, "building 1: interior past the list"},
      {"indoor graphs missing", [](Realm& r) { r.indoor_graphs.clear(); }, "0 indoor graphs for 1 interiors"},
      {"person's place", [](Realm& r) { r.persons[2].place = 2; }, "person 2: place or household past the lists"},
      {"person's household", [](Realm& r) { r.persons[0].household = 2; }, "person 0: place or household past the lists"},
      {"household member", [](Realm& r) { r.households[1].members.push_back(3); }, "household 1: a member past the list"},
      {"trade for fewer places", [](Realm& r) { r.places_trade.pop_back(); }, "1 places' trade for 2 places"},
      {"trade kind 12", [](Realm& r) { r.places_trade[1].shops.push_back({.keeper = 0, .trade_kind = 12}); },
       "place 1: a shop's keeper or trade past the lists"},
      {"shop keeper", [](Realm& r) { r.places_trade[0].shops[0].keeper = 3; }, "place 0: a shop's keeper or trade past the lists"},
      {"herd home", [](Realm& r) { r.herds[0].home_place = 2; }, "herd 0: a place or household past the lists"},
      {"herd option 4", [](Realm& r) { r.herds[0].option_4 = HerdPointPlace{{0, 0}, 2}; },
       "herd 0: a place or household past the lists"},
      {"herd option 5", [](Realm& r) { r.herds[0].option_5 = HerdPlacePath{2, {}, {}}; },
       "herd 0: a place or household past the lists"},
      {"herd household", [](Realm& r) { r.herds[0].household = 2; }, "herd 0: a place or household past the lists"},
      {"herd area of 2 points", [](Realm& r) { r.herds[0].area.pop_back(); }, "herd 0: a place or household past the lists"},
      // Links that later code indexes without a test.
      {"household's place", [](Realm& r) { r.households[1].place = 2; r.persons[2].place = 1; },
       "household 1: place 2 past the list of 2 places"},
      {"way node's first", [](Realm& r) { r.way_nodes[0] = {2, true, false}; },
       "way node 0: first 2 past the list of 2 way-graph nodes"},
  };
  // The unchanged realm must decode first, or a case could fail for a reason other than its own
  // change.
  ASSERT_EQ(decode_error(valid_realm()), "(decoded)");
  for (const Case& c : cases) {
    // A fresh realm for each case keeps the changes from adding up, so the text names the one
    // broken link.
    Realm realm = valid_realm();
    c.change(realm);
    EXPECT_EQ(decode_error(realm), c.error) << c.name;
  }
}

TEST(CheckLinks, AcceptsTheEdgesOfEveryRule) {
  // Near neighbours of the refused cases: a run of 0 + 3 ends exactly at the list's size, and an
  // empty run may start there. Trade may be absent altogether but not one place short, and an area
  // may have no points but not two. `nets` and `way_nodes` need not match the places and graph
  // nodes in number. The error field is unused here.
  const Case cases[] = {
      {"run ending at the last building", [](Realm& r) { r.places[1].first_building = 0; r.places[1].building_count = 3; }, ""},
      {"empty run anywhere up to the end", [](Realm& r) { r.places[1].first_building = 3; r.places[1].building_count = 0; }, ""},
      {"no trade at all", [](Realm& r) { r.places_trade.clear(); }, ""},
      {"herd area of 0 points", [](Realm& r) { r.herds[0].area.clear(); }, ""},
      {"more walk records than places", [](Realm& r) { r.nets.emplace_back(); }, ""},
      {"fewer walk records than places", [](Realm& r) { r.nets.pop_back(); }, ""},
      {"fewer way nodes than way-graph nodes", [](Realm& r) { r.way_nodes.pop_back(); }, ""},
  };
  for (const Case& c : cases) {
    Realm realm = valid_realm();
    c.change(realm);
    EXPECT_EQ(decode_error(realm), "(decoded)") << c.name;
  }

  // Without the walk records' section or the section of the way nodes, the lists are simply empty.
  for (const std::uint8_t dropped : {std::uint8_t{8}, std::uint8_t{20}}) {
    // The section is taken out of the encoded form and the file put together from the rest, so the
    // decoder meets a missing section and not just a list emptied beforehand.
    std::vector<sample::Section> sections = sample::realm_sections(valid_realm());
    std::erase_if(sections, [dropped](const sample::Section& s) { return s.tag == dropped; });
    const auto decoded = decode::decode_realm(sample::realm_file(sample::realm_body(sections)));
    // The streamed message is evaluated only when the assertion fails, so `error()` is read only
    // when there is one.
    ASSERT_TRUE(decoded.has_value()) << "without section " << int{dropped} << ": " << decoded.error();
    EXPECT_EQ(decoded->places.size(), 2u);
    EXPECT_EQ(decoded->way_graph.nodes.size(), 2u);
    // Dropping section 8 must leave `nets` empty and dropping section 20 `way_nodes`, so each pass
    // looks at its own list.
    EXPECT_EQ(dropped == 8 ? decoded->nets.size() : decoded->way_nodes.size(), 0u);
  }

  // Buildings that name place 7 pass in a realm without places (the arena), and so does a herd without a
  // household in a realm without households, as long as its places exist.
  Realm placeless;
  placeless.strings = {""};
  placeless.buildings = {RealmBuilding{.place = 7}};
  EXPECT_EQ(decode_error(placeless), "(decoded)");
  // Calls the check directly, without encoding: a realm whose lists are all empty has no link to
  // break.
  EXPECT_TRUE(decode::check_links(Realm{}).has_value());
}

}  // namespace
}  // namespace ov_realm
