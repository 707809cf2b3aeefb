/*
 * Finds people, places and claimed destinations without walking whole lists. `CellLists` is a hash
 * grid from ground cells to lists of indices that keeps its storage between uses, and
 * `reset_cell_lists` empties such a grid for reuse. `claim_destination` files a person under the
 * cell of the point they head for; `destination_taken` then looks through the cells around a point
 * and works out each claimant's point anew from the `Person`. The searches for a person by realm
 * index rely on the list being sorted by it.
 */
#include "ov_sim/records/people.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>

namespace ov_sim::systems::people {

namespace {

// Must not fall below the clash distance in `destination_taken` (0.62), or its 3 by 3 block of
// cells could miss a claim.
constexpr double kClaimCell = 1.5;
constexpr double kPlaceCell = 256.0;

// Rounds down rather than towards zero, so -0.5 with size 1.5 falls in cell -1, not in cell 0 with
// +0.5.
std::int32_t cell_coordinate(double value, double size) {
  return ov_base::saturating_cast<std::int32_t>(std::floor(value / size));
}

// The claimed point of a person and its height, as `destination_taken` compares them.
struct Claimed {
  path::Point at;
  std::optional<double> height;
};

// The running walk comes before the paused one. A walk of fewer than two points leads nowhere, so
// the person then claims the ground they stand on. A missing or NaN end height leaves `height`
// empty.
Claimed claimed_point(const Person& person) {
  const Walk* walk = person.path ? &*person.path : person.paused_path ? &person.paused_path->walk : nullptr;
  if (walk != nullptr && walk->path.points.size() >= 2) {
    Claimed out{walk->path.points.back(), std::nullopt};
    const auto& heights = walk->path.heights;
    if (heights && !heights->empty() && !std::isnan(heights->back())) out.height = heights->back();
    return out;
  }
  return {{person.x, person.z}, person.ground_y};
}

}  // namespace

const PlanEntry* Person::current_entry() const {
  if (!plan_entry || !plan_entries || *plan_entry >= plan_entries->size()) return nullptr;
  return &(*plan_entries)[*plan_entry];
}

// Judges by the first entry covering 24.0. The end is exclusive: 22 to 30 covers it, 20 to 24 does
// not. When none does, the last entry decides.
bool sleeps_by_night(const std::vector<PlanEntry>& entries) {
  constexpr double kMidnight = 24.0;
  if (entries.empty()) return true;
  const PlanEntry* night = &entries.back();
  for (const PlanEntry& e : entries) {
    if (e.start <= kMidnight && kMidnight < e.end) {
      night = &e;
      break;
    }
  }
  using ov_rules::people::schedule::ActivityCode;
  return night->activity == ActivityCode::Sleep || night->activity == ActivityCode::Idle;
}

// `gone` and `at_spot` are set, so `destination_taken` passes a placeholder over.
Person placeholder(std::uint32_t realm_index, const Entries& default_entries) {
  Person p;
  p.realm_index = realm_index;
  p.plan_entries = default_entries;
  p.at_spot = 1;
  p.active = 1;
  p.gone = 1;
  return p;
}

Cell cell_of(double x, double z, double size) { return {cell_coordinate(x, size), cell_coordinate(z, size)}; }

namespace {

std::uint64_t cell_hash(Cell c) {
  // Unsigned first: a negative z widened with its sign would overwrite the half that holds x.
  const auto x = static_cast<std::uint32_t>(c.first);
  const auto z = static_cast<std::uint32_t>(c.second);
  return (std::uint64_t{x} << 32 | z) * 0x9E3779B97F4A7C15ull;
}

}  // namespace

std::size_t CellLists::slot_of(Cell cell) const {
  const std::size_t mask = table_.size() - 1;
  // The lower half of the product depends on z alone, so the upper half picks the slot. The mask
  // needs a table size that is a power of two, and the probing ends because `operator[]` keeps at
  // least half the slots free.
  std::size_t slot = static_cast<std::size_t>(cell_hash(cell) >> 32) & mask;
  while (table_[slot] >= 0 && keys_[static_cast<std::size_t>(table_[slot])] != cell) slot = (slot + 1) & mask;
  return slot;
}

void CellLists::grow() {
  const std::size_t size = std::max<std::size_t>(64, table_.size() * 2);
  table_.assign(size, -1);
  // The table holds only indices, so the keys are filed anew while the lists stay where they are.
  for (std::size_t i = 0; i < keys_.size(); ++i) table_[slot_of(keys_[i])] = static_cast<std::int32_t>(i);
}

CellLists::List& CellLists::operator[](Cell cell) {
  // Grows before probing, since growing moves the slots. With 64 slots, the 33rd cell triggers it.
  if ((keys_.size() + 1) * 2 > table_.size()) grow();
  const std::size_t slot = slot_of(cell);
  std::size_t index = 0;
  if (table_[slot] < 0) {
    index = keys_.size();
    table_[slot] = static_cast<std::int32_t>(index);
    keys_.push_back(cell);
    if (index == lists_.size()) {
      lists_.emplace_back().reserve(4);  // room for a small crowd, so that a list seldom grows
    }  // else a spare list, empty, with its storage
    handed_.push_back(0);
  } else {
    index = static_cast<std::size_t>(table_[slot]);
  }
  // Notes each list once, so that emptying touches only lists handed out. After `empty_lists`,
  // fetch a list again through here: additions through an old reference would go unnoted and
  // outlast the next emptying.
  if (handed_[index] == 0) {
    handed_[index] = 1;
    handed_out_.push_back(static_cast<std::uint32_t>(index));
  }
  return lists_[index];
}

const CellLists::List* CellLists::find(Cell cell) const {
  // Also covers a table not yet allocated, for which the mask in `slot_of` would be meaningless.
  if (keys_.empty()) return nullptr;
  const std::int32_t index = table_[slot_of(cell)];
  return index < 0 ? nullptr : &lists_[static_cast<std::size_t>(index)];
}

void CellLists::forget_cells(std::size_t keep) {
  // Must run before the resize, while the noted indices still fit. The lists kept become empty
  // spares for the next new cells.
  for (const std::uint32_t index : handed_out_) lists_[index].clear();
  if (lists_.size() > keep) lists_.resize(keep);
  keys_.clear();
  handed_.clear();
  handed_out_.clear();
  const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(64, 2 * (keep + 1)));
  // Gives storage back only when the table is over twice the wanted size; `keep` 128 wants 512
  // slots.
  if (table_.size() > 2 * wanted) {
    std::vector<std::int32_t>(wanted, -1).swap(table_);
  } else {
    std::fill(table_.begin(), table_.end(), -1);
  }
}

