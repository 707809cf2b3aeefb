/*
 * Compares decoded chunks and insides by content, tests whether a set of prop lists is empty, and
 * names prop kinds. Both comparisons send their shared parts through one helper, because comparing
 * the handles themselves would only tell whether they point at the same record. Floats compare as
 * numbers, so a chunk with NaN in its water is unequal even to itself.
 */
#include "ov_world/chunk_data.hpp"

namespace ov_world::chunk_data {

namespace {

// Shared parts compare by content; two absent parts are equal.
template <class T>
bool same_shared(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  // With one part absent, only two nulls are equal; past this line both pointers can be
  // dereferenced.
  if (a == nullptr || b == nullptr) return a == b;
  // One record shared by both sides is equal at once, without walking its content.
  return a == b || *a == *b;
}

}  // namespace

bool operator==(const Inside& a, const Inside& b) {
  return a.key == b.key && same_shared(a.kit_draws, b.kit_draws) && a.placements == b.placements &&
         a.groups == b.groups && a.marks == b.marks && a.extra == b.extra;
}

bool operator==(const ChunkData& a, const ChunkData& b) {
  return a.coord == b.coord && a.heights == b.heights && a.water == b.water && a.ground_a == b.ground_a &&
         a.ground_b == b.ground_b && a.base_height == b.base_height && a.second_level == b.second_level &&
         a.model_names == b.model_names && a.placements == b.placements && a.cave == b.cave && a.mesh_a == b.mesh_a &&
         a.mesh_b == b.mesh_b && a.mesh_c == b.mesh_c && same_shared(a.kit_draws, b.kit_draws) &&
         same_shared(a.solids, b.solids) && a.insides == b.insides;
}

bool PropLists::empty() const {
  return ladders.empty() && doors.empty() && decks.empty() && beds.empty() && chests.empty() && boards.empty() &&
         waystones.empty() && dens.empty() && stalls.empty() && seats.empty() && forages.empty() && landmarks.empty() &&
         fires.empty() && trees.empty();
}

std::string_view prop_kind_text(PropKind kind) {
  // Indexed by the kind's number, so the order here must follow the enumerators' values.
  static constexpr std::string_view kTexts[kPropKindCount] = {"Ladder", "Door",     "Deck", "Bed",   "Chest",
                                                              "Board",  "Waystone", "Den",  "Stall", "Seat",
                                                              "Forage", "Landmark", "Fire", "Tree"};
  const auto k = static_cast<std::uint8_t>(kind);
  return k < kPropKindCount ? kTexts[k] : std::string_view("?");
}

}  // namespace ov_world::chunk_data
