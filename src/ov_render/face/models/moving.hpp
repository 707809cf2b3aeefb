// This file defines what the presenters of moving model groups that live on the water (the boats with their
// rowers, the ice's shards and floes) hand the renderer of their models and figures. Both records are made on
// first use, so that a renderer that never draws a model or a figure never builds their pipelines: the hand-over
// says whether the model record is made yet, and the figures' hand-over (`figures/hand_over.hpp`: the frame's
// lists and the sheet queue lent for the step, the pipelines asked for by using them) makes theirs. The models'
// slots, the changes and the moving groups go over in the presenter's own record of the models (`hand_over.hpp`:
// slot changes and group edits), the boats' hull mask as data (`HullsHanded`); the renderer's prepare step
// (`prepare_moving`) takes the figures back, makes the model record when a slot is written, then writes the
// slots, the edits and the hull mask.
#pragma once

#include "ov_render/face/figures/hand_over.hpp"
#include "ov_render/face/models/hand_over.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::models {

// The boats' share of the hull mask for this frame, handed by the boats presenter and taken (and emptied)
// by the renderer's prepare step (`prepare_moving`), the same frame.
struct HullsHanded {
  // A new hull shape (boat-space positions, a triangle list; empty: none), set when the hull model arrives.
  std::optional<std::vector<std::array<float, 3>>> shape;
  // The frame's hulls, one model matrix a boat, borrowed until the prepare step; none: not handed this frame.
  std::optional<std::span<const Mat4>> hulls;
};

// One step's record, the presenter's from the hand-over to the prepare step; the renderer makes it
// (`face/models/moving_makers.hpp`), lending the storage of the last step's emptied record, which the prepare step
// takes back (the moving groups are handed every frame, and a steady frame allocates nothing for them).
struct MovingHandOver {
  // Whether the model record was made as the step began: a group edit is kept only once it is, or once a slot
  // written in the step has the prepare step make it.
  bool models_made = false;
  HandOver models{};          // the slots written, the changes and the moving groups' edits of the step
  figures::HandOver figures{};  // the figure lists and sheet queue
  HullsHanded hulls{};        // see `HullsHanded`
};

}  // namespace ov_render::models
