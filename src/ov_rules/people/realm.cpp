/*
 * Turns a decoded realm into the records the people rules read. The `PeopleRealm` constructor
 * works out role and standing codes at once, while places, walk graphs and the realm-wide lists
 * wait in once-built cells until someone asks. `place` leads to `build_place_spots`, which
 * converts the file's spot lists, gathers indoor spots building by building and then lets the
 * keeper, shop and stall rules add to the same record. The lookups at the end, for homes, inns and
 * seeded orders, work on the view or on such finished records.
 */
#include "ov_rules/people/realm.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_rules/people/children.hpp"
#include "ov_rules/people/keepers.hpp"
#include "ov_rules/people/realm_fields.hpp"

#include <algorithm>
#include <cmath>

namespace ov_rules::people::realm {

namespace {

// The position in the table is the enum value: "smith" stands at index 3 and gives `Role::Smith`,
// which is also 3. Table and enum therefore have to keep the same order, and a change to one needs
// the same change in the other.
template <class Code, std::size_t N>
Code code_in(const std::array<std::string_view, N>& texts, std::string_view text, Code other) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<Code>(i);
  }
  return other;
}

// The first index of the text table holding each of the words a spot without a group word takes as its
// group; each is looked up once per place.
class ActionWords {
 public:
  explicit ActionWords(const ov_realm::Realm& realm) : realm_(realm) {}
  std::uint32_t throne() { return of("throne", throne_); }
  std::uint32_t stand() { return of("stand", stand_); }
  std::uint32_t pray() { return of("pray", pray_); }

 private:
  struct Word {
    bool looked_up = false;
    std::uint32_t index = 0;
  };
  std::uint32_t of(std::string_view word, Word& cache) {
    if (!cache.looked_up) {
      // Set before the search, so that a word missing from the table is remembered as well. Its
      // index stays 0, which means no group.
      cache.looked_up = true;
      for (std::uint32_t i = 0; i < realm_.strings.size(); ++i) {
        if (realm_.strings[i] == word) {
          cache.index = i;
          break;
        }
      }
    }
    return cache.index;
  }
  const ov_realm::Realm& realm_;
  Word throne_, stand_, pray_;
};

std::vector<PlanLocation> to_locations(const std::vector<ov_realm::Spot>& spots, const ov_realm::Realm& realm) {
  std::vector<PlanLocation> out;
  out.reserve(spots.size());
  for (const ov_realm::Spot& s : spots) out.push_back(to_location(s, realm));
  return out;
}

// The world point of a building-local point (lx, lz).
Point place_point(const ov_realm::RealmBuilding& b, double lx, double lz) {
  // Turns the local point by the building's rotation and then shifts it. With origin (10, 20),
  // cosine 0 and sine 1, local (1, 0) becomes (10, 19) and local (0, 1) becomes (11, 20).
  return {b.origin.x + lx * b.rot_cos + lz * b.rot_sin, b.origin.z - lx * b.rot_sin + lz * b.rot_cos};
}

// `known` is needed because the 0 returned for an unknown word is also `kActSleep`. The group
// matters for "work" alone, where "cook" makes it cooking.
std::uint8_t action_of(std::string_view word, std::string_view group, bool& known) {
  known = true;
  if (word == "sit" || word == "pray" || word == "throne") return kActSit;
  if (word == "play") return kActPlay;
  if (word == "work") return group == "cook" ? kActCook : kActWork;
  if (word == "sleep") return kActSleep;
  if (word == "serve") return kActServe;
  if (word == "stand") return kActStand;
  if (word == "floor") return kActFloor;
  known = false;
  return 0;
}

