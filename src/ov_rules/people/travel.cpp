/*
 * Scans the realm once and sorts its places into the lists that travel planning reads, and
 * condenses each herd into a summary. `PlaceLists::build` rests on small lookups by name, by
 * building kind and by dweller count, and drives `next_village` and `next_herd_hamlet` as searches
 * that resume after the last hit. Results are place indices, so they hold for the realm they were
 * built from. Circuits are settled one after another, since each choice of a traveller narrows the
 * next.
 */
#include "ov_rules/people/travel.hpp"

#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_rules/people/ways.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace ov_rules::people::travel {

namespace {

using Circuit = std::vector<std::string_view>;

// Each row is a closed round: after the last name the traveller returns to the first, so places
// passed both ways are listed twice. The first place is also where the traveller is chosen. The
// row number enters that choice, so reordering rows changes who travels.
const std::array<Circuit, 6>& circuit_table() {
  // Never destroyed: a plan job on the job pool may still read it while the program's exit handlers run.
  static const auto* const table = new std::array<Circuit, 6>{{
      {"Konungsheim", "Bakkeby", "Fossheim", "Bakkeby"},
      {"Konungsheim", "Moen", "Aasen", "Moen"},
      {"Djupgruva", "Fossbakken", "Bergset", "Fossbakken"},
      {"Konungsheim", "Moen", "Djupgruva", "Moen"},
      {"Konungsheim", "Langelvstad", "Holmbekk", "Hestebu", "Holmbekk", "Langelvstad"},
      {"Konungsheim", "Nesodden", "Vatnsenden", "Strandheim", "Elvestad", "Strandheim", "Vatnsenden", "Nesodden"},
  }};
  return *table;
}

// When two places share a name, the lower index wins.
std::optional<std::uint32_t> place_named(const ov_realm::Realm& realm, std::string_view name) {
  for (std::uint32_t p = 0; p < realm.places.size(); ++p) {
    if (realm.text(realm.places[p].name) == name) return p;
  }
  return std::nullopt;
}

// Whether one of the place's buildings has kind text `kind`.
bool has_building(const ov_realm::Realm& realm, std::uint32_t place, std::string_view kind) {
  const ov_realm::RealmPlace& p = at(realm.places, place);
  for (std::uint32_t b = 0; b < p.building_count; ++b) {
    // The sum is made in 64 bits: in 32 bits a first building of 4294967295 plus 1 would wrap to 0
    // and read another place's building.
    if (realm.text(fields::building_kind(at(realm.buildings, std::uint64_t{p.first_building} + b))) == kind)
      return true;
  }
  return false;
}

// Reads `places[p]` directly, so `p` must be below the number of places; the searches below keep
// to that.
bool is_village(const ov_realm::Realm& realm, std::uint32_t p) {
  const std::string_view kind = realm.text(realm.places[p].kind);
  return (kind == "village" || kind == "hamlet") && at(realm.places_persons, p).size() > 3;
}

bool is_herd_hamlet(const ov_realm::Realm& realm, std::uint32_t p) {
  return realm.text(realm.places[p].kind) == "hamlet" && has_building(realm, p, "byre") &&
         has_building(realm, p, "hut");
}

}  // namespace

