// This file defines what the presenters of moving model groups that live on the water (the boats with their
// rowers, the ice's shards and floes) are handed of the renderer's models and figures. Both records are made
// on first use, so that a renderer that never draws a model or a figure never builds their pipelines: the
// hand-over holds the makers, and the model record's slot to see whether it is made yet.
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/draws.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace ov_render::models {

// By reference for one step; the renderer makes it (`frame/moving_hand_over.hpp`).
struct MovingHandOver {
  const ov_gpu::Device& device;
  const ov_gpu::Queue& queue;
  std::optional<Models>& models;                // none until made
  std::function<Models&()> make_models;         // makes the model record on first use
  std::uint64_t& model_changes;                 // raised for each changed instance group (the casters' generation)
  std::function<figures::Figures&()> figures;   // the figure record, made on first use
};

}  // namespace ov_render::models