std::vector<IndoorSpot> interior_spots(const ov_realm::Realm& realm, const ov_realm::RealmBuilding& building,
                                       const ov_realm::RealmInterior& interior, ActionWords& words) {
  std::vector<IndoorSpot> out;
  const double c = building.rot_cos;
  const double s = building.rot_sin;
  const double by = building.base_height;
  for (const ov_realm::InteriorSpot& spot : interior.spots) {
    const std::string_view word = realm.text(spot.activity);
    bool known = false;
    std::uint8_t action = action_of(word, realm.text(spot.work), known);
    // Spots with an unknown word are left out, so positions in the result do not match positions
    // in `interior.spots`.
    if (!known) continue;
    const ov_realm::InteriorFixture* furnishing = nullptr;
    if (spot.fixture >= 0 && static_cast<std::size_t>(spot.fixture) < interior.fixtures.size()) {
      furnishing = &interior.fixtures[static_cast<std::size_t>(spot.fixture)];
    }
    // Standing at a hearth, stove or fire pit counts as cooking. The name is searched for a part,
    // with case, so a longer name containing "hearth" matches too. `word` itself stays "stand", so
    // the group chosen below is still the standing one.
    if (word == "stand" && furnishing != nullptr) {
      const std::string_view name = realm.text(fields::furnishing_name(*furnishing));
      if (name.find("hearth") != std::string_view::npos || name.find("stove") != std::string_view::npos ||
          name.find("firePit") != std::string_view::npos) {
        action = kActCook;
      }
    }
    std::uint32_t group = spot.work;
    // A spot without a work word takes its own activity word as group, for these three words.
    // `inn_spots` relies on this to tell prayer places from seats.
    if (group == 0) {
      if (word == "throne") {
        group = words.throne();
      } else if (word == "stand") {
        group = words.stand();
      } else if (word == "pray") {
        group = words.pray();
      }
    }
    IndoorSpot out_spot;
    const Point at = place_point(building, spot.at.x, spot.at.z);
    out_spot.pos = {at.x, by + spot.at.y, at.z};
    out_spot.approach = place_point(building, spot.point_b.x, spot.point_b.z);
    out_spot.approach_y = by + spot.height_b;
    out_spot.local = spot.at;
    // The direction is turned like the point in `place_point`, but without the origin. Heading 0
    // looks along negative z: in an unrotated building, direction (0, -1) gives 0 and (1, 0) gives
    // minus a quarter turn. A zero direction is handled apart because the standard `atan2` of two
    // negative zeros is minus pi, not 0.
    const double hx = c * spot.dir_x + s * spot.dir_z;
    const double hz = c * spot.dir_z - s * spot.dir_x;
    out_spot.heading = (hx == 0.0 && hz == 0.0) ? 0.0 : ov_base::atan2(-hx, -hz);
    out_spot.extra = {spot.value_a, spot.value_b};
    out_spot.group = group;
    out_spot.room = spot.room;
    out_spot.prop = furnishing != nullptr ? fields::furnishing_name(*furnishing) : 0;
    out_spot.action = action;
    // A spot without a valid room keeps room byte 0, and the inn lookup treats it like a spot in a
    // room whose byte is 0.
    if (spot.room >= 0 && static_cast<std::size_t>(spot.room) < interior.rooms.size()) {
      out_spot.room_byte = fields::room_byte(interior.rooms[static_cast<std::size_t>(spot.room)]);
    }
    out_spot.flag = spot.spot_flag ? 1 : 0;
    out.push_back(out_spot);
  }
  // Tables come from the furnishings, not from the spot list, and follow after all spots. A table
  // has no separate approach point, so its own position serves, and its heading is that of the
  // local direction (0, 1) after the building's rotation.
  for (const ov_realm::InteriorFixture& f : interior.fixtures) {
    const std::string_view name = realm.text(fields::furnishing_name(f));
    if (name != "table" && name != "longTable") continue;
    IndoorSpot table;
    const Point at = place_point(building, f.at.x, f.at.z);
    table.pos = {at.x, by + f.at.y, at.z};
    table.approach = at;
    table.approach_y = by + f.at.y;
    table.local = f.at;
    table.heading = ov_base::atan2(-s, -c);
    table.extra = {fields::furnishing_claim(f), -1};
    table.group = 0;
    table.room = fields::furnishing_room(f);
    table.prop = 0;
    table.action = kActTable;
    table.room_byte = 0;
    table.flag = 1;
    out.push_back(table);
  }
  return out;
}

}  // namespace

Role role_code(std::string_view text) { return code_in(kRoleTexts, text, Role::Other); }
Standing standing_code(std::string_view text) { return code_in(kStandingTexts, text, Standing::Other); }
SpotKind spot_kind(std::string_view text) { return code_in(kSpotKindTexts, text, SpotKind::Yard); }

