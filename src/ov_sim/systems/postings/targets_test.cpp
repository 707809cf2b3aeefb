/*
 * Runs the three candidate walks over small realms or goods sets made for each case and compares
 * what they yield. The tests fix `used` before a walk and do not add to it on the way, so they
 * show what a walk skips by itself, apart from the key keeping that the notice maker does.
 */
#include "ov_sim/systems/postings/targets.hpp"

#include "ov_sim/testing/board_realm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ov_sim::systems::postings {
namespace {

using ov_sim::testing::BoardRealm;

// Walks to the end with `used` unchanged. The keys of yielded sites are not added, which is why
// two sites of one name can both come out.
std::vector<std::uint32_t> all_landmarks(const ov_realm::Realm& realm, std::uint32_t town, const UsedKeys& used) {
  std::vector<std::uint32_t> out;
  LandmarkTargets walk(realm, town);
  while (const auto site = walk.next(used)) out.push_back(*site);
  return out;
}

std::vector<std::uint32_t> all_letters(const ov_realm::Realm& realm, std::uint32_t town, const UsedKeys& used) {
  std::vector<std::uint32_t> out;
  LetterTargets walk(realm, town);
  while (const auto place = walk.next(used)) out.push_back(*place);
  return out;
}

// The town is at the origin and the site on the x axis, so x is the distance itself. The town's
// radius of 50 reaches 170 m with the margin, well short of 500, so only kind and distance decide.
TEST(NoticeTargets, LandmarksLieBetween500And4000MetresAndOutsidePlaces) {
  struct Case {
    const char* label;
    const char* kind;
    double x;
    bool yielded;
  };
  const Case cases[] = {
      {"a cave at exactly 500 m", "cave", 500.0, false},
      {"a cave at 501 m", "cave", 501.0, true},
      {"a ruin at 3999 m", "ruin", 3999.0, true},
      {"a camp at exactly 4000 m", "camp", 4000.0, false},
      {"an arch at 2000 m", "arch", 2000.0, true},
      {"a landmark at 2000 m", "landmark", 2000.0, true},
      {"a falls is no landmark target", "falls", 2000.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BoardRealm r;
    const std::uint32_t town = r.place("Ashby", "town", 0.0, 0.0, 50.0);
    r.site(c.kind, "Spot", c.x, 0.0);
    EXPECT_EQ(all_landmarks(r.realm, town, {}).size(), c.yielded ? 1u : 0u);
  }
}

TEST(NoticeTargets, ALandmarkNearAPlaceOrWithAnUnknownKindIsSkipped) {
  BoardRealm r;
  const std::uint32_t town = r.place("Ashby", "town", 0.0, 0.0, 50.0);
  r.place("Hob", "hamlet", 2000.0, 0.0, 30.0);
  r.site("ruin", "Inside the margin", 2149.0, 0.0);   // 149 m from the hamlet: within 30 + 120
  r.site("ruin", "Outside the margin", 2151.0, 0.0);  // 151 m: outside
  // The kind index lies past the realm's texts, so the walk must skip the site before it looks the
  // word up.
  r.realm.sites.push_back({.x = 1000.0, .z = 0.0, .kind = 9999, .name = r.word("No kind")});
  // Site 0 is too near the hamlet and site 2 has no kind, which leaves site 1.
  EXPECT_EQ(all_landmarks(r.realm, town, {}), (std::vector<std::uint32_t>{1}));
}

TEST(NoticeTargets, TwoLandmarksOfOneNameShareAKey) {
  BoardRealm r;
  const std::uint32_t town = r.place("Ashby", "town", 0.0, 0.0);
  const std::uint32_t a = r.site("cave", "Wolfden", 1000.0, 0.0);
  r.site("cave", "Wolfden", 0.0, 1000.0);
  EXPECT_EQ(all_landmarks(r.realm, town, {}).size(), 2u);
  // The key of the first cave rules out the second one too, though it lies elsewhere.
  const UsedKeys used = {landmark_key(r.realm, r.realm.sites[a])};
  EXPECT_TRUE(all_landmarks(r.realm, town, used).empty());
  EXPECT_EQ(landmark_key(r.realm, r.realm.sites[a]), "lWolfden");
}

TEST(NoticeTargets, LetterPlacesLieBetween400And7000MetresAndHavePersons) {
  struct Case {
    const char* label;
    const char* kind;
    double x;
    bool persons;
    bool yielded;
  };
  const Case cases[] = {
      {"a village at exactly 400 m", "village", 400.0, true, false},
      {"a village at 401 m", "village", 401.0, true, true},
      {"a city at 6999 m", "city", 6999.0, true, true},
      {"a town at exactly 7000 m", "town", 7000.0, true, false},
      {"a town without persons", "town", 1000.0, false, false},
      {"a hamlet", "hamlet", 1000.0, true, true},
      {"a quarry is not a place for letters", "quarry", 1000.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BoardRealm r;
    const std::uint32_t town = r.place("Ashby", "town", 0.0, 0.0);
    // The board's town has a person of its own, so it is left out for being the start of the walk
    // and not for being empty.
    r.person("Own", "baker", town);
    const std::uint32_t other = r.place("Other", c.kind, c.x, 0.0);
    if (c.persons) r.person("Ann", "smith", other);
    EXPECT_EQ(all_letters(r.realm, town, {}),
              c.yielded ? std::vector<std::uint32_t>{other} : std::vector<std::uint32_t>{});
  }
}

TEST(NoticeTargets, UsedLetterPlacesAreSkippedAndTheWalkGoesOn) {
  BoardRealm r;
  const std::uint32_t town = r.place("Ashby", "town", 0.0, 0.0);
  const std::uint32_t a = r.place("A", "village", 1000.0, 0.0);
  const std::uint32_t b = r.place("B", "village", 0.0, 1000.0);
  r.person("Ann", "smith", a);
  r.person("Bo", "smith", b);
  const UsedKeys used = {place_key(a)};
  LetterTargets walk(r.realm, town);
  // The used village is passed over within the same call, which goes straight on to the next one.
  EXPECT_EQ(walk.next(used), b);
  EXPECT_EQ(walk.next(used), std::nullopt);
  EXPECT_EQ(place_key(12), "p12");
}

TEST(NoticeTargets, GoodsAreGoodsTheTownLacks) {
  using namespace ov_rules::items;
  const std::set<ItemKind> town_goods = {kSalt, kBread};
  std::vector<ItemKind> all;
  GoodsTargets walk(town_goods);
  // `used` stays empty here, so the walk's own position alone brings it forward to the end.
  for (ItemKind k = walk.next({}); k != kNoItem; k = walk.next({})) all.push_back(k);
  EXPECT_FALSE(all.empty());
  for (const ItemKind k : all) {
    EXPECT_EQ(item_def(k).category, ItemCategory::Goods) << int{k};
    EXPECT_NE(k, kSalt);
  }
  // The walk counts up through the kinds, so what it yields is sorted.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // Once a kind's key is used, it is not offered again.
  GoodsTargets again(town_goods);
  const UsedKeys used = {goods_key(all.front())};
  // Just the first kind is ruled out, so this walk starts with the second one of the full walk.
  EXPECT_EQ(again.next(used), all[1]);
  EXPECT_EQ(goods_key(kSalt), "gsalt");
  // The end of the list stays the end.
  EXPECT_EQ(walk.next({}), kNoItem);
}

}  // namespace
}  // namespace ov_sim::systems::postings
