// The sample town on lavapipe through the game's paths (`ov_app/testing/town_scene.hpp`): chunk (0, 0)'s
// ground, walls, kit pieces and oaks by day and at dusk, held to the pictures kept beside the scene (the mean
// difference of the colour channels at most 2 of 255). A change that moves the town's look on purpose
// writes them anew with the shot tool, and a person looks at them before they are kept:
//
//   build/test/tools/render_shots/render_shots town src/ov_app/testing/pictures/town.png
//   build/test/tools/render_shots/render_shots dusk src/ov_app/testing/pictures/dusk.png
#include "ov_app/present/air/air_light.hpp"
#include "ov_app/testing/town_scene.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_app/testing/kept_picture.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/picture_suite.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr int kTownSide = 256;

struct Drawn {
  ov_render::FrameInput input;
  std::vector<std::array<float, 4>> texels;
};

// One renderer for the suite: its world passes are built once.
class TownPicture : public ov_app::testing::PictureSuite<kTownSide, kTownSide> {
 protected:
  static Drawn draw(TownHour hour) {
    Drawn d{draw_sample_town(*renderer_, hour), {}};
    d.texels = ov_render::shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
    return d;
  }
};

// The mean difference of the colour channels between the picture (as the shot tool writes it) and the kept one.
double mean_difference(const std::vector<std::array<float, 4>>& texels, const std::string& kept) {
  const auto diff = kept_picture_difference(texels, kTownSide, kTownSide, kept_pictures() / kept);
  EXPECT_TRUE(diff.has_value()) << (diff ? "" : diff.error());
  return diff.value_or(255.0);
}

// The linear colour at the pixel a world point falls on.
std::array<float, 4> at(const Drawn& d, ov_render::Vec4 p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(d.input.camera.view_proj, p);
  const int x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kTownSide);
  const int y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kTownSide);
  EXPECT_TRUE(x >= 0 && x < kTownSide && y >= 0 && y < kTownSide) << p[0] << ", " << p[2];
  return d
      .texels[static_cast<std::size_t>(std::clamp(y, 0, kTownSide - 1) * kTownSide + std::clamp(x, 0, kTownSide - 1))];
}

