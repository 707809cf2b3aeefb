/*
 * Builds the people view over the sample realm and checks what the view derives from it: the
 * places sorted by kind, the one circuit, the herds, the town's venue and the spots of its inn.
 */
#include "ov_rules/sample/people_town.hpp"

#include "ov_rules/people/realm.hpp"

#include <gtest/gtest.h>

namespace ov_rules::sample {
namespace {

TEST(PeopleTown, HasItsPlacesCircuitAndHerd) {
  const auto view = people::realm::PeopleRealm::create(town_realm());
  EXPECT_EQ(view->place_count(), 3u);
  const people::travel::PlaceLists& lists = view->place_lists();
  ASSERT_EQ(lists.circuits.size(), 1u);  // Konungsheim, Bakkeby, Fossheim, Bakkeby
  EXPECT_EQ(lists.towns, (std::vector<std::uint32_t>{kTown}));
  // The hamlet counts as a village here and appears again among the herd hamlets.
  EXPECT_EQ(lists.villages, (std::vector<std::uint32_t>{kVillage, kHamlet}));
  EXPECT_EQ(lists.herd_hamlets, (std::vector<std::uint32_t>{kHamlet}));
  EXPECT_TRUE(lists.inn_places.contains(kTown));
  EXPECT_EQ(lists.kings_town, kTown);
  EXPECT_EQ(view->herds().size(), 2u);
  const people::realm::PlaceSpots& town = view->place(kTown);
  EXPECT_EQ(town.venues.size(), 1u);
  EXPECT_TRUE(people::realm::inn_spots(*view, town.building_spots, kTownInn).has_value());
}

}  // namespace
}  // namespace ov_rules::sample
