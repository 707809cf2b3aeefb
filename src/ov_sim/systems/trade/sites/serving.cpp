#include "ov_sim/systems/trade/sites/serving.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/trade/trades.hpp"

#include <cmath>

namespace ov_sim::systems::trade::sites {

namespace serving_rules {

using ov_rules::people::schedule::ActivityCode;

// Site ids hold their place above the lowest 12 bits.
constexpr std::uint32_t kSitesPerPlace = 4096;
// The trade kinds whose keeper deals wherever he is at work: the herbalist and the pedlar besides the
// roaming kinds (the inn and the fence).
constexpr std::uint8_t kHerbalist = 4;
constexpr std::uint8_t kPedlar = 11;
// A keeper of a fixed trade deals within this reach of his stay's spot, when the stay is at work.
constexpr double kCounterReach = 6.0;
// A pedlar does not deal over a drink.
constexpr std::uint8_t kDrinkAct = static_cast<std::uint8_t>(ActivityCode::Drink);
constexpr std::uint8_t kIdleAct = static_cast<std::uint8_t>(ActivityCode::Idle);
constexpr std::uint8_t kSleepAct = static_cast<std::uint8_t>(ActivityCode::Sleep);

// The people's hour (4 <= h < 28) as an hour of the day, 0 <= h < 24.
double hour_of_day(double people_hour) { return people_hour >= 24.0 ? people_hour - 24.0 : people_hour; }

// Whether a stay's spot is one where a keeper works: a workplace, a stall or a counter.
bool at_work_spot(const ov_rules::people::schedule::PlanLocation& spot) {
  using ov_rules::people::schedule::SpotKind;
  return spot.is(SpotKind::Work) || spot.is(SpotKind::Stall) || spot.is(SpotKind::Counter);
}

bool within_hours(const TradeSite& site, double people_hour) {
  if (site.flag0) return true;
  const ov_rules::trade::trades::ShopKind& kind = ov_rules::trade::trades::shop_kind(site.kind);
  const double h = hour_of_day(people_hour);
  // Written so that an hour that is not a number counts as outside.
  return h >= kind.opening && h < kind.closing;
}

}  // namespace serving_rules

bool keeper_out_of_trade(const people::People&, std::uint32_t) { return false; }

namespace serving_rules {
constexpr std::uint8_t kSmithy = 0;
constexpr std::uint8_t kInn = 3;
constexpr std::uint8_t kMill = 9;
}  // namespace serving_rules

bool inn_site(const TradeSite& site) { return site.kind == serving_rules::kInn; }

bool smith_site(const TradeSite& site) { return site.kind == serving_rules::kSmithy && site.building.has_value(); }

bool shops_site(const TradeSite& site) {
  using namespace serving_rules;
  if (site.kind == kSmithy || site.kind == kInn || site.kind == kMill) return false;
  return ov_rules::trade::trades::shop_kind(site.kind).fence == 0;
}

std::pair<double, double> site_position(const TradeTables& tables, const people::People& people,
                                        const TradeSite& site) {
  const ov_realm::Realm& realm = *tables.realm;
  if (site.place >= realm.places.size()) ov_base::fatal("trade site's place past the realm's places");
  const ov_realm::RealmPlace& place = realm.places[site.place];
  if (site.building) {
    const std::uint64_t index = std::uint64_t{place.first_building} + static_cast<std::uint64_t>(*site.building);
    if (*site.building >= 0 && static_cast<std::uint32_t>(*site.building) < place.building_count &&
        index < realm.buildings.size()) {
      const ov_realm::Point origin = realm.buildings[index].origin;
      return {origin.x, origin.z};
    }
    return {place.centre.x, place.centre.z};
  }
  if (const std::optional<std::size_t> slot = people.find(site.keeper)) {
    const people::Person& keeper = people.persons[*slot];
    if (keeper.gone == 0) return {keeper.x, keeper.z};
  }
  return {place.centre.x, place.centre.z};
}

const TradeSite* site_by_id(const TradeTables& tables, std::uint32_t site_id) {
  const auto [first, last] = tables.site_range(site_id / serving_rules::kSitesPerPlace);
  for (std::uint64_t i = first; i < last && i < tables.sites.size(); ++i) {
    if (tables.sites[i].site_id == site_id) return &tables.sites[i];
  }
  return nullptr;
}

bool trade_talk_of(const people::People& people, const TradeSite& site) {
  using namespace serving_rules;
  const std::optional<std::size_t> slot = people.find(site.keeper);
  if (!slot) return false;
  const people::Person& keeper = people.persons[*slot];
  if (keeper.gone != 0 || keeper.held != 0 || keeper.act == kSleepAct) return false;
  if (!within_hours(site, people.last_hour)) return false;
  const people::PlanEntry* step = keeper.current_entry();
  if (step == nullptr) return false;
  const std::uint8_t act = people::entry_act(*step);
  if (act == kSleepAct) return false;
  const ov_rules::trade::trades::ShopKind& kind = ov_rules::trade::trades::shop_kind(site.kind);
  if (kind.inn != 0 || kind.fence != 0 || site.kind == kHerbalist) return act != kIdleAct;
  if (site.kind == kPedlar) return act != kIdleAct && act != kDrinkAct;
  if (!at_work_spot(step->place)) return false;
  return std::hypot(keeper.x - step->place.point.x, keeper.z - step->place.point.z) < kCounterReach;
}

}  // namespace ov_sim::systems::trade::sites
