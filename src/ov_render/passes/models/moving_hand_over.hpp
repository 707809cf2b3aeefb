// This file defines what the presenters of moving model groups that live on the water (the boats with their
// rowers, the ice's shards and floes) are handed of the renderer's models and figures. Both records are made
// on first use, so that a renderer that never draws a model or a figure never builds their pipelines: the
// hand-over holds the model record's maker and its slot to see whether it is made yet, and the figures'
// hand-over (`figures/hand_over.hpp`: the frame's lists and the sheet queue, the pipelines asked for by
// using them). The models' slots are filled through the record's own upload (`slot_upload.hpp`). The boats'
// hull mask goes over as data (`HullsHanded`), the boats' and the ice's moving groups as group edits
// (`group_edits.hpp`), which the renderer's prepare step writes into the water's hull mask and the model record.
#pragma once

#include "ov_render/passes/figures/hand_over.hpp"
#include "ov_render/passes/models/draws.hpp"
#include "ov_render/passes/models/group_edits.hpp"

#include <array>
#include <cstdint>
#include <functional>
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

// By reference for one step; the renderer makes it (`frame/moving_hand_over.hpp`).
struct MovingHandOver {
  std::optional<Models>& models;                // none until made
  std::function<Models&()> make_models;         // makes the model record on first use
  std::uint64_t& model_changes;                 // raised for each changed instance group (the casters' generation)
  figures::HandOver figures;                    // the figure lists and sheet queue
  HullsHanded& hulls;                           // the renderer's; see `HullsHanded`
  GroupEdits& groups;                           // the renderer's edits of the model groups (`group_edits.hpp`)
};

}  // namespace ov_render::models