PeopleRealm::PeopleRealm(std::shared_ptr<const ov_realm::Realm> realm) : realm_(std::move(realm)) {
  if (!realm_) ov_base::fatal("a people view needs a realm");
  roles_.reserve(realm_->persons.size());
  house_roles_.reserve(realm_->persons.size());
  for (const ov_realm::RealmPerson& p : realm_->persons) {
    // A text index past the table gives `Other` instead of stopping the program. Both lists get
    // one code per person, in realm order, so a person index fits them directly.
    roles_.push_back(p.role < realm_->strings.size() ? role_code(realm_->strings[p.role]) : Role::Other);
    house_roles_.push_back(p.kin < realm_->strings.size() ? standing_code(realm_->strings[p.kin]) : Standing::Other);
  }
  place_count_ = realm_->places.size();
  // The cells get their final number here and stay unbuilt; the bounds checks in `place` and
  // `walk_graph` compare with this same count, since a plain array checks nothing itself.
  places_ = std::make_unique<OnceCell<PlaceSpots>[]>(place_count_);
  walks_ = std::make_unique<OnceCell<nav::WalkGraph>[]>(place_count_);
}

std::shared_ptr<const PeopleRealm> PeopleRealm::create(std::shared_ptr<const ov_realm::Realm> realm) {
  return std::make_shared<const PeopleRealm>(std::move(realm));
}

const PlaceSpots& PeopleRealm::place(std::uint32_t place) const {
  if (place >= place_count_) index_out_of_bounds(place, place_count_);
  // The builder receives the view while this cell is still being filled. Code it calls must
  // therefore work on the record handed to it and not ask `place` for the same place again.
  return places_[place].get_or_build([&] { return build_place_spots(*this, place); });
}

const nav::WalkGraph& PeopleRealm::walk_graph(std::uint32_t place) const {
  if (place >= place_count_) index_out_of_bounds(place, place_count_);
  // A realm may hold fewer walk records than places: a place without one gets an empty graph, so no route
  // runs through it and a walk there goes straight from start to end.
  return walks_[place].get_or_build([&] {
    return nav::build_walk_graph(place < realm_->nets.size() ? realm_->nets[place] : ov_realm::RealmNet{});
  });
}

const ways::WayIndex& PeopleRealm::way_cells() const {
  return way_cells_.get_or_build([&] { return ways::build_way_index(realm_->way_graph.nodes); });
}

const travel::PlaceLists& PeopleRealm::place_lists() const {
  return place_lists_.get_or_build([&] { return travel::PlaceLists::build(*this); });
}

const std::vector<travel::HerdSummary>& PeopleRealm::herds() const {
  return herds_.get_or_build([&] { return travel::build_herd_summaries(*realm_); });
}

PersonEntry PeopleRealm::person(std::uint32_t index) const {
  const ov_realm::RealmPerson& p = at(realm_->persons, index);
  // The entry refers to the person inside the realm and copies the two codes, so it must not
  // outlive the realm.
  return PersonEntry{p, at(roles_, index), at(house_roles_, index)};
}

const ov_realm::Household& PeopleRealm::household(std::uint32_t index) const { return at(realm_->households, index); }

const std::vector<std::uint32_t>& PeopleRealm::residents(std::uint32_t place) const {
  return at(realm_->places_persons, place);
}

const std::vector<std::uint32_t>& PeopleRealm::households_of(std::uint32_t place) const {
  return at(realm_->places_households, place);
}

std::string_view place_kind(const ov_realm::Realm& realm, std::uint32_t place) {
  return realm.text(at(realm.places, place).kind);
}

PlanLocation to_location(const ov_realm::Spot& spot, const ov_realm::Realm& realm) {
  PlanLocation loc;
  if (spot.alt_point) loc.look_at = Point{spot.alt_point->x, spot.alt_point->z};
  loc.height = spot.extra;
  loc.word = spot.alt_name;
  loc.point = {spot.position.x, spot.position.z};
  loc.heading = spot.heading;
  loc.building = spot.number;
  loc.flag = spot.flag ? 1 : 0;
  // The kind text goes through `spot_kind`, so a spot of an unknown kind becomes a `Yard` and is
  // not dropped.
  loc.kind = kind_code(spot_kind(realm.text(spot.kind)));
  return loc;
}

