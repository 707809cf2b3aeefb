#include "ov_sim/systems/postings/targets.hpp"

namespace ov_sim::systems::postings {

std::string landmark_key(const ov_realm::Realm& realm, const ov_realm::RealmSite& site) {
  return "l" + std::string(realm.text(site.name));
}
std::string place_key(std::uint32_t place) { return "p" + std::to_string(place); }
std::string goods_key(ov_rules::items::ItemKind kind) { return "g" + std::string(ov_rules::items::item_key(kind)); }

LandmarkTargets::LandmarkTargets(const ov_realm::Realm& realm, std::uint32_t town) : realm_(realm), town_(town) {}
std::optional<std::uint32_t> LandmarkTargets::next(const UsedKeys&) { return std::nullopt; }
LetterTargets::LetterTargets(const ov_realm::Realm& realm, std::uint32_t town) : realm_(realm), town_(town) {}
std::optional<std::uint32_t> LetterTargets::next(const UsedKeys&) { return std::nullopt; }
GoodsTargets::GoodsTargets(const std::set<ov_rules::items::ItemKind>& town_goods) : town_goods_(town_goods) {}
ov_rules::items::ItemKind GoodsTargets::next(const UsedKeys&) { return ov_rules::items::kNoItem; }

}  // namespace ov_sim::systems::postings
