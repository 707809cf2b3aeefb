// This file defines the record the figure presenters fill each frame (`HandOver`): the frame's figure lists
// (`FigureFrame`, which also holds the shapes of the sheets), the sheets they built, waiting for their buffers,
// and whether they want the figure pipelines. The renderer lends the record its figure lists and waiting
// sheets for the step, and its prepare step takes them back right after the presenter
// (`face/figures.hpp`), so that what a presenter pushed and queued is the renderer's the same frame
// and a steady frame allocates nothing for the record. The pipelines are made on first use, so that a renderer
// that never draws a figure never compiles the figure shader: a presenter that draws figures says so
// (`use_figures`), and the renderer makes them in its next figure step, where it also makes the queued sheets'
// buffers and materials, before any pass reads them.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/figures/sheet_upload.hpp"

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

// One step's record, the presenter's from the hand-over to the prepare step.
struct HandOver {
  FigureFrame frame;    // this frame's figure lists and the sheets' shapes
  SheetQueue sheets;    // built sheets waiting for the renderer's figure step, oldest first
  bool wanted = false;  // the figure pipelines are asked for, in this step or an earlier one
  bool made = false;    // the figure pipelines are made, or asked for by an earlier step
};

// Asks for the figure pipelines (the figures then join the sun-shadow casters) and gives the frame's lists.
FigureFrame& use_figures(HandOver& figures);

// Builds the sheet of `model` under `id`, replacing an older one: its shape is in `frame.sheets` at once, so
// figures of it may be pushed this frame, and its buffers, material and texture (its base-colour picture of
// `images`, the model's pictures by image index; figures_sheet.hpp) wait in the queue for the renderer. Asks
// for the figure pipelines, which the sheet's material needs. A model made here, with no pictures, passes none.
void queue_sheet(HandOver& figures, std::uint32_t id, const ov_assets::model::Model& model, SheetImages images,
                 const FigureMaterialParams& params = {});

}  // namespace ov_render::figures
