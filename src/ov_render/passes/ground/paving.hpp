// This file defines how the loaded ground pictures replace the terrain's placeholders: the cobble colour and
// relief of paved ground (`set_cobble`), the snow picture (`set_snow`) and the fourteen tiling ground layers
// (`set_layers`). Each applied step rebuilds the "ground pictures" group; the old textures go with their
// last user. The pictures come from the texture set in its slot order (0 cobble colour, 1 cobble relief,
// 2 snow, 3 to 16 the layers `L_GRASS` to `L_ROCKY`).
#pragma once

#include "ov_gpu/device.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/passes/ground/terrain.hpp"

#include <span>

namespace ov_render::paving {

// Makes the two cobble textures ("ground picture", all levels into layer 0), puts them in place of the old
// ones and rebuilds the group.
void set_cobble(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                const PictureLevels& colour, const PictureLevels& relief);

// The same for the snow picture.
void set_snow(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
              const PictureLevels& snow);

// When all 14 layers share layer 0's width, height, kind and level count (the sRGB flag is not compared:
// the array takes layer 0's), makes the 14-layer "ground picture" array, writes layer i from picture i and
// rebuilds the group; true. Otherwise nothing changes and "the ground's layers differ in size or format;
// the stand-ins stay" is logged as a warning under `ov_render::paving`; false.
bool set_layers(terrain::GroundPictures& pictures, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                std::span<const PictureLevels, 14> layers);

}  // namespace ov_render::paving