void CellLists::empty_lists() {
  for (const std::uint32_t index : handed_out_) {
    lists_[index].clear();
    handed_[index] = 0;
  }
  handed_out_.clear();
}

// With `n` 100, more than 400 cells cuts the storage down. Otherwise, with `in_use()` 100, more
// than 100 + 25 + 64 = 189 cells drops the keys; below that, cells and lists stay for reuse.
void reset_cell_lists(CellLists& cells, std::size_t n) {
  const std::size_t most = 4 * std::max<std::size_t>(n, 16);
  if (cells.size() > most) {
    cells.forget_cells(2 * most);
    return;
  }
  if (cells.size() > cells.in_use() + cells.in_use() / 4 + 64) {
    cells.clear();
    return;
  }
  cells.empty_lists();
}

PlaceCells build_place_cells(const ov_realm::Realm& realm) {
  PlaceCells cells;
  for (std::uint32_t p = 0; p < realm.places.size(); ++p) {
    const ov_realm::RealmPlace& place = realm.places[p];
    const double r = place.radius;
    const std::int32_t x0 = cell_coordinate(place.centre.x - r, kPlaceCell);
    const std::int32_t x1 = cell_coordinate(place.centre.x + r, kPlaceCell);
    const std::int32_t z0 = cell_coordinate(place.centre.z - r, kPlaceCell);
    const std::int32_t z1 = cell_coordinate(place.centre.z + r, kPlaceCell);
    // 64-bit counters, because a saturated `x1` at the 32-bit maximum would make `++cx` overflow.
    // The cells cover the square around the circle, so a listed place may still not reach the
    // cell.
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      for (std::int64_t cz = z0; cz <= z1; ++cz) {
        cells[{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)}].push_back(p);
      }
    }
  }
  return cells;
}

std::optional<std::size_t> People::find(std::uint32_t realm_index) const {
  const auto it = std::lower_bound(persons.begin(), persons.end(), realm_index,
                                   [](const Person& p, std::uint32_t index) { return p.realm_index < index; });
  if (it == persons.end() || it->realm_index != realm_index) return std::nullopt;
  return static_cast<std::size_t>(it - persons.begin());
}

double People::standing_of(std::int32_t place, std::uint32_t body) const {
  const auto found = standing.find({place, body});
  return found == standing.end() ? 0.0 : found->second;
}