PlaceSpots build_place_spots(const PeopleRealm& view, std::uint32_t place) {
  const ov_realm::Realm& realm = view.realm();
  PlaceSpots out;
  out.place = place;
  // A place past the layout list keeps empty spot lists but still gets its buildings, keepers,
  // stalls and open spots below.
  if (place < realm.place_spots.size()) {
    const ov_realm::PlaceSpots& layout = realm.place_spots[place];
    // Keys above the signed range turn negative here. `home_location` and `household_home` cast in
    // the same way, so their lookups still match.
    const auto key = [](std::uint32_t k) { return static_cast<std::int32_t>(k); };
    // When a key occurs twice in a keyed map the later spot wins. `keyed_spot_lists` below is a
    // plain list instead and keeps repeated keys, in file order.
    for (const auto& e : layout.keyed_1) out.home_spots.insert_or_assign(key(e.key), to_location(e.spot, realm));
    for (const auto& e : layout.groups_2)
      out.home_spot_lists.insert_or_assign(key(e.key), to_locations(e.spots, realm));
    for (const auto& e : layout.keyed_3) out.keyed_spots.insert_or_assign(key(e.key), to_location(e.spot, realm));
    out.spots_a = to_locations(layout.spots_4, realm);
    out.spots_b = to_locations(layout.spots_5, realm);
    out.stall_groups.reserve(layout.spot_sets_6.size());
    for (const auto& group : layout.spot_sets_6) out.stall_groups.push_back(to_locations(group, realm));
    out.spots_c = to_locations(layout.spots_7, realm);
    out.spots_d = to_locations(layout.spots_8, realm);
    out.spots_e = to_locations(layout.spots_9, realm);
    out.spots_f = to_locations(layout.spots_10, realm);
    out.spots_g = to_locations(layout.spots_11, realm);
    out.keyed_spot_lists.reserve(layout.groups_12.size());
    for (const auto& e : layout.groups_12) out.keyed_spot_lists.emplace_back(key(e.key), to_locations(e.spots, realm));
    for (const auto& e : layout.groups_13)
      out.keyed_spot_map.insert_or_assign(key(e.key), to_locations(e.spots, realm));
    out.venues.reserve(layout.clusters_14.size());
    for (const auto& v : layout.clusters_14) {
      // Filled by position, so the order must follow the fields of `Venue`: the layout's `first`
      // list becomes the seats and `second` the standing places.
      out.venues.push_back(Venue{to_location(v.spot_a, realm), to_location(v.spot_b, realm),
                                 to_locations(v.first, realm), to_locations(v.second, realm), key(v.key)});
    }
    for (const auto& e : layout.keyed_16) out.keyed_spots_2.insert_or_assign(key(e.key), to_location(e.spot, realm));
  }
  const ov_realm::RealmPlace& rp = at(realm.places, place);
  // Added in 64 bits so that the sum cannot wrap: 4294967290 + 10 gives 4294967300, not 4.
  // Checking the last building of the run once lets the loop below index without checks. An empty
  // run skips the check, because `run_end - 1` would wrap for a run starting at 0.
  const std::uint64_t run_end = std::uint64_t{rp.first_building} + rp.building_count;
  if (rp.building_count > 0) at(realm.buildings, run_end - 1);
  out.building_spots.reserve(rp.building_count);
  ActionWords words(realm);
  for (std::uint32_t b = 0; b < rp.building_count; ++b) {
    const ov_realm::RealmBuilding& building = realm.buildings[rp.first_building + b];
    if (!building.interior) {
      // An empty entry holds the place of a building without interior, so that the building number
      // within the place remains the index into `building_spots`.
      out.building_spots.emplace_back();
      continue;
    }
    const std::uint32_t i = *building.interior;
    // The result is not used; the call stops the program when an interior has no indoor graph at
    // the same index.
    at(realm.indoor_graphs, i);
    out.building_spots.emplace_back(interior_spots(realm, building, at(realm.interiors, i), words));
  }
  std::vector<keepers::KeeperPair> pairs;
  // `choose_keepers` comes first because `assign_shop_hands` takes the pairs it leaves. Both get
  // the unfinished record, with its indoor spots already in place.
  keepers::choose_keepers(view, place, out, pairs);
  keepers::assign_shop_hands(view, place, pairs, out);
  keepers::assign_merchant_stalls(view, place, out);
  out.open_spots = children::gather_open_spots(view, place, rp);
  return out;
}

