// This file defines the C++ twins of the upscalers' shader formulas, in single precision over the pictures of
// `post_twin.hpp`: the sharpening luminance `rcas_luma` (g + (r + b) / 2) and the robust contrast-adaptive
// sharpening of the vendor blit (`rcas`), which the temporal upscaler's own sharpen shares. Texel loads are
// clamped to the picture, as the shaders' are.
#pragma once

#include "ov_render/testing/post_twin.hpp"

namespace ov_render::testing::temporal_twin {

using post_twin::Picture;
using post_twin::vec3;
using post_twin::vec4;

// The luminance the sharpening weighs noise with: g + (r + b) / 2.
float rcas_luma(vec3 c);

// One output texel of the blit at (x, y): the cross b (above), d (left), e, f (right), h (below); the
// lobe limited to −0.1875 and scaled by 2^(−sharpness) and by the noise weight; alpha 1.
vec4 rcas_at(const Picture& picture, std::int64_t x, std::int64_t y, float sharpness);

// The whole picture through `rcas_at`.
Picture rcas(const Picture& picture, float sharpness);

}  // namespace ov_render::testing::temporal_twin