TEST_F(TownPicture, TheSampleChunkByDayAndAtDuskMatchesItsKeptPicturesWithTheStreetLampsPoolAndLitPanes) {
  const Drawn day = draw(TownHour::Day);
  EXPECT_LE(mean_difference(day.texels, "town.png"), 2.0);
  const Drawn dusk = draw(TownHour::Dusk);
  EXPECT_LE(mean_difference(dusk.texels, "dusk.png"), 2.0);

  // The lamp between the two front houses (20, 23.3, 16) burns at dusk: the street under it is several times
  // brighter than the street 10 m on, beyond its 9 m reach; by day no lamp but the flames burns.
  const ov_render::Vec4 under{20.0f, 20.3f, 16.0f, 1.0f};
  const ov_render::Vec4 beyond{20.0f, 20.3f, 26.0f, 1.0f};
  const auto sum = [](const std::array<float, 4>& c) { return c[0] + c[1] + c[2]; };
  // (2.6 times when the pictures were kept: the haze of play lies over the far street as over the near.)
  EXPECT_GT(sum(at(dusk, under)), 2.0f * sum(at(dusk, beyond)));
  EXPECT_GT(at(dusk, under)[0], at(dusk, under)[2]) << "the lamp's light is warm";
  EXPECT_GT(dusk.input.light.lamp_colors[0][0], 0.0f);
  EXPECT_LT(sum(at(day, under)) / sum(at(day, beyond)), 1.5f);
  // The back row's panes glow by their households' hours at dusk (18.24, between wake and bed) and not by day.
  const ov_render::Vec4 pane{14.2f, 21.55f, 23.97f, 1.0f};
  EXPECT_GT(at(dusk, pane)[0], 2.0f * at(day, pane)[0]);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The town lit as in play: the scene as `draw_sample_town` lays it, under the sky computation's light at
// `time_of_day` with `cloud` (the default look, calm otherwise), handed over by the frame sync's `air_light`
// without the cloud layer, as on this software GPU. `albedo` is the same view under a flat white fill of π
// (no sun, no rim, no bounce, no air), which shows each texel's own colour.
struct Lit {
  Drawn day;
  std::vector<std::array<float, 4>> albedo;
  ov_render::View view;
};

Lit draw_lit(ov_render::Renderer& renderer, float time_of_day, float cloud) {
  draw_sample_town(renderer, TownHour::Day);
  ov_render::FrameInput in = town_input(renderer, TownHour::Day);
  ov_render::sky::SkyInput sky = ov_render::sky::default_input();
  sky.time_of_day = time_of_day;
  sky.weather[0] = cloud;
  air::air_light(in, ov_render::sky::compute(sky));
  game::without_clouds(in);
  in.light.lamp_colors = {};
  in.light.windows = {};
  draw_twice(renderer, in);
  Lit lit{{in, ov_render::shots::read_rgba16f(renderer, renderer.hdr_scene)}, {}, ov_render::view::frame_uniforms(in, nullptr)};

  ov_render::FrameInput flat = in;
  const float pi = 3.14159265f;
  ov_render::FrameLight& l = flat.light;
  l.sun_color = {};
  l.sky_fill = {pi, pi, pi};
  l.ground_fill = {pi, pi, pi};
  l.fog_color = {};
  l.fog_density = 0.0f;
  l.shade = {1.0f, 1.0f, 1.0f, 0.0f};
  l.light = {0.0f, 0.0f, 3.0f, 0.0f};
  l.rim_tint = {};
  l.bounce_tint = {};
  l.land_fill = {};
  l.sun_ray_color = {};
  flat.atmosphere = {};
  flat.atmosphere[ov_render::kCloudFormRow] = {2.0f, 0.0f, 0.0f, 0.0f};
  draw_twice(renderer, flat);
  lit.albedo = ov_render::shots::read_rgba16f(renderer, renderer.hdr_scene);
  return lit;
}

int pixel_index(const ov_render::FrameInput& in, ov_render::Vec3 p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(in.camera.view_proj, {p[0], p[1], p[2], 1.0f});
  if (!(c[3] > 0.0f)) return -1;
  const int x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * kTownSide);
  const int y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * kTownSide);
  if (x < 0 || x >= kTownSide || y < 0 || y >= kTownSide) return -1;
  return y * kTownSide + x;
}