// A `from` at or past the end gives nothing, so a caller may pass the last hit plus one without
// checking it.
std::optional<std::uint32_t> next_village(const ov_realm::Realm& realm, std::uint32_t from) {
  for (std::uint32_t p = from; p < realm.places.size(); ++p) {
    if (is_village(realm, p)) return p;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> next_herd_hamlet(const ov_realm::Realm& realm, std::uint32_t from) {
  for (std::uint32_t p = from; p < realm.places.size(); ++p) {
    if (is_herd_hamlet(realm, p)) return p;
  }
  return std::nullopt;
}

PlaceLists PlaceLists::build(const realm::PeopleRealm& view) {
  const ov_realm::Realm& r = view.realm();
  const auto count = static_cast<std::uint32_t>(r.places.size());
  PlaceLists out;
  for (std::uint32_t p = 0; p < count; ++p) {
    if (has_building(r, p, "inn") && !view.residents(p).empty()) out.inn_places.insert(p);
  }
  // Persons who already have a circuit. Five of the six rows start in the same town, so without
  // this list one person could be given two rounds.
  std::vector<std::uint32_t> taken;
  const std::array<Circuit, 6>& table = circuit_table();
  for (std::uint32_t k = 0; k < table.size(); ++k) {
    std::vector<std::uint32_t> places;
    bool found = true;
    // One unknown name drops the whole circuit; a shortened round is never made.
    for (const std::string_view name : table[k]) {
      const auto p = place_named(r, name);
      if (!p) {
        found = false;
        break;
      }
      places.push_back(*p);
    }
    if (!found) continue;
    bool joined = true;
    // The modulo closes the round: with four places, i = 3 checks the leg from places[3] back to
    // places[0]. The first leg without a route ends the loop.
    for (std::size_t i = 0; i < places.size() && joined; ++i) {
      const ov_realm::Point a = r.places[places[i]].centre;
      const ov_realm::Point b = r.places[places[(i + 1) % places.size()]].centre;
      const auto na = ways::nearest_way_node(view.way_cells(), r.way_graph, a.x, a.z, 600.0, false);
      const auto nb = ways::nearest_way_node(view.way_cells(), r.way_graph, b.x, b.z, 600.0, false);
      // The order of the tests matters: `na` and `nb` are dereferenced only once both are known to
      // hold a node.
      joined = na && nb && ways::way_route(view.way_cells(), r.way_graph, *na, *nb, false) != nullptr;
    }
    if (!joined) continue;
    std::vector<std::uint32_t> candidates;
    for (const std::uint32_t person : view.residents(places.front())) {
      const realm::PersonEntry e = view.person(person);
      const std::uint8_t stage = fields::life_stage(e.person);
      if ((e.role == realm::Role::Porter || e.role == realm::Role::Merchant) &&
          e.house_role != realm::Standing::Child && (stage == 1 || stage == 2) && !fields::fiddler(e.person) &&
          std::find(taken.begin(), taken.end(), person) == taken.end()) {
        candidates.push_back(person);
      }
    }
    // Leaves the circuit without a traveller and also keeps the remainder below from dividing by
    // zero.
    if (candidates.empty()) continue;
    // A fixed choice in wrapping 32-bit arithmetic, so the same realm gives the same travellers.
    // Row 0 with five candidates gives 1401181143 % 5 = 3, the fourth of them; if row 1 then has
    // four, 4055616904 % 4 = 0 takes the first.
    const std::uint32_t pick = (k * 2654435761u + 1401181143u) % static_cast<std::uint32_t>(candidates.size());
    taken.push_back(candidates[pick]);
    out.circuits.emplace_back(candidates[pick], std::move(places));
  }
  // Towns keep the order of these names, not of their indices. A missing one is skipped, so a
  // position in `towns` does not tell which town it is.
  for (const std::string_view name : {"Konungsheim", "Djupgruva", "Elvestad"}) {
    if (const auto p = place_named(r, name)) out.towns.push_back(*p);
  }
  // Going on from `*p + 1` is what ends the loop; from `*p` the search would return the same
  // village forever.
  for (auto p = next_village(r, 0); p; p = next_village(r, *p + 1)) out.villages.push_back(*p);
  for (std::uint32_t p = 0; p < count; ++p) {
    if (r.text(r.places[p].kind) == "mill") out.mills.push_back(p);
  }
  out.church = place_named(r, "Sankt Halvards kyrkje");
  out.lodge = place_named(r, "Jaktlodgen");
  out.kings_town = place_named(r, "Konungsheim");
  for (auto p = next_herd_hamlet(r, 0); p; p = next_herd_hamlet(r, *p + 1)) out.herd_hamlets.push_back(*p);
  // Unlike the inn places, a bakehouse place is listed even when nobody lives there.
  for (std::uint32_t p = 0; p < count; ++p) {
    if (has_building(r, p, "bakehouse")) out.bakehouses.push_back(p);
  }
  return out;
}

std::vector<HerdSummary> build_herd_summaries(const ov_realm::Realm& realm) {
  std::vector<HerdSummary> out;
  out.reserve(realm.herds.size());
  for (std::uint32_t i = 0; i < realm.herds.size(); ++i) {
    const ov_realm::Herd& herd = realm.herds[i];
    HerdSummary s;
    // Without a pasture the place stays 0, which is also a valid place index, so readers have to
    // test `has_pasture` first.
    if (herd.option_5) {
      s.has_pasture = 1;
      s.pasture_place = herd.option_5->place;
      s.pasture_x = herd.option_5->point.x;
      s.pasture_z = herd.option_5->point.z;
    }
    if (herd.option_4) s.home_point = herd.option_4->point;
    s.index = i;
    s.herd_byte = herd.variant;
    s.home_place = herd.home_place;
    s.household = herd.household;
    s.drive_key = herd.extra;
    // Kind 14 is kept and 15 becomes 0, so a 0 here can be a true kind 0 or one out of range.
    s.herd_kind = herd.kind <= 14 ? herd.kind : 0;
    out.push_back(s);
  }
  return out;
}

}  // namespace ov_rules::people::travel