path::Point destination_of(const Person& person) { return claimed_point(person).at; }

// Claiming twice in one cell adds nothing. A person whose destination changes must claim again to
// be found near the new one.
std::vector<std::uint32_t>& claim_destination(CellLists& claims, const Person& person) {
  const path::Point at = destination_of(person);
  std::vector<std::uint32_t>& list = claims[cell_of(at.x, at.z, kClaimCell)];
  if (std::find(list.begin(), list.end(), person.realm_index) == list.end()) list.push_back(person.realm_index);
  return list;
}

bool destination_taken(const CellLists& claims, const std::vector<Person>& persons, std::uint32_t asking, double x,
                       double z, bool by_height, double height) {
  if (claims.empty()) return false;
  const Cell centre = cell_of(x, z, kClaimCell);
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      const Cell cell{static_cast<std::int32_t>(std::clamp<std::int64_t>(centre.first + dx, INT32_MIN, INT32_MAX)),
                      static_cast<std::int32_t>(std::clamp<std::int64_t>(centre.second + dz, INT32_MIN, INT32_MAX))};
      const CellLists::List* found = claims.find(cell);
      if (found == nullptr) continue;
      for (const std::uint32_t index : *found) {
        if (index == asking) continue;
        const auto it = std::lower_bound(persons.begin(), persons.end(), index,
                                         [](const Person& p, std::uint32_t i) { return p.realm_index < i; });
        if (it == persons.end() || it->realm_index != index) continue;
        const Person& other = *it;
        if (other.gone != 0 || other.at_spot != 0 || other.held != 0) continue;
        const Claimed claimed = claimed_point(other);
        const double ex = claimed.at.x - x;
        const double ez = claimed.at.z - z;
        if (ex * ex + ez * ez >= 0.3844) continue;
        // With a height, only claims less than 1.2 above or below clash, so floors 3.0 apart do
        // not. Without one, only claims of unknown height count.
        if (by_height ? (claimed.height && std::fabs(height - *claimed.height) < 1.2) : !claimed.height) return true;
      }
    }
  }
  return false;
}

double reach_of_place(std::vector<double>& reach, const ov_realm::Realm& realm, std::uint32_t place) {
  // NaN marks a reach not yet worked out. Only a changed number of places restarts the cache, so
  // keep one vector per realm.
  if (reach.size() != realm.places.size()) reach.assign(realm.places.size(), std::nan(""));
  if (!std::isnan(reach[place])) return reach[place];
  const ov_realm::RealmPlace& p = realm.places[place];
  std::vector<double> distances;
  if (place < realm.places_households.size()) {
    for (const std::uint32_t h : realm.places_households[place]) {
      if (h >= realm.households.size()) continue;
      const ov_realm::Household& household = realm.households[h];
      const std::uint32_t house = household.value_a;  // the household's home building within its place
      if (house >= p.building_count || household.members.empty()) continue;
      const std::uint64_t building = std::uint64_t{p.first_building} + house;
      if (building >= realm.buildings.size()) continue;
      const ov_realm::Point& origin = realm.buildings[building].origin;
      const double dx = origin.x - p.centre.x;
      const double dz = origin.z - p.centre.z;
      // One distance per member, so the limit below counts people, not houses.
      distances.insert(distances.end(), household.members.size(), std::sqrt(dx * dx + dz * dz));
    }
  }
  double radius = 280.0;
  // Index 600 is the 601st nearest home: at 150 the reach is 150, at 40 it is raised to 90. With
  // 600 people or fewer it stays 280.
  if (distances.size() > 600) {
    std::nth_element(distances.begin(), distances.begin() + 600, distances.end(),
                     [](double a, double b) { return ov_base::total_cmp(a, b) < 0; });
    radius = ov_base::min_num(ov_base::max_num(distances[600], 90.0), 280.0);
  }
  reach[place] = radius;
  return radius;
}

bool is_watch(const ov_realm::Realm& realm, std::uint32_t realm_index) {
  if (realm_index >= realm.persons.size()) return false;
  const std::string_view role = realm.text(realm.persons[realm_index].role);
  return role == "guard" || role == "watchman";
}

// Indexed by realm person index, sparing callers the role text comparison.
std::vector<std::uint8_t> watch_flags(const ov_realm::Realm& realm) {
  std::vector<std::uint8_t> flags(realm.persons.size());
  for (std::uint32_t i = 0; i < flags.size(); ++i) flags[i] = is_watch(realm, i) ? 1 : 0;
  return flags;
}

}  // namespace ov_sim::systems::people