float luma(const std::array<float, 4>& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
float luma(ov_render::testing::twin::vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// A gable wall facing the street at x = `x`: the texels of its inner box (clear of its corners, where the
// sunlit front's light bleeds round the shadow's edge, of the eaves and of the yards' low walls), one world
// point each.
struct WallTexels {
  std::vector<int> pixels;
  std::vector<ov_render::Vec3> points;
};
// The texels a box of world points covers, `at(a, b)` stepped 4 cm through `a` (outer) and `b`, one world point
// each (the first that falls on it).
template <class At>
WallTexels box_texels(const ov_render::FrameInput& in, std::array<float, 2> a, std::array<float, 2> b, At at) {
  WallTexels out;
  std::vector<bool> seen(static_cast<std::size_t>(kTownSide) * kTownSide);
  for (float u = a[0]; u <= a[1]; u += 0.04f) {
    for (float v = b[0]; v <= b[1]; v += 0.04f) {
      const ov_render::Vec3 p = at(u, v);
      const int k = pixel_index(in, p);
      if (k < 0 || seen[static_cast<std::size_t>(k)]) continue;
      seen[static_cast<std::size_t>(k)] = true;
      out.pixels.push_back(k);
      out.points.push_back(p);
    }
  }
  return out;
}

WallTexels wall_box(const ov_render::FrameInput& in, float x) {
  return box_texels(in, {20.9f, 22.3f}, {9.4f, 13.3f}, [x](float y, float z) { return ov_render::Vec3{x, y, z}; });
}

// The front of the back left house (z = 23.98, facing −z), towards the morning sun, right of its window.
WallTexels front_box(const ov_render::FrameInput& in) {
  return box_texels(in, {20.9f, 22.5f}, {27.2f, 31.4f},
                    [](float y, float x) { return ov_render::Vec3{x, y, 23.97f}; });
}

// The linear colour the lighting gives a wall texel of `albedo` at `p` with normal `n` and sun shadow
// `shadow` (no lamps, no occlusion), seen through the air.
ov_render::testing::twin::vec3 twin_wall(const ov_render::View& v, const std::array<float, 4>& albedo,
                                         ov_render::Vec3 n, ov_render::Vec3 p, float shadow) {
  namespace twin = ov_render::testing::twin;
  const ov_render::Indoors none{};
  const twin::vec3 a{albedo[0], albedo[1], albedo[2]};
  const twin::vec3 at{p[0], p[1], p[2]};
  return twin::world_air(v, twin::shade_solid(v, none, a, {n[0], n[1], n[2]}, at, shadow, 1.0f, 1.0f), at);
}

// The ground of the house block (20.3 m) and the right front house's shadow on it: its walls and parts
// (x 8 to 15.9, z 8 to 14.1) moved down along the sun onto the ground.
constexpr float kGround = 20.3f;

struct Outline {
  std::vector<std::array<float, 6>> triangles;  // x, z of three corners
  bool covers(float x, float z) const {
    for (const auto& t : triangles) {
      const auto side = [&](int a, int b) {
        return (t[2 * b] - t[2 * a]) * (z - t[2 * a + 1]) - (t[2 * b + 1] - t[2 * a + 1]) * (x - t[2 * a]);
      };
      const float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
      if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
    }
    return false;
  }
  // Covers the point and every point `m` away along the axes: well inside; or none of them: well outside.
  int depth(float x, float z, float m) const {
    int n = 0;
    for (const auto& [dx, dz] : {std::pair{0.0f, 0.0f}, {m, 0.0f}, {-m, 0.0f}, {0.0f, m}, {0.0f, -m}}) n += covers(x + dx, z + dz);
    return n;
  }
};

Outline house_shadow(ov_render::Vec3 sun) {
  const auto meshes = sample_walls();
  Outline out;
  for (const std::vector<walls::WallVertex>* list : {&meshes->walls, &meshes->parts}) {
    for (std::size_t k = 0; k + 2 < list->size(); k += 3) {
      std::array<float, 6> t{};
      bool ours = true;
      for (std::size_t c = 0; c < 3; ++c) {
        const ov_render::Vec3& p = (*list)[k + c].position;
        ours = ours && p[0] > 7.5f && p[0] < 16.5f && p[2] > 7.5f && p[2] < 14.5f;
        const float drop = std::max(p[1] - kGround, 0.0f) / sun[1];
        t[2 * c] = p[0] - sun[0] * drop;
        t[2 * c + 1] = p[2] - sun[2] * drop;
      }
      if (ours) out.triangles.push_back(t);
    }
  }
  return out;
}

// The ground beside the right front house at 0.30: the texels well inside the predicted shadow are darker
// than those well outside it, by at least 0.7 of what the lighting's twin gives the shadow term (the sun's
// share of the ground's light, with the frame's shadow strength).
void cast_shadow(const Lit& lit) {
  const ov_render::FrameLight& light = lit.day.input.light;
  const Outline outline = house_shadow(light.sun_dir);
  ASSERT_FALSE(outline.triangles.empty());
  std::vector<bool> seen(static_cast<std::size_t>(kTownSide) * kTownSide);
  double in_sum = 0.0, out_sum = 0.0, lit_twin = 0.0, shade_twin = 0.0;
  std::size_t in_count = 0, out_count = 0;
  for (float x = 15.95f; x <= 18.6f; x += 0.04f) {
    for (float z = 9.0f; z <= 17.5f; z += 0.04f) {
      const int k = pixel_index(lit.day.input, {x, kGround, z});
      if (k < 0 || seen[static_cast<std::size_t>(k)]) continue;
      seen[static_cast<std::size_t>(k)] = true;
      const auto& c = lit.day.texels[static_cast<std::size_t>(k)];
      if (outline.depth(x, z, 0.12f) == 5) {
        in_sum += luma(c);
        ++in_count;
        const auto& albedo = lit.albedo[static_cast<std::size_t>(k)];
        lit_twin += luma(twin_wall(lit.view, albedo, {0.0f, 1.0f, 0.0f}, {x, kGround, z}, 1.0f));
        shade_twin += luma(twin_wall(lit.view, albedo, {0.0f, 1.0f, 0.0f}, {x, kGround, z}, 1.0f - light.sun_shadow_strength));
      } else if (outline.depth(x, z, 0.3f) == 0) {
        out_sum += luma(c);
        ++out_count;
      }
    }
  }
  ASSERT_GT(in_count, 40u);
  ASSERT_GT(out_count, 40u);
  const double measured = (out_sum / static_cast<double>(out_count)) / (in_sum / static_cast<double>(in_count));
  const double predicted = lit_twin / shade_twin;
  EXPECT_GT(predicted, 1.5);
  EXPECT_GE(measured, 0.7 * predicted);
}

// The right front house's gable wall (x = 15.84, facing +x, across the street from the viewer's left)
// turns from the morning and the low sun: it keeps the sky's cool fill in shade (never black, bluer than red)
// and matches the lighting's twin at its own albedo (in its own shadow, no lamps, no occlusion), clear and
// under a closing sky; the back left house's front, turned to the sun, is at least twice as bright; and at
// 0.30 the right house casts its shadow on the ground beside it.
TEST_F(TownPicture, TheLightOfPlayShadesTheWallTurnedFromTheSunAndCastsTheHousesShadow) {
  struct Hour {
    float time_of_day, cloud;
  };
  for (const Hour hour : {Hour{0.30f, 0.0f}, Hour{0.45f, 0.0f}, Hour{0.30f, 0.8f}}) {
    SCOPED_TRACE(::testing::Message() << "time of day " << hour.time_of_day << ", cloud " << hour.cloud);
    const Lit lit = draw_lit(*renderer_, hour.time_of_day, hour.cloud);
    const ov_render::FrameLight& light = lit.day.input.light;
    ASSERT_GT(light.sun_dir[1], 0.0f) << "the sun is up";
    ASSERT_GT(light.sun_shadow_strength, 0.0f);
    const float in_shadow = 1.0f - light.sun_shadow_strength;

    const WallTexels shaded = wall_box(lit.day.input, 15.84f);
    const WallTexels sunlit = front_box(lit.day.input);
    ASSERT_GT(shaded.pixels.size(), 100u);
    ASSERT_GT(sunlit.pixels.size(), 100u);
    double shaded_sum = 0.0, twin_sum = 0.0, sunlit_sum = 0.0;
    for (std::size_t k = 0; k < shaded.pixels.size(); ++k) {
      const auto& c = lit.day.texels[static_cast<std::size_t>(shaded.pixels[k])];
      EXPECT_GT(c[0] + c[1] + c[2], 0.0f) << "texel " << shaded.pixels[k];
      EXPECT_GE(c[2], c[0]) << "texel " << shaded.pixels[k] << " is bluer than red";
      shaded_sum += luma(c);
      const auto& albedo = lit.albedo[static_cast<std::size_t>(shaded.pixels[k])];
      twin_sum += luma(twin_wall(lit.view, albedo, {1.0f, 0.0f, 0.0f}, shaded.points[k], in_shadow));
    }
    for (const int p : sunlit.pixels) sunlit_sum += luma(lit.day.texels[static_cast<std::size_t>(p)]);
    const double shaded_mean = shaded_sum / static_cast<double>(shaded.pixels.size());
    const double twin_mean = twin_sum / static_cast<double>(shaded.pixels.size());
    const double sunlit_mean = sunlit_sum / static_cast<double>(sunlit.pixels.size());
    EXPECT_NEAR(shaded_mean, twin_mean, 0.25 * twin_mean);
    EXPECT_GE(sunlit_mean, 2.0 * shaded_mean);
    if (hour.time_of_day == 0.30f && hour.cloud == 0.0f) cast_shadow(lit);
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
