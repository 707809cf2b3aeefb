/*
 * Finds candidates for the daily notices by walking the realm's sites, its places or the item
 * kinds once in index order. Each call to `next` steps the position on before it tests a
 * candidate, so a skipped or returned one does not come up again in that walk, even if `used`
 * changes later.
 */
#include "ov_sim/systems/postings/targets.hpp"

#include "ov_base/fatal.hpp"

#include <array>
#include <string_view>

namespace ov_sim::systems::postings {
namespace {

using ov_rules::items::ItemKind;

bool target_word_in(std::string_view word, std::span<const std::string_view> words) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

double target_distance_sq(double ax, double az, double bx, double bz) {
  const double dx = ax - bx;
  const double dz = az - bz;
  return dx * dx + dz * dz;
}

constexpr std::array<std::string_view, 5> kLandmarkWords = {"landmark", "cave", "ruin", "camp", "arch"};
constexpr std::array<std::string_view, 4> kLetterPlaceWords = {"town", "city", "hamlet", "village"};

}  // namespace

// Built from the name rather than the index, so sites of one name share a key and using one uses
// up the others. The leading letter keeps the three sorts of key apart in one set.
std::string landmark_key(const ov_realm::Realm& realm, const ov_realm::RealmSite& site) {
  std::string key = "l";
  key += realm.text(site.name);
  return key;
}

std::string place_key(std::uint32_t place) {
  std::string key = "p";
  key += std::to_string(place);
  return key;
}

std::string goods_key(ItemKind kind) {
  std::string key = "g";
  key += ov_rules::items::item_key(kind);
  return key;
}

// Only a reference is kept, so the realm must outlive the walk.
LandmarkTargets::LandmarkTargets(const ov_realm::Realm& realm, std::uint32_t town) : realm_(realm), town_(town) {}

std::optional<std::uint32_t> LandmarkTargets::next(const UsedKeys& used) {
  if (town_ >= realm_.places.size()) ov_base::fatal("a board's town is not a place of the realm");
  const ov_realm::Point centre = realm_.places[town_].centre;
  while (at_ < realm_.sites.size()) {
    const std::size_t i = at_++;
    const ov_realm::RealmSite& site = realm_.sites[i];
    // A kind word past the texts names no kind.
    if (site.kind >= realm_.strings.size() || !target_word_in(realm_.text(site.kind), kLandmarkWords)) continue;
    if (used.contains(landmark_key(realm_, site))) continue;
    const double d2 = target_distance_sq(site.x, site.z, centre.x, centre.z);
    // Compared as squares with both ends left out: a site at exactly 500 m gives 250000, which is
    // not above the limit.
    if (!(d2 > 500.0 * 500.0 && d2 < 4000.0 * 4000.0)) continue;
    bool in_place = false;
    for (const ov_realm::RealmPlace& place : realm_.places) {
      // With a radius of 30 the reach is 150 m, so a site 149 m off is held by the place and one
      // 151 m off is not. The board's own town is tested as well.
      const double reach = place.radius + 120.0;
      if (reach * reach > target_distance_sq(place.centre.x, place.centre.z, site.x, site.z)) {
        in_place = true;
        break;
      }
    }
    if (in_place) continue;
    return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

LetterTargets::LetterTargets(const ov_realm::Realm& realm, std::uint32_t town) : realm_(realm), town_(town) {}

std::optional<std::uint32_t> LetterTargets::next(const UsedKeys& used) {
  if (town_ >= realm_.places.size()) ov_base::fatal("a board's town is not a place of the realm");
  const ov_realm::Point centre = realm_.places[town_].centre;
  while (at_ < realm_.places.size()) {
    const auto i = static_cast<std::uint32_t>(at_++);
    if (i == town_) continue;
    const ov_realm::RealmPlace& place = realm_.places[i];
    if (place.kind >= realm_.strings.size() || !target_word_in(realm_.text(place.kind), kLetterPlaceWords)) {
      continue;
    }
    // The lists of persons run parallel to the places: a missing list is fatal, while an empty one
    // just rules the place out.
    if (i >= realm_.places_persons.size()) ov_base::fatal("a place of the realm has no list of persons");
    if (realm_.places_persons[i].empty()) continue;
    if (used.contains(place_key(i))) continue;
    const double d2 = target_distance_sq(place.centre.x, place.centre.z, centre.x, centre.z);
    if (!(d2 > 400.0 * 400.0 && d2 < 7000.0 * 7000.0)) continue;
    return i;
  }
  return std::nullopt;
}

// The set is not copied and must outlive the walk.
GoodsTargets::GoodsTargets(const std::set<ItemKind>& town_goods) : town_goods_(town_goods) {}

ItemKind GoodsTargets::next(const UsedKeys& used) {
  while (at_ < ov_rules::items::kItemKindCount) {
    const auto kind = static_cast<ItemKind>(at_++);
    if (ov_rules::items::item_def(kind).category != ov_rules::items::ItemCategory::Goods) continue;
    if (town_goods_.contains(kind)) continue;
    if (used.contains(goods_key(kind))) continue;
    return kind;
  }
  // The position stays at the count, so further calls give the end again.
  return ov_rules::items::kNoItem;
}

}  // namespace ov_sim::systems::postings
