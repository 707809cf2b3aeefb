/*
 * Builds the interiors presenter's hand-over from the renderer's own records while the world is
 * ready, and later applies what was left in them. Group edits go first, then a waiting light block
 * is copied to the indoors buffer.
 */
#include "ov_render/frame/interiors_hand_over.hpp"

#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/models_hand_over.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

namespace ov_render {

std::optional<models::InteriorsHandOver> interiors_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  // `groups` is a null pointer until the model record is made, so a caller has to check it before
  // queuing edits.
  return models::InteriorsHandOver{.groups = model_group_edits(renderer),
                                   .model_changes = renderer.model_instance_changes,
                                   .indoors = renderer.world.indoors_handed,
                                   .shelter = renderer.view_state.shelter,
                                   .shown = renderer.world.interiors,
                                   .shown_changes = renderer.world.interior_changes};
}

void prepare_interiors(Renderer& renderer) {
  prepare_model_groups(renderer);
  std::optional<Indoors>& block = renderer.world.indoors_handed;
  if (!block) return;
  std::array<std::byte, sizeof(Indoors)> bytes;
  std::memcpy(bytes.data(), &*block, sizeof(Indoors));
  timing::write_buffer(renderer.queue, renderer.views.indoors, 0, bytes);
  // Emptied after the write; otherwise each later call would upload the same block again.
  block.reset();
}

}  // namespace ov_render
