/*
 * Finds the string indices of a fixed word list on first use, and converts ground points between
 * world and building coordinates.
 */
#include "ov_realm/realm.hpp"

namespace ov_realm {

namespace {

std::uint32_t first_index_of(const std::vector<std::string>& strings, std::string_view word) {
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // With duplicate strings the lowest index wins.
    if (strings[i] == word) return static_cast<std::uint32_t>(i);
  }
  return RealmWords::kNoWord;
}

}  // namespace

const RealmWords& LazyWords::get(const std::vector<std::string>& strings) const {
  // Concurrent first callers wait here until the table is filled; later calls ignore `strings`.
  std::call_once(cell_->once, [&] {
    RealmWords& w = cell_->words;
    // Paired by position with kRealmWordTexts; the assertion below checks only the count, so a
    // swapped order would compile and store wrong indices.
    std::uint32_t* const fields[] = {&w.cell,  &w.pallet,   &w.watch_house, &w.city_gate, &w.city,  &w.churchyard,
                                     &w.priest, &w.watchman, &w.guard,       &w.merchant,  &w.head,  &w.inn,
                                     &w.camp,  &w.waystone, &w.porch,       &w.sleep,     &w.none};
    static_assert(std::size(fields) == kRealmWordTexts.size());
    for (std::size_t i = 0; i < kRealmWordTexts.size(); ++i) *fields[i] = first_index_of(strings, kRealmWordTexts[i]);
  });
  return cell_->words;
}

Point RealmBuilding::to_local(Point world) const {
  const double dx = world.x - origin.x;
  const double dz = world.z - origin.z;
  // With origin (10, 20), cos 0 and sin 1, world (13, 20) becomes local (0, 3).
  return {dx * rot_cos - dz * rot_sin, dx * rot_sin + dz * rot_cos};
}

Point RealmBuilding::to_world(Point local) const {
  // Transposed rotation, which undoes to_local only while rot_cos² + rot_sin² is 1.
  return {origin.x + local.x * rot_cos + local.z * rot_sin, origin.z + local.z * rot_cos - local.x * rot_sin};
}

}  // namespace ov_realm
