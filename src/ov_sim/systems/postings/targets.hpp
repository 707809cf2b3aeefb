// This file defines the candidate walks of the daily notices: the landmarks near enough to a board's town
// for a beast notice, the places a letter may go to, and the goods a town lacks. Each walk keeps its
// position, so the notice maker can take the next candidate after one it did not use. Every candidate has a
// key text ("l" + landmark name, "p" + place index, "g" + item key) that the notice maker adds to its set of
// used keys once the candidate is taken; a walk skips candidates whose key is used.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_rules/items.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace ov_sim::systems::postings {

using UsedKeys = std::set<std::string, std::less<>>;

// The key of a landmark (by the site's name), of a letter's place and of a goods kind.
std::string landmark_key(const ov_realm::Realm& realm, const ov_realm::RealmSite& site);
std::string place_key(std::uint32_t place);
std::string goods_key(ov_rules::items::ItemKind kind);

// Landmarks, caves, ruins, camps and arches more than 500 m and less than 4000 m from the town's centre that
// no place holds within 120 m.
class LandmarkTargets {
 public:
  LandmarkTargets(const ov_realm::Realm& realm, std::uint32_t town);
  // The index (into the realm's sites) of the next candidate whose key is not in `used`; none at the end.
  std::optional<std::uint32_t> next(const UsedKeys& used);

 private:
  const ov_realm::Realm& realm_;
  std::uint32_t town_;
  std::size_t at_ = 0;
};

// Towns, cities, hamlets and villages with persons, more than 400 m and less than 7000 m from the town.
class LetterTargets {
 public:
  LetterTargets(const ov_realm::Realm& realm, std::uint32_t town);
  // The next candidate place index whose key is not in `used`; none at the end.
  std::optional<std::uint32_t> next(const UsedKeys& used);

 private:
  const ov_realm::Realm& realm_;
  std::uint32_t town_;
  std::size_t at_ = 0;
};

// Goods kinds (category goods) that the town's own trade does not have.
class GoodsTargets {
 public:
  explicit GoodsTargets(const std::set<ov_rules::items::ItemKind>& town_goods);
  // The next candidate kind whose key is not in `used`; `kNoItem` at the end.
  ov_rules::items::ItemKind next(const UsedKeys& used);

 private:
  const std::set<ov_rules::items::ItemKind>& town_goods_;
  std::uint32_t at_ = 0;
};

}  // namespace ov_sim::systems::postings
