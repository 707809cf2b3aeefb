// This file defines the far buildings' tile mesh: `build_far_building_tile`, the body of a "far-buildings"
// job, which turns one 1024 m tile of "far/buildings.bin" (ov_world/far_buildings.hpp) into flat-shaded
// walls vertices, chunk after chunk in file order, each chunk (coordinate count / 9) × 3 vertices long, so
// that the walls of a near chunk can hide its far shell by leaving its vertex range out of the draw.
//
// A vertex's three u16 are metres × 256 from its chunk's west-north corner, x and z offset by 16384 (−64 m to
// 192 m), y raised by the chunk's height base; colours are sRGB bytes. The presenter that loads the file and
// hands the meshes to the renderer is still to come.
#pragma once

#include "ov_app/walls/meshes.hpp"
#include "ov_world/far_buildings.hpp"

namespace ov_app::far_buildings {

// IEC 61966-2-1: c ≤ 0.04045 gives c / 12.92, else ((c + 0.055) / 1.055)^2.4.
float srgb_to_linear(float c);

// The tile's mesh: every chunk's triangles in list 2 (`chunk_walls`), placed from the tile's west-north
// corner; the flag set to 1, the other lists empty.
walls::WallMeshes build_far_building_tile(const ov_world::far_buildings::FarBuildingTile& tile);

}  // namespace ov_app::far_buildings
