/*
 * Checks the realm writer by reading its output back through the real decoder. Small realms
 * described with RealmBuilder and a generated one from large_realm are encoded, decoded and
 * checked field by field or with realm_difference, which returns an empty string when the contents
 * match. The death test covers the builder's own check on the order of buildings.
 */
#include "ov_realm/sample/realm_writer.hpp"

#include "ov_realm/decode.hpp"
#include "ov_realm/sample/sample_realm.hpp"

#include <gtest/gtest.h>

namespace ov_realm::sample {
namespace {

TEST(RealmBuilder, BuildsARealmInAFewLines) {
  RealmBuilder b;
  const auto town = b.add_place({.kind = b.text("village"), .centre = {0, 0}, .radius = 100});
  const auto empty = b.add_place();
  const auto inn = b.add_building(town, {.kind = b.text("inn")});
  b.add_building(town, {.kind = b.text("byre")});
  b.add_interior(inn);
  const auto home = b.add_household(town);
  b.add_person(home, {.role = b.text("smith")});
  b.realm().way_graph = make_way_graph({{0, 0}, {5, 0}}, std::vector<Edge>{{0, 1, 1}});
  const auto realm = b.decode();

  EXPECT_EQ(realm->places[town].first_building, 0u);
  EXPECT_EQ(realm->places[town].building_count, 2u);
  EXPECT_EQ(realm->places[empty].building_count, 0u);
  EXPECT_EQ(realm->households[home].members, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(realm->persons[0].place, town);
  EXPECT_EQ(realm->nets.size(), 2u);  // one walk record per place
  EXPECT_EQ(realm->way_nodes.size(), 2u);
  EXPECT_EQ(realm->way_nodes[1].first, 1u);
  EXPECT_TRUE(realm->places_persons[empty].empty());
  EXPECT_EQ(realm->text(realm->persons[0].role), "smith");
  // Compared with build() and not with realm(), because build() sets the building runs and fills
  // the short lists the way the file holds them. The coordinates are whole metres, so rounding to
  // centimetres changes nothing.
  EXPECT_EQ(realm_difference(*realm, b.build()), "");
}

TEST(RealmBuilderDeathTest, RefusesBuildingsOfAPlaceThatAreNotOneRun) {
  RealmBuilder b;
  const auto a = b.add_place();
  const auto c = b.add_place();
  b.add_building(a);
  b.add_building(c);
  b.add_building(a);
  // The broken run is reported by build(), not by add_building(): place 0 has buildings 0 and 2,
  // with building 1 of place 1 between them.
  EXPECT_DEATH((void)b.build(), "the buildings of place 0 are not added one after the other");
}

TEST(LargeRealm, DecodesAndKeepsItsSize) {
  const Realm realm = large_realm({.places = 20, .buildings_per_place = 3, .persons = 100, .detail = 2, .seed = 3});
  const auto decoded = decode::decode_realm(encode_realm(realm));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->places.size(), 20u);
  EXPECT_EQ(decoded->buildings.size(), 60u);
  EXPECT_EQ(decoded->persons.size(), 100u);
  ASSERT_EQ(decoded->places_trade.size(), 20u) << "a trade list per place";
  EXPECT_EQ(decoded->places_trade[7].shops.size(), 3u);
  // Place 7, shop 1: 7 * 4096 + 1 = 28673.
  EXPECT_EQ(decoded->places_trade[7].shops[1].value_a, 7u * 4096u + 1u);
  // Its coordinates lie off the centimetre grid; once read they are on it and read back unchanged.
  const auto again = decode::decode_realm(encode_realm(*decoded));
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(realm_difference(*again, *decoded), "");
}

}  // namespace
}  // namespace ov_realm::sample
