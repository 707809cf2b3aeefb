// This file defines a cover kind's drawn geometry, made once when the kind is uploaded: the model supplies
// the variants (the first mesh of each selected part) and the kind's shape code says what each variant is:
//
//   0 to 7   a made shape (cross, flat quad, fan, spray, leaves, frond, bracken, mound) textured with the
//            variant mesh's texture region
//   8 to 10  the model's own meshes; 8 shares one index list when every variant has the same topology, and
//            the natural size is measured from the first mesh (divided by 1, 0.72 or 0.9)
//   11       six leaning cards per variant from the texture region
//
// and `kind_block`, the `Kind` block the cover shader reads for it.
#pragma once

#include "ov_assets/model/model.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/cover/draw_kinds.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::cover {

// A vertex of a made shape: position and texture coordinate.
struct ShapeVertex {
  std::array<float, 3> pos{};
  float u = 0.0f, v = 0.0f;
};

// A ring of a loft: its points and its v.
struct Ring {
  std::vector<std::array<float, 3>> points;
  float v = 0.0f;
};

// Appends two triangles per point pair of each pair of neighbouring rings; a point j of n gets u = j / (n − 1).
void loft(std::span<const Ring> rings, std::vector<ShapeVertex>& out);

// A made shape (codes 0 to 7) in model space, as a triangle list.
std::vector<ShapeVertex> made_shape(std::uint8_t code);

struct KindGeometry {
  std::vector<ov_render::cover::Vert> vertices;  // the variants one after another
  std::uint32_t vertices_per_variant = 3;
  std::optional<std::vector<std::uint32_t>> indices;  // into one variant
  std::array<float, 2> size{1.0f, 1.0f};              // natural width and height
};

// The first mesh of each non-empty part, from `first_part` on, at most `part_count` of them (0: all).
std::vector<const ov_assets::model::ModelMesh*> selected_meshes(const ov_world::cover::DrawKind& row,
                                                                const ov_assets::model::Model& model);

KindGeometry build_kind_geometry(const ov_world::cover::DrawKind& row, const ov_assets::model::Model& model);

// Whether the density setting thins draw kind `kind`: wild plants below 120 (not crops, stones or litter) and
// every kind from 123 on.
bool thinnable(std::uint16_t kind);

// The kind's unscaled block: size and vertices per variant, the alpha cut-out of the first material when it
// is masked or blended, the distance bands, the lying mode, the variant count, sway, sheen and look, kept
// share 1 (the renderer applies reach and density).
ov_render::cover::Kind kind_block(std::uint16_t kind, const ov_world::cover::DrawKind& row,
                                  const ov_assets::model::Model& model, const KindGeometry& geometry);

}  // namespace ov_app::cover
