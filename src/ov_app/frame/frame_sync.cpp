/*
 * Gives the frame steps typed access to two play world resources, and does small stateless work on
 * strings, look parts, positions and distances. A broken size precondition ends in `fatal` instead
 * of a result that the caller could overlook.
 */
#include "ov_app/frame/frame_sync.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"

#include <algorithm>
#include <compare>

namespace ov_app::game {

ov_world::settle::Pending& resource_settle_pending(ov_ecs::World& play_world) {
  return play_world.resource_mut<ov_world::settle::Pending>();
}

const ov_world::origin::RenderOrigin& resource_render_origin(const ov_ecs::World& play_world) {
  return play_world.resource<ov_world::origin::RenderOrigin>();
}

void replace_if_changed(std::optional<std::string>& slot, std::optional<std::string_view> value) {
  if (!value) {
    slot.reset();
    return;
  }
  if (slot && *slot == *value) return;
  // `emplace` destroys the old string before it copies, so `value` must not view a part of the
  // slot's own text.
  slot.emplace(*value);
}

bool same_look_parts(std::span<const LookPart> a, std::span<const LookPart> b) {
  if (a.size() != b.size()) ov_base::fatal("look part lists of different lengths");
  return std::equal(a.begin(), a.end(), b.begin());
}

std::array<float, 3> menu_scene_position(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 6) ov_base::fatal("menu scene position needs six bytes");
  std::array<float, 3> position;
  for (std::size_t k = 0; k < 3; ++k) {
    // The cast brings the sign back: 0xFFFF becomes -1 and so -0.01 m, where the unsigned value
    // would give 655.35 m.
    const auto centimetres = static_cast<std::int16_t>(ov_base::load_u16le(bytes.data() + 2 * k));
    position[k] = static_cast<float>(centimetres) * 0.01f;
  }
  return position;
}

void sort_by_distance_then_id(std::vector<DistanceEntry>& entries) {
  ov_base::stable_sort_small(entries, [](const DistanceEntry& a, const DistanceEntry& b) {
    // A plain `<` gives no consistent order once a NaN is in the list, which a sort needs.
    const std::strong_ordering by_distance = ov_base::total_cmp(a.distance, b.distance);
    if (by_distance != 0) return by_distance < 0;
    return a.id < b.id;
  });
}

}  // namespace ov_app::game
