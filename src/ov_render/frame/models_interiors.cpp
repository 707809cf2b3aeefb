/*
 * Applies the interiors presenter's own record to the renderer; the hand-over itself only says
 * whether the model record is made. Each part is emptied once used, so preparing a record twice
 * has no second effect, and an optional part left unset keeps what the renderer has.
 */
#include "ov_render/face/models/interiors_makers.hpp"

#include "ov_render/core/timing.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/models/groups.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace ov_render {

std::optional<models::InteriorsHandOver> interiors_hand_over(const Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  return models::InteriorsHandOver{.models_made = renderer.models.has_value()};
}

void prepare_interiors(Renderer& renderer, models::InteriorsHandOver& handed) {
  if (renderer.models) {
    models::apply_group_edits(renderer.models->state.groups, renderer.models->state.table, handed.groups);
  }
  handed.groups.edits.clear();
  renderer.model_instance_changes += handed.model_changes;
  handed.model_changes = 0;
  if (handed.indoors) {
    std::array<std::byte, sizeof(Indoors)> bytes;
    std::memcpy(bytes.data(), &*handed.indoors, sizeof(Indoors));
    timing::write_buffer(renderer.queue, renderer.views.indoors, 0, bytes);
    handed.indoors.reset();
  }
  if (handed.shelter) {
    renderer.view_state.shelter = *handed.shelter;
    handed.shelter.reset();
  }
  // A list that is present but empty differs from none: it clears the interiors shown.
  if (handed.shown) {
    std::vector<std::uint32_t>& shown = renderer.world.interiors;
    // Compares length and order, so the counter rises only on a real change: {3, 5} over {3, 5}
    // leaves it alone, {5, 3} or {3} adds one.
    if (!std::equal(shown.begin(), shown.end(), handed.shown->begin(), handed.shown->end())) {
      shown.assign(handed.shown->begin(), handed.shown->end());
      ++renderer.world.interior_changes;
    }
    handed.shown.reset();
  }
}

}  // namespace ov_render
