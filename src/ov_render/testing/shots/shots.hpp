// This file defines the renderer's synthetic scenes: small fixed scenes drawn through the real frame-view,
// shadow and lighting path into the "hdr scene" target of an offscreen renderer, for the picture tests and
// for `tools/render_shots`, which writes them as PNG files for a person to look at.
//
//   "light": a ground plane and two lit spheres under a high sun, and a square caster (drawn into the sun
//            shadow only) whose shadow falls on the ground; shaded with `shade_solid`, seen through
//            `world_air`. Scene constants are below, so that a C++ twin can trace the same rays.
//   "terrain": a hill of ground chunks with every weight band, drawn through the world passes
//            (`terrain.hpp`).
//   "overlay": the overlay card (`passes/overlay/card.hpp`) drawn by the overlay pass, 256 × 160.
//   "particles": "light" with glows, sparks, a puff and a flame through the particle passes
//            (`particles.hpp`).
//   "particles-flat": the same particles through the software rasteriser's flat draw.
//   "world": a valley of ground chunks amid far tiles of hills and snowy mountains (`world.hpp`).
//   "mirror": a tall box standing in a still pond, reflected through the water mirror (`mirror.hpp`).
//   "falls": a waterfall with its billows, a far ribbon, a foam collar and glowing pools (`falls.hpp`).
//   "snow": footprints, hoof prints and cart ruts pressed into a snowfield through the trail path (`snow.hpp`).
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/frame/details/renderer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_render::shots {

struct Sphere {
  Vec3 centre;
  float radius;
  Vec3 albedo;
};
inline constexpr std::array<Sphere, 2> kSpheres = {{{{-1.3f, 0.8f, 0.3f}, 0.8f, {0.7f, 0.3f, 0.2f}},
                                                     {{1.2f, 0.6f, 1.4f}, 0.6f, {0.3f, 0.4f, 0.8f}}}};
inline constexpr Vec3 kGroundAlbedo = {0.4f, 0.5f, 0.3f};  // the plane y = 0
// The caster: the square x0 <= x <= x1, z0 <= z <= z1 at height y, facing the sun.
struct Square {
  float x0, x1, z0, z1, y;
};
inline constexpr Square kSquare = {0.4f, 2.4f, -2.6f, -0.6f, 2.5f};

// How the "light" scene is lit: `Lit` with fills, rim, haze and mist; `Anchor` with every lighting and
// atmosphere value 0 but a white sun straight overhead, so that a lit ground pixel is albedo / pi.
enum class Look : std::uint8_t { Lit, Anchor };

// The frame input of the "light" scene at width × height.
FrameInput light_input(std::uint32_t width, std::uint32_t height, Look look);

// Draws the "light" scene into the renderer's "hdr scene": the cascade plan, the views, the sun-shadow
// passes with the square as caster, then the scene pass "light" through `begin_scene_pass`. Waits for the GPU.
// Gives the main view as written.
View draw_light(Renderer& renderer, const FrameInput& input);

// The names `draw_scene` knows, and the scene drawn by name at the renderer's size; false for an unknown name.
std::vector<std::string_view> scene_names();
bool draw_scene(Renderer& renderer, std::string_view name);
// The picture size a scene is drawn at: 320 × 240 for "lod" and "frame", 256 × 160 for "overlay", 128 × 96 for
// "temporal" (`temporal.hpp`), else 256 × 256.
std::pair<std::uint32_t, std::uint32_t> scene_size(std::string_view name);

// The scene "vendor-blit": the "post" scene's graded picture at full scale as a vendor upscaler hands it back (a
// plain copy into a "vendor output"), through the vendor blit with sharpening `sharpness` (32: a copy; the
// scene's 0.1 is the first vendor's sharpening at full scale) into the offscreen output. Waits for the GPU.
inline constexpr float kVendorBlitSharpness = 0.1f;
void draw_vendor_blit_scene(Renderer& renderer, float sharpness);

// Whether a scene's picture is the offscreen output as presented (the "post" scene: the "light" scene through
// bloom, the grade and the anti-aliasing; "temporal", "vendor-blit" and the whole "frame") rather than its "hdr scene".
bool shown_on_output(std::string_view name);
// The offscreen output's pixels as RGB bytes (sRGB-encoded, as presented), rows from the top; waits for the GPU.
std::vector<std::uint8_t> read_output_rgb(Renderer& renderer);

// The texels of an Rgba16Float texture as floats, row by row from the top; waits for the GPU.
std::vector<std::array<float, 4>> read_rgba16f(Renderer& renderer, const ov_gpu::Texture& texture);
float half_to_float(std::uint16_t half);

// The sRGB encoding of min(c, 1) (and 0 below 0) as a byte, for pictures people look at.
std::uint8_t srgb_byte(float linear);

// The camera of the scenes: a perspective with reversed depth and an infinite far plane, from `eye`
// towards `target`, vertical field of view `fov` radians.
Mat4 look_at_perspective(const Vec3& eye, const Vec3& target, float fov, float aspect);

}  // namespace ov_render::shots
