// This file defines the C++ twins of the two uniform blocks every scene shader reads at group 0: `View`
// (binding 0, one per view being drawn) and `Indoors` (binding 10, the lit interiors). Each is laid out as
// the shader's std140 block: every field a multiple of 16 bytes at a 16-byte boundary, so the C++ record
// has no padding and is written to the GPU as its bytes. Every offset is asserted below; the shader side
// of each field is in `shader.cpp`'s view and indoor texts, and a GPU test reads each field back.
//
// A field added or moved here must be added or moved in the shader text at the same place: every composed
// shader reads the block through that text. The vector and matrix names the blocks are written in (`Vec3`,
// `Vec4`, `Mat4`) are the ones every record of the renderer uses, plain data included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ov_render {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;
using UVec4 = std::array<std::uint32_t, 4>;
// Column-major: columns 0 to 3, four floats each.
using Mat4 = std::array<float, 16>;

// The per-view uniform block. Positions are in render space: metres from the render origin, y up. The
// meaning of each field is what the shaders read of it; fields listed as carried are read by no shader
// and keep the layout.
struct View {
  // The view being drawn: for the main view with the temporal jitter, for a caster the cascade's matrix.
  Mat4 view_proj{};
  Vec4 eye{};
  Vec4 sun_dir{};
  Vec4 sun_color{};
  Vec4 ambient{};
  Vec4 fog_color{};
  // x animation clock; y, z target width and height in pixels; w per-frame noise offset in [0, 1).
  Vec4 params{};
  Vec4 ground_light{};
  Vec4 shade{};
  Vec4 light{};
  Vec4 rim_tint{};
  Vec4 through_tint{};
  Vec4 bounce_tint{};
  Vec4 foliage{};
  Vec4 foliage_to{};
  Vec4 floor_green{};
  // x sun-shadow strength (0: cascades off); y penumbra scale; z normal offset in texels; w map side.
  Vec4 shadow{};
  Vec4 reach{};
  Vec4 origin{};
  Vec4 cloud_mask{};
  std::array<Mat4, 3> cascade_mats{};
  // Per cascade: x start distance, y end distance, z start of the fade to the next, w metres a texel.
  std::array<Vec4, 3> cascades{};
  // The atmosphere block: 51 rows copied as the frame input holds them, `sky_horizon` to `trail`.
  Vec4 sky_horizon{};
  Vec4 sky_zenith{};
  Vec4 sky_twilight{};
  Vec4 sky_shape{};
  Vec4 sky_sun{};
  Vec4 sunward{};
  Vec4 haze{};
  Vec4 haze_lie{};
  Vec4 mist{};
  Vec4 mist_shape{};
  Vec4 valley{};
  Vec4 valley_look{};
  Vec4 cloud_form{};
  Vec4 cloud_slab{};
  Vec4 cloud_drift{};
  Vec4 cloud_life{};
  Vec4 cloud_light{};
  Vec4 cloud_light_dir{};
  Vec4 cloud_amb_top{};
  Vec4 cloud_amb_base{};
  Vec4 sky_glow{};
  Vec4 sky_moon{};
  Vec4 sky_disc{};
  Vec4 mood_sun{};
  Vec4 mood_sky{};
  Vec4 mood_ground{};
  Vec4 mood_shade{};
  Vec4 mood_foliage{};
  Vec4 mood_leaf_to{};
  Vec4 mood_turf{};
  Vec4 mood_earth{};
  Vec4 mood_floor{};
  Vec4 mood_bounce{};
  Vec4 mood_water{};
  Vec4 mood_shallow{};
  Vec4 mood_grade{};
  Vec4 mood_grade2{};
  Vec4 mood_grade3{};
  Vec4 sun_rays{};
  Vec4 cloud_weather{};
  Vec4 storm{};
  Vec4 storm_dir{};
  Vec4 storm_h{};
  Vec4 storm_dark{};
  Vec4 weather{};
  Vec4 flash{};
  Vec4 storm_flash{};
  Vec4 cloud_veil{};
  Vec4 cloud_veil_top{};
  Vec4 snow{};
  Vec4 trail{};
  // The land-shadow grid, the land fill, window glow and the lamps (a lamp with r + g + b <= 0 is off).
  Vec4 terrain_sun{};
  Vec4 terrain_sun2{};
  std::array<Vec4, 4> terrain_fill{};
  Vec4 windows{};
  Vec4 windows2{};
  std::array<Vec4, 8> lamps{};
  std::array<Vec4, 8> lamp_colors{};
  Vec4 terrain_sun3{};
  Vec4 wake{};
  // The previous frame's matrix re-based to this frame's origin, and the inverse of `view_proj`.
  Mat4 prev_view_proj{};
  Mat4 inv_view_proj{};
  // x, y jitter in clip units, z previous clock, w mip bias (log2); render / display size and display size.
  Vec4 motion{};
  Vec4 picture{};
  // x: the number of shelter boxes, of which at most 32 are read; two rows a box in `shelter`.
  Vec4 shelter_n{};
  std::array<Vec4, 64> shelter{};
};

