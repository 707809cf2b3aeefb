// This file defines figure sheets, the GPU form of a skinned or many-part model: `build_sheet_mesh` turns a
// loaded model into the 64-byte sheet vertices (position, normals welded per look part, texture coordinates,
// joints, weights quantised to sum 65535, the part word, the arms field coordinates and the coat's mark
// weights), the primitives' indices back to back and what planning reads (`SheetShape`); `upload_sheet` makes
// the buffers, the material with its base-colour texture "figure sheet" and its bind group and stores the sheet
// under its id, replacing (and so releasing) an older one.
//
// The texture is the picture of the first material's base-colour image, taken from the images the caller's
// loading decoded for the model (the same pictures the model pass makes its "model colour" textures of): its
// size, levels and the format of its kind, the sRGB variant when the picture is flagged so. A model without
// materials or without a base-colour image, an image index past the list and an image not loaded all bind the
// white texel instead, so the sheet draws in its material's colour.
//
// Beside the 64-byte vertices a sheet keeps one colour a vertex (`SheetMesh::colours`, unorm8 RGBA in the
// buffer "figure colours", vertex slot 2 of the figure pipelines): the model's linear COLOR_0, each component
// clamped to [0, 1], or white for a primitive without vertex colours. The figure shader multiplies it into the
// sampled base colour, as the model path does, so a model coloured by its vertices under one white material
// shows its colours and one without them keeps its material's colour.
//
// Custom attributes read: "_PART" (look part; a primitive with it is in part mode), "_CELL" (charge cell, kept
// + 1), "_TABU"/"_TABV" (arms field coordinates, −1 when absent), and in coat mode (a primitive with "_TONE"
// but no "_PART") "_TONE", "_SHOW", "_MARKA"/"_MARKB" and "_ZONE".
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/figures/hand_over.hpp"
#include "ov_render/face/figures/sheet_upload.hpp"

#include <array>
#include <cstdint>

namespace ov_render::figures {

struct Figures;

// Weights to four unorm16 values summing to 65535 (the rounding's rest on the largest input weight, the later
// one on ties); all zero when their sum is not above 0.
std::array<std::uint16_t, 4> quantise_weights(const std::array<float, 4>& w);

SheetMesh build_sheet_mesh(const ov_assets::model::Model& model);

// Makes the queued sheets' buffers, materials and bind groups and stores them as the drawn models, in the order
// queued (a later sheet of one id replaces an earlier), then empties the queue. Needs the figure pipelines.
void upload_sheets(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue, SheetQueue& queue_of);

// The picture a sheet of `model` is textured with: the first material's base-colour image among `images`, when
// it is there and loaded; none otherwise.
const PictureLevels* sheet_picture(const ov_assets::model::Model& model, SheetImages images);

// Builds the sheet and stores it in `figures` (the frame's shape and the drawn model) under `id`, textured from
// `images` (the model's pictures by image index).
void upload_sheet(Figures& figures, const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t id,
                  const ov_assets::model::Model& model, SheetImages images, const FigureMaterialParams& params);

}  // namespace ov_render::figures
