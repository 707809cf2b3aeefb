// This file defines what the figure presenters are handed of the renderer each frame (`HandOver`): the frame's
// figure lists they fill (`FigureFrame`, which also holds the shapes of the sheets), the queue of sheets they
// ask for, and whether the figure pipelines are made. The pipelines are made on first use, so that a renderer
// that never draws a figure never compiles the figure shader: a presenter that draws figures says so
// (`use_figures`), and the renderer makes them in its next figure step, where it also makes the queued sheets'
// buffers and materials, before any pass reads them. The renderer makes the hand-over
// (`frame/figures_hand_over.hpp`).
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/passes/figures/figures_frame.hpp"

#include <array>
#include <cstdint>

namespace ov_render::figures {

// The caller's tables of a sheet's material: the look parts showing the arms field and charge, and each look
// part's metalness (0..255).
struct FigureMaterialParams {
  std::array<std::uint32_t, 4> field{};
  std::array<std::uint32_t, 4> charge{};
  std::array<std::uint8_t, 128> metal{};
};

struct SheetQueue;  // the sheets waiting for their buffers (figures_sheet.hpp)

// By reference for one step.
struct HandOver {
  FigureFrame& frame;   // this frame's figure lists and the sheets' shapes
  SheetQueue& sheets;   // built sheets waiting for the renderer's figure step
  bool& wanted;         // the figure pipelines are asked for
  bool made = false;    // the figure pipelines are made, or asked for by an earlier step
};

// Asks for the figure pipelines (the figures then join the sun-shadow casters) and gives the frame's lists.
FigureFrame& use_figures(const HandOver& figures);

// Builds the sheet of `model` under `id`, replacing an older one: its shape is in `frame.sheets` at once, so
// figures of it may be pushed this frame, and its buffers and material wait in the queue for the renderer.
// Asks for the figure pipelines, which the sheet's material needs.
void queue_sheet(const HandOver& figures, std::uint32_t id, const ov_assets::model::Model& model,
                 const FigureMaterialParams& params = {});

}  // namespace ov_render::figures