// The block of lit interiors: at most 8 buildings, 48 rooms, 48 openings and 32 flames. Openings and
// flames of a building are packed in `index` z and w: low 16 bits the first index, high 16 bits the count.
struct Indoors {
  UVec4 count{};
  Vec4 day{};
  Vec4 dim{};
  std::array<Vec4, 8> place{};
  std::array<Vec4, 8> reach{};
  std::array<Vec4, 8> span{};
  std::array<UVec4, 8> index{};
  std::array<Vec4, 48> room{};
  std::array<Vec4, 48> room_y{};
  std::array<Vec4, 48> open_at{};
  std::array<Vec4, 48> open_dir{};
  std::array<Vec4, 32> flame_at{};
  std::array<Vec4, 32> flame_col{};
};

inline constexpr std::size_t kViewBytes = 3040;
inline constexpr std::size_t kIndoorsBytes = 4656;
static_assert(sizeof(View) == kViewBytes);
static_assert(sizeof(Indoors) == kIndoorsBytes);

// std140 places each field where the shader reads it; these are those places.
static_assert(offsetof(View, view_proj) == 0);
static_assert(offsetof(View, eye) == 64);
static_assert(offsetof(View, sun_dir) == 80);
static_assert(offsetof(View, sun_color) == 96);
static_assert(offsetof(View, ambient) == 112);
static_assert(offsetof(View, fog_color) == 128);
static_assert(offsetof(View, params) == 144);
static_assert(offsetof(View, ground_light) == 160);
static_assert(offsetof(View, shade) == 176);
static_assert(offsetof(View, light) == 192);
static_assert(offsetof(View, rim_tint) == 208);
static_assert(offsetof(View, through_tint) == 224);
static_assert(offsetof(View, bounce_tint) == 240);
static_assert(offsetof(View, foliage) == 256);
static_assert(offsetof(View, foliage_to) == 272);
static_assert(offsetof(View, floor_green) == 288);
static_assert(offsetof(View, shadow) == 304);
static_assert(offsetof(View, reach) == 320);
static_assert(offsetof(View, origin) == 336);
static_assert(offsetof(View, cloud_mask) == 352);
static_assert(offsetof(View, cascade_mats) == 368);
static_assert(offsetof(View, cascades) == 560);
static_assert(offsetof(View, sky_horizon) == 608);
static_assert(offsetof(View, sky_zenith) == 624);
static_assert(offsetof(View, sky_twilight) == 640);
static_assert(offsetof(View, sky_shape) == 656);
static_assert(offsetof(View, sky_sun) == 672);
static_assert(offsetof(View, sunward) == 688);
static_assert(offsetof(View, haze) == 704);
static_assert(offsetof(View, haze_lie) == 720);
static_assert(offsetof(View, mist) == 736);
static_assert(offsetof(View, mist_shape) == 752);
static_assert(offsetof(View, valley) == 768);
static_assert(offsetof(View, valley_look) == 784);
static_assert(offsetof(View, cloud_form) == 800);
static_assert(offsetof(View, cloud_slab) == 816);
static_assert(offsetof(View, cloud_drift) == 832);
static_assert(offsetof(View, cloud_life) == 848);
static_assert(offsetof(View, cloud_light) == 864);
static_assert(offsetof(View, cloud_light_dir) == 880);
static_assert(offsetof(View, cloud_amb_top) == 896);
static_assert(offsetof(View, cloud_amb_base) == 912);
static_assert(offsetof(View, sky_glow) == 928);
static_assert(offsetof(View, sky_moon) == 944);
static_assert(offsetof(View, sky_disc) == 960);
static_assert(offsetof(View, mood_sun) == 976);
static_assert(offsetof(View, mood_sky) == 992);
static_assert(offsetof(View, mood_ground) == 1008);
static_assert(offsetof(View, mood_shade) == 1024);
static_assert(offsetof(View, mood_foliage) == 1040);
static_assert(offsetof(View, mood_leaf_to) == 1056);
static_assert(offsetof(View, mood_turf) == 1072);
static_assert(offsetof(View, mood_earth) == 1088);
static_assert(offsetof(View, mood_floor) == 1104);
static_assert(offsetof(View, mood_bounce) == 1120);
static_assert(offsetof(View, mood_water) == 1136);
static_assert(offsetof(View, mood_shallow) == 1152);
static_assert(offsetof(View, mood_grade) == 1168);
static_assert(offsetof(View, mood_grade2) == 1184);
static_assert(offsetof(View, mood_grade3) == 1200);
static_assert(offsetof(View, sun_rays) == 1216);
static_assert(offsetof(View, cloud_weather) == 1232);
static_assert(offsetof(View, storm) == 1248);
static_assert(offsetof(View, storm_dir) == 1264);
static_assert(offsetof(View, storm_h) == 1280);
static_assert(offsetof(View, storm_dark) == 1296);
static_assert(offsetof(View, weather) == 1312);
static_assert(offsetof(View, flash) == 1328);
static_assert(offsetof(View, storm_flash) == 1344);
static_assert(offsetof(View, cloud_veil) == 1360);
static_assert(offsetof(View, cloud_veil_top) == 1376);
static_assert(offsetof(View, snow) == 1392);
static_assert(offsetof(View, trail) == 1408);
static_assert(offsetof(View, terrain_sun) == 1424);
static_assert(offsetof(View, terrain_sun2) == 1440);
static_assert(offsetof(View, terrain_fill) == 1456);
static_assert(offsetof(View, windows) == 1520);
static_assert(offsetof(View, windows2) == 1536);
static_assert(offsetof(View, lamps) == 1552);
static_assert(offsetof(View, lamp_colors) == 1680);
static_assert(offsetof(View, terrain_sun3) == 1808);
static_assert(offsetof(View, wake) == 1824);
static_assert(offsetof(View, prev_view_proj) == 1840);
static_assert(offsetof(View, inv_view_proj) == 1904);
static_assert(offsetof(View, motion) == 1968);
static_assert(offsetof(View, picture) == 1984);
static_assert(offsetof(View, shelter_n) == 2000);
static_assert(offsetof(View, shelter) == 2016);
static_assert(offsetof(Indoors, count) == 0);
static_assert(offsetof(Indoors, day) == 16);
static_assert(offsetof(Indoors, dim) == 32);
static_assert(offsetof(Indoors, place) == 48);
static_assert(offsetof(Indoors, reach) == 176);
static_assert(offsetof(Indoors, span) == 304);
static_assert(offsetof(Indoors, index) == 432);
static_assert(offsetof(Indoors, room) == 560);
static_assert(offsetof(Indoors, room_y) == 1328);
static_assert(offsetof(Indoors, open_at) == 2096);
static_assert(offsetof(Indoors, open_dir) == 2864);
static_assert(offsetof(Indoors, flame_at) == 3632);
static_assert(offsetof(Indoors, flame_col) == 4144);

}  // namespace ov_render
