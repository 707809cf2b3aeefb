/*
 * Asks for the people's body models and, once they are ready, publishes their slots in
 * `BodyModels`. `update_bodies` is meant to be called again and again: it requests the models
 * once, then retries `fill_body_slots` until that returns a complete list, after which it does
 * nothing more.
 */
#include "ov_app/present/people/bodies.hpp"

#include "ov_assets/paths.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <utility>

namespace ov_app::people {
namespace {

bool row_failed(const models::ModelRegistry& registry, std::size_t row) {
  const models::ModelEntry* entry =
      models::find_entry(registry, ov_assets::baked_model_path(kBodyTable[row]).path);
  // A row without a registry entry does not count as failed, so it is waited for and not replaced.
  return entry != nullptr && models::failed(entry->load);
}

// The row itself, or its plain replacement (asked for) when it failed; none while it is not ready.
std::optional<BodySlot> dressed_or_plain(models::ModelRegistry& registry, std::size_t row, std::size_t plain) {
  if (auto slot = load_body(registry, row)) return slot;
  if (!row_failed(registry, row)) return std::nullopt;
  models::want_model(registry, kBodyTable[plain]);
  // Usually still empty just after the request; a later call picks the replacement up.
  return load_body(registry, plain);
}

}  // namespace

std::optional<BodySlot> load_body(const models::ModelRegistry& registry, std::size_t row) {
  const models::ModelEntry* entry =
      models::find_entry(registry, ov_assets::baked_model_path(kBodyTable[row]).path);
  if (entry == nullptr || !models::finished(entry->load)) return std::nullopt;
  return BodySlot{row, entry->slot, entry->part_names, entry->part_bounds, entry->variant_count};
}

std::optional<std::vector<BodySlot>> fill_body_slots(models::ModelRegistry& registry) {
  std::vector<BodySlot> slots;
  // These two rows have no replacement, so the list waits until both have finished.
  for (const std::size_t row : {0u, 1u}) {
    auto slot = load_body(registry, row);
    if (!slot) return std::nullopt;
    slots.push_back(std::move(*slot));
  }
  // Row 2 falls back to 4 and row 3 to 5. The replacement takes the same place in the list, so a
  // position keeps its meaning while the slot's row may differ.
  constexpr std::array<std::pair<std::size_t, std::size_t>, 2> kDressed{{{2, 4}, {3, 5}}};
  for (const auto& [row, plain] : kDressed) {
    auto slot = dressed_or_plain(registry, row, plain);
    if (!slot) return std::nullopt;
    slots.push_back(std::move(*slot));
  }
  return slots;
}

void update_bodies(ov_ecs::World& world) {
  auto& bodies = world.resource_mut<BodyModels>();
  auto& registry = world.resource_mut<models::ModelRegistry>();
  if (!bodies.requested && !world.resource<ov_world::MenusOnly>().value) {
    // Rows 4 and 5 are left out; they are requested only when a dressed row fails.
    for (std::size_t row = 0; row < 4; ++row) models::want_model(registry, kBodyTable[row]);
    bodies.requested = true;
  }
  if (bodies.set || !bodies.requested) return;
  if (auto slots = fill_body_slots(registry)) {
    bodies.slots = std::move(*slots);
    bodies.set = true;
  }
}

}  // namespace ov_app::people
