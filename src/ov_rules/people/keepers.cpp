/*
 * Settles who works where in a place: which person keeps a building, which members of the keeper's
 * household work at its benches, and which stalls the merchants take. Two fixed tables turn a
 * building's kind into goods and opening hours, and goods with a bench group into an activity.
 * `choose_keepers` fills the pairs of keeper and building that `assign_shop_hands` then reads, so
 * it has to run first. The results go into the place's `PlaceSpots`, whose building spots and
 * stall groups must already be there.
 */
#include "ov_rules/people/keepers.hpp"

#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <array>

namespace ov_rules::people::keepers {

namespace {

// Several kinds of building can share one sort of goods, as healer, herbalist and apothecary do,
// so the bench table needs rows for the goods only.
struct ShopRow {
  std::string_view kind;
  Shop shop;
};

constexpr std::array<ShopRow, 17> kShops = {{
    {"inn", {"inn", 9.0, 23.4}},
    {"shop", {"general", 7.0, 19.0}},
    {"general store", {"general", 7.0, 19.0}},
    {"chandlery", {"general", 7.0, 19.0}},
    {"grocer", {"produce", 7.0, 19.0}},
    {"potter", {"pots", 7.0, 19.0}},
    {"weaver", {"cloth", 7.0, 19.0}},
    {"tannery", {"leather", 7.0, 18.0}},
    {"healer", {"herbs", 7.5, 19.0}},
    {"herbalist", {"herbs", 7.5, 19.0}},
    {"apothecary", {"herbs", 7.5, 19.0}},
    {"mill", {"mill", 6.5, 17.0}},
    {"smithy", {"smith", 6.5, 17.0}},
    {"armourer", {"arms", 6.5, 17.0}},
    {"weaponsmith", {"arms", 6.5, 17.0}},
    {"bakery", {"bread", 6.0, 16.5}},
    {"bakehouse", {"bread", 6.0, 16.5}},
}};

struct BenchRow {
  std::string_view goods;
  std::string_view group;
  std::uint8_t activity;
};

// The same group means different work for different goods: "tradeA" is 21 for herbs but 45 for
// pots. Goods without a row, such as those of the inn, get no benches and so no hands.
constexpr std::array<BenchRow, 17> kBenches = {{
    {"herbs", "tradeA", 21},     {"herbs", "tradeB", 43},  {"general", "tradeA", 43}, {"produce", "tradeA", 43},
    {"pots", "tradeA", 45},      {"pots", "tradeB", 43},   {"arms", "tradeB", 43},    {"arms", "tradeStock", 41},
    {"leather", "tradeA", 42},   {"leather", "tradeB", 39}, {"mill", "tradeA", 44},   {"mill", "tradeB", 38},
    {"bread", "tradeB", 38},     {"smith", "smithBench", 38}, {"smith", "bellows", 40}, {"cloth", "weave", 22},
    {"cloth", "spin", 25},
}};

// The activity that `assign_shop_hands` fills last.
constexpr std::uint8_t kTradeBench = 43;

// The first household of the place keeping building b (with `no_keeper` clear when `keeper_pass`).
const ov_realm::Household* keeping_household(const realm::PeopleRealm& view, std::uint32_t place, std::uint32_t b,
                                             bool keeper_pass) {
  for (const std::uint32_t h : view.households_of(place)) {
    const ov_realm::Household& household = view.household(h);
    if (fields::kept_building(household) != static_cast<std::int32_t>(b)) continue;
    // The search goes on after such a household, so a later one keeping the same building can
    // still be found.
    if (keeper_pass && fields::no_keeper(household)) continue;
    return &household;
  }
  return nullptr;
}

}  // namespace

// The kind must match exactly, capitals included; any other kind is no shop.
std::optional<Shop> shop_of(std::string_view kind) {
  for (const ShopRow& row : kShops) {
    if (row.kind == kind) return row.shop;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> bench_activity(std::string_view goods, std::string_view group) {
  for (const BenchRow& row : kBenches) {
    if (row.goods == goods && row.group == group) return row.activity;
  }
  return std::nullopt;
}

// The first pass names keepers for kept buildings; the second adds pairs for three kinds of
// workshop without touching `keepers`. A building can pass both, and the repeated pair only makes
// `assign_shop_hands` store the same work again.
void choose_keepers(const realm::PeopleRealm& view, std::uint32_t place, realm::PlaceSpots& spots,
                    std::vector<KeeperPair>& pairs) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& rp = at(r.places, place);
  const auto building = [&](std::uint32_t b) -> const ov_realm::RealmBuilding& {
    // `b` counts within the place; the sum is taken in 64 bits so that it can't wrap round.
    return at(r.buildings, std::uint64_t{rp.first_building} + b);
  };
  for (std::uint32_t b = 0; b < rp.building_count; ++b) {
    if (!fields::kept(building(b))) continue;
    const ov_realm::Household* h = keeping_household(view, place, b, true);
    if (h == nullptr) continue;
    std::optional<std::uint32_t> keeper;
    for (const std::uint32_t m : h->members) {
      const realm::PersonEntry p = view.person(m);
      if (p.house_role == realm::Standing::Head && fields::life_stage(p.person) != 0) {
        keeper = m;
        break;
      }
    }
    // Without a head past life stage 0, the first member of stage 2 or more steps in; if there is
    // none, the building gets no keeper in this pass.
    if (!keeper) {
      for (const std::uint32_t m : h->members) {
        if (fields::life_stage(view.person(m).person) >= 2) {
          keeper = m;
          break;
        }
      }
    }
    // A person keeps one building at most: the first stays, and a later one adds neither a keeper
    // nor a pair.
    if (keeper && spots.keepers.emplace(*keeper, b).second) pairs.emplace_back(*keeper, b);
  }
  for (std::uint32_t b = 0; b < rp.building_count; ++b) {
    const std::string_view kind = r.text(fields::building_kind(building(b)));
    if (kind != "bakehouse" && kind != "smithy" && kind != "mill") continue;
    // Here neither `kept` nor `no_keeper` matters, and the head is taken at any life stage.
    const ov_realm::Household* h = keeping_household(view, place, b, false);
    if (h == nullptr) continue;
    for (const std::uint32_t m : h->members) {
      if (view.person(m).house_role == realm::Standing::Head) {
        pairs.emplace_back(m, b);
        break;
      }
    }
  }
}

void assign_shop_hands(const realm::PeopleRealm& view, std::uint32_t place, const std::vector<KeeperPair>& pairs,
                       realm::PlaceSpots& spots) {
  const ov_realm::Realm& r = view.realm();
  const ov_realm::RealmPlace& rp = at(r.places, place);
  struct Bench {
    PlanLocation where;
    std::uint8_t activity;
  };
  for (const auto& [keeper, b] : pairs) {
    // Checked against the place's own count, as a larger `b` would reach into the buildings of
    // another place.
    if (b >= rp.building_count) index_out_of_bounds(b, rp.building_count);
    const ov_realm::RealmBuilding& building = at(r.buildings, std::uint64_t{rp.first_building} + b);
    const std::optional<Shop> shop = shop_of(r.text(fields::building_kind(building)));
    if (!shop) continue;
    std::vector<Bench> benches;
    // A building may have no spots; its benches then stay empty and nobody is assigned.
    if (b < spots.building_spots.size() && spots.building_spots[b]) {
      for (const realm::IndoorSpot& s : *spots.building_spots[b]) {
        if (s.action != realm::kActWork || s.flag == 0) continue;
        const auto activity = bench_activity(shop->goods, r.text(s.group));
        if (!activity) continue;
        PlanLocation where;
        where.height = s.approach_y;
        where.point = s.approach;
        where.heading = s.heading;
        where.building = static_cast<std::int32_t>(b);
        where.flag = 0;
        where.kind = kind_code(realm::SpotKind::Work);
        benches.push_back({where, *activity});
      }
    }
    // Other work comes before the trade bench, in unchanged order otherwise. For pots, benches 43,
    // 45 become 45, 43, so a single hand takes 45.
    std::stable_partition(benches.begin(), benches.end(), [](const Bench& x) { return x.activity != kTradeBench; });
    std::vector<std::uint32_t> hands;
    for (const std::uint32_t m : view.household(view.person(keeper).person.household).members) {
      const realm::PersonEntry p = view.person(m);
      if (m == keeper || fields::life_stage(p.person) == 0 || fields::fiddler(p.person)) continue;
      hands.push_back(m);
    }
    // Hands and benches are paired in order, two at most; a hand met again under a later pair
    // takes the later work.
    for (std::size_t i = 0; i < 2 && i < benches.size() && i < hands.size(); ++i) {
      spots.shop_hands.insert_or_assign(hands[i], realm::ShopWork{benches[i].where, shop->opens, shop->closes, b,
                                                                  benches[i].activity});
    }
  }
}

void assign_merchant_stalls(const realm::PeopleRealm& view, std::uint32_t place, realm::PlaceSpots& spots) {
  const std::size_t n = spots.stall_groups.size();
  std::vector<PlanLocation> stalls;
  if (n > 0) {
    // The starting group depends on the place index alone, so the result is repeatable. The
    // product wraps in 32 bits; for place 0 and ten groups the start is 3.
    const std::uint32_t start = (place * 2654435761u + 1401181143u) % static_cast<std::uint32_t>(n);
    // A step of 7 visits each group once unless n is a multiple of 7: from 3 with ten groups it
    // goes 3, 0, 7, 4, 1, 8, 5, 2, 9, 6. With 14 groups it would reach only two, hence the step of
    // 1.
    const std::size_t step = n % 7 == 0 ? 1 : 7;
    // Takes the first stall of every group before any second one, and at most three from a group.
    for (std::size_t pass = 0; pass < 3; ++pass) {
      for (std::size_t j = 0; j < n; ++j) {
        const auto& group = spots.stall_groups[(start + j * step) % n];
        if (group.size() > pass) stalls.push_back(group[pass]);
      }
    }
  }
  std::vector<std::uint32_t> merchants;
  for (const std::uint32_t p : view.residents(place)) {
    const realm::PersonEntry e = view.person(p);
    if (e.role == realm::Role::Merchant && fields::life_stage(e.person) != 0) merchants.push_back(p);
  }
  const std::size_t m = std::min(stalls.size(), merchants.size());
  // Shifts the second stall along the first m. With n = 4 and m = 5 the offset is 3, so merchant 0
  // gets stalls 0 and 3 and merchant 4 gets 4 and 2. No two merchants share a second stall.
  const std::size_t offset = n / 2 + 1;
  for (std::size_t i = 0; i < merchants.size(); ++i) {
    if (i < m) {
      spots.merchant_stalls.insert_or_assign(merchants[i], std::pair{std::optional(stalls[i]),
                                                                     std::optional(stalls[(offset + i) % m])});
    } else {
      // Merchants left over still get an entry, with both stalls empty.
      spots.merchant_stalls.insert_or_assign(merchants[i],
                                             std::pair<std::optional<PlanLocation>, std::optional<PlanLocation>>{});
    }
  }
}

}  // namespace ov_rules::people::keepers