PlanLocation home_location(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t dwelling,
                           std::uint32_t slot) {
  // Four keys belong to each dwelling: dwelling 5, slot 2 has key 22 and falls back to key 20.
  // Slots must stay within 0 to 3, as slot 4 of dwelling 5 would be 24, the first key of dwelling
  // 6.
  const std::uint32_t key = dwelling * 4u + slot;
  if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(key)); it != spots.home_spots.end()) {
    return it->second;
  }
  if (const auto it = spots.home_spots.find(static_cast<std::int32_t>(dwelling * 4u)); it != spots.home_spots.end()) {
    return it->second;
  }
  PlanLocation centre;
  const ov_realm::Point c = at(view.realm().places, spots.place).centre;
  centre.point = {c.x, c.z};
  centre.heading = 0.0;
  // The fallback at the place centre belongs to no building, which -1 marks; `inn_spots` likewise
  // rejects negative building numbers.
  centre.building = -1;
  centre.flag = 0;
  centre.kind = kind_code(SpotKind::Door);
  return centre;
}

std::optional<PlanLocation> household_home(const PeopleRealm& view, const PlaceSpots& spots, std::uint32_t person) {
  const PersonEntry p = view.person(person);
  const ov_realm::Household& h = view.household(p.person.household);
  const auto it = spots.home_spots.find(static_cast<std::int32_t>(fields::home_key(h)));
  if (it == spots.home_spots.end()) return std::nullopt;
  return it->second;
}

PlanLocation indoor_location(const IndoorSpot& spot, std::int32_t building, SpotKind kind) {
  PlanLocation loc;
  loc.height = spot.approach_y;
  loc.point = spot.approach;
  loc.heading = spot.heading;
  loc.building = building;
  loc.flag = 0;
  loc.kind = kind_code(kind);
  return loc;
}

std::optional<InnSpots> inn_spots(const PeopleRealm& view,
                                  const std::vector<std::optional<std::vector<IndoorSpot>>>& building_spots,
                                  std::int32_t building) {
  if (building < 0 || static_cast<std::size_t>(building) >= building_spots.size()) return std::nullopt;
  const auto& entry = building_spots[static_cast<std::size_t>(building)];
  if (!entry || entry->empty()) return std::nullopt;
  const auto location = [building](const IndoorSpot& s, SpotKind kind) { return indoor_location(s, building, kind); };
  InnSpots inn;
  for (const IndoorSpot& s : *entry) {
    // `action_of` gives prayer places the sitting action too, so the group word has to keep them
    // out. A negative first `extra` means that the seat is claimed by no household slot.
    if (s.action == kActSit && s.room_byte == 0 && s.flag == 1 && s.extra[0] < 0 && view.text(s.group) != "pray") {
      inn.seats.push_back(location(s, SpotKind::InnSeat));
    }
  }
  for (const IndoorSpot& s : *entry) {
    // A standing spot at a hearth or stove has already become `kActCook` in `interior_spots` and
    // does not count as a place at the bar.
    if (s.action == kActStand && s.room_byte == 0 && s.flag == 1 && s.extra[0] < 0 &&
        s.prop < view.realm().strings.size() && view.text(s.prop) == "bar") {
      inn.bar.push_back(location(s, SpotKind::InnStand));
    }
  }
  for (const IndoorSpot& s : *entry) {
    // The first flagged play spot becomes the stage. Unlike seats and bar places, it is taken
    // whatever its room byte or claim.
    if (s.action == kActPlay && s.flag != 0) {
      inn.stage = location(s, SpotKind::InnStage);
      break;
    }
  }
  if (inn.seats.empty()) return std::nullopt;
  return inn;
}

void seeded_person_order(const PeopleRealm& view, std::vector<std::uint32_t>& persons, std::uint32_t seed,
                         std::uint32_t modulus) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
  keyed.reserve(persons.size());
  // With seed 5 and modulus 4, id 12 gives 9 mod 4 = 1 and id 3 gives 6 mod 4 = 2, so id 12 comes
  // first. The modulus must not be 0. Because the pair carries the person index for ties, the
  // result does not depend on the order the persons came in.
  for (const std::uint32_t p : persons) keyed.emplace_back((seed ^ view.person(p).person.id) % modulus, p);
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < persons.size(); ++i) persons[i] = keyed[i].second;
}

}  // namespace ov_rules::people::realm
