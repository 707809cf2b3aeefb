// This file defines a built figure sheet as plain records, before it has any GPU objects: the 64-byte sheet
// vertices, the primitives, the vertex colours and what planning reads (`SheetMesh`), and a sheet waiting for
// its buffers (`SheetUpload`) in the queue a presenter fills (`SheetQueue`, held by the figures' hand-over).
// How a model becomes a sheet, and how a sheet is uploaded, is in figures_sheet.hpp.
#pragma once

#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/face/renderer/picture_levels.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::figures {

struct SheetVertex {
  std::array<float, 3> pos{};
  std::array<float, 3> normal{};
  std::array<float, 2> uv{};
  std::array<std::uint16_t, 4> joints{};
  std::array<std::uint16_t, 4> weights{65535, 0, 0, 0};
  std::uint32_t part = 0;
  std::array<std::int16_t, 2> tab{-32767, -32767};
  std::array<std::uint32_t, 2> marks{};
};
static_assert(sizeof(SheetVertex) == 64);

struct SheetPrimitive {
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
  std::uint32_t base_vertex = 0;
};

// A vertex colour of the sheet: red, green, blue, alpha as unorm8.
using SheetColour = std::array<std::uint8_t, 4>;

struct SheetMesh {
  std::vector<SheetVertex> vertices;
  std::vector<SheetColour> colours;  // one a vertex, in the vertices' order
  std::vector<std::uint32_t> indices;
  std::vector<SheetPrimitive> primitives;
  SheetShape shape;
};

// A model's pictures by image index, as its loading decoded them (kind, sRGB flag, size and levels): none for
// an image not loaded (still decoding, failed, or of a form the renderer does not take).
using SheetImages = std::span<const std::optional<PictureLevels>>;

// A built sheet waiting for its buffers: the mesh (its shape already with the frame), the material's uniform
// block (base colour and alpha cut-off, the arms field and charge parts, the metalness), its base-colour
// picture and its pipeline variant.
struct SheetUpload {
  std::uint32_t id = 0;
  SheetMesh mesh;
  std::array<std::byte, 192> material{};
  // The first material's base-colour picture when it names a loaded image; none: the white texel stands in.
  std::optional<PictureLevels> texture{};
  std::uint8_t variant = 0;  // 1: double-sided
};

// The sheets the presenters queued, in the order they were queued.
struct SheetQueue {
  std::vector<SheetUpload> sheets;
};

}  // namespace ov_render::figures
