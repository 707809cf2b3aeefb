#include "ov_render/testing/shots/world.hpp"

#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/testing/shots/models.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_render/passes/water/water.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace ov_render::shots {

namespace {

struct FarVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> color;
  float snow_line;
};
static_assert(sizeof(FarVertex) == far::kVertexBytes);

std::int8_t snorm(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }

struct CliffVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> color;
};
static_assert(sizeof(CliffVertex) == cliffs::kVertexBytes);

// A grey rock face 50 m long and 30 m high on the valley's left side, leaning back and bulging, facing the
// valley (+x, toward the sun); one flat normal a triangle, the height above its foot in alpha.
std::vector<CliffVertex> rock_face() {
  constexpr int kAcross = 10, kUp = 6;
  const auto at = [](int i, int j) {
    const float x = 5.0f * static_cast<float>(i), y = 5.0f * static_cast<float>(j);
    const float bulge = 1.2f * std::sin(0.9f * static_cast<float>(i) + 1.7f * static_cast<float>(j)) +
                        0.5f * std::cos(2.3f * static_cast<float>(i * j));
    return Vec3{-0.25f * y + bulge, y, -x};
  };
  std::vector<CliffVertex> out;
  const auto triangle = [&out](Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-6f);
    for (float& k : n) k /= len;
    for (const Vec3& p : {a, b, c}) {
      const auto off = static_cast<std::uint8_t>(std::lround(std::clamp(p[1] / 8.0f, 0.0f, 1.0f) * 255.0f));
      out.push_back({p, {snorm(n[0]), snorm(n[1]), snorm(n[2]), 0}, {128, 122, 114, off}});
    }
  };
  for (int j = 0; j < kUp; ++j) {
    for (int i = 0; i < kAcross; ++i) {
      triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  }
  return out;
}

// A house of four stone walls 8 × 6 m and 6 m high standing a metre into the ground at (10 .. 18, 20 .. 26),
// its front (+z) with a window lit from within (an always-on glow) and a leaded pane beside it.
walls::WallsMesh house() {
  constexpr float x0 = 10, x1 = 18, z0 = 20, z1 = 26, y0 = -1, y1 = 5;
  const auto vertex = [](Vec3 p, std::array<std::int8_t, 3> n, std::array<float, 2> uv, float glow, std::uint8_t layer) {
    walls::WallsVertex v;
    v.position = p;
    v.normal = {n[0], n[1], n[2], 0};
    v.uv = uv;
    const auto unorm = [](float c) { return static_cast<std::uint16_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 65535.0f)); };
    v.color = {unorm(0.62f / 4.0f), unorm(0.56f / 4.0f), unorm(0.47f / 4.0f), unorm((glow + 2.0f) / 4.0f)};
    v.layer = {layer, 255, 255, 255};
    return v;
  };
  // A rectangle from corner a along u then v, counter-clockwise seen from the side n points to.
  const auto rect = [&](std::vector<walls::WallsVertex>& out, Vec3 a, Vec3 u, Vec3 w, std::array<std::int8_t, 3> n,
                        float glow, std::uint8_t layer) {
    const auto at = [&](float s, float t) {
      return vertex({a[0] + u[0] * s + w[0] * t, a[1] + u[1] * s + w[1] * t, a[2] + u[2] * s + w[2] * t}, n,
                    {s * std::hypot(u[0], u[2]), t * w[1]}, glow, layer);
    };
    out.insert(out.end(), {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)});
  };
  walls::WallsMesh mesh;
  rect(mesh.walls, {x0, y0, z1}, {x1 - x0, 0, 0}, {0, y1 - y0, 0}, {0, 0, 127}, 0.0f, 255);    // front
  rect(mesh.walls, {x1, y0, z0}, {x0 - x1, 0, 0}, {0, y1 - y0, 0}, {0, 0, -127}, 0.0f, 255);   // back
  rect(mesh.walls, {x0, y0, z0}, {0, 0, z1 - z0}, {0, y1 - y0, 0}, {-127, 0, 0}, 0.0f, 255);   // left
  rect(mesh.walls, {x1, y0, z1}, {0, 0, z0 - z1}, {0, y1 - y0, 0}, {127, 0, 0}, 0.0f, 255);    // right
  rect(mesh.walls, {12, 1.0f, z1 + 0.02f}, {2, 0, 0}, {0, 1.5f, 0}, {0, 0, 127}, -1.0f, 0);     // the lit window
  rect(mesh.glass, {15, 1.0f, z1 + 0.02f}, {1.5f, 0, 0}, {0, 1.5f, 0}, {0, 0, 127}, 0.0f, 255);  // the pane
  return mesh;
}

// The valley floor's height: gently rolling about 0.
float valley_height(float x, float z) { return 1.5f * std::sin(x / 23.0f) * std::cos(z / 31.0f); }

// The valley floor of the scene "frame": the pond's hollow, its bed 2 m down, the banks rising 0.4 m a metre
// from the pond's rectangle until they meet the rolling floor.
float frame_ground_height(float x, float z) {
  const float dx = std::max({kFramePondLo[0] - x, 0.0f, x - kFramePondHi[0]});
  const float dz = std::max({kFramePondLo[1] - z, 0.0f, z - kFramePondHi[1]});
  return std::min(valley_height(x, z), kFramePondBed + 0.4f * std::hypot(dx, dz));
}

// The pond's water: level 0 wherever the hollow lies below it, a point a metre over [lo − 8, hi + 8].
water::WaterMesh frame_pond() {
  water::WaterGridInput in;
  in.side = static_cast<std::uint64_t>(kFramePondHi[0] - kFramePondLo[0]) + 17;
  in.step = 1.0f;
  for (std::uint64_t j = 0; j < in.side; ++j) {
    for (std::uint64_t i = 0; i < in.side; ++i) {
      const float ground = frame_ground_height(kFramePondLo[0] - 8.0f + static_cast<float>(i),
                                               kFramePondLo[1] - 8.0f + static_cast<float>(j));
      in.ground.push_back(ground);
      in.surface.push_back(ground < 0.0f ? 0.0f : NAN);
    }
  }
  in.filled = water::fill_holes(in.side, in.step, in.surface);
  in.slopes = water::slopes(in.side, in.step, in.surface, in.filled);
  return *water::build_grid(in);
}

}  // namespace

far::FarTile far_tile(Renderer& r, const far::FarPass& pass, std::uint32_t level, float x0, float z0, float size,
                      bool coarse, const FarField& field) {
  const std::uint32_t n = far::level_grid(level).quads;
  const float step = size / static_cast<float>(n);
  const auto vertex = [&](float lx, float lz, float drop) {
    const float x = x0 + lx, z = z0 + lz;
    const FarSample s = field(x, z);
    const float hx = field(x + 1.0f, z).height - field(x - 1.0f, z).height;
    const float hz = field(x, z + 1.0f).height - field(x, z - 1.0f).height;
    const float len = std::sqrt(hx * hx + 4.0f + hz * hz);
    return FarVertex{{lx, s.height - drop, lz},
                     {snorm(-hx / len), snorm(2.0f / len), snorm(-hz / len), 0},
                     {s.colour[0], s.colour[1], s.colour[2], 0},
                     s.snow_line};
  };
  std::vector<FarVertex> v;
  far::FarTile t;
  t.lowest = 1e9f;
  t.highest = -1e9f;
  t.heights.count_x = t.heights.count_z = n + 1;
  t.heights.spacing = step;
  t.heights.origin_x = x0;
  t.heights.origin_z = z0;
  for (std::uint32_t j = 0; j <= n; ++j) {
    for (std::uint32_t i = 0; i <= n; ++i) {
      v.push_back(vertex(static_cast<float>(i) * step, static_cast<float>(j) * step, 0.0f));
      t.lowest = std::min(t.lowest, v.back().pos[1] - 20.0f);
      t.highest = std::max(t.highest, v.back().pos[1]);
      t.heights.samples.push_back(v.back().pos[1]);
    }
  }
  for (const far::SkirtLine& line : far::skirt_lines(level)) {
    for (const float drop : {0.0f, 20.0f}) {
      for (std::uint32_t k = 0; k <= n; ++k) {
        const float along = static_cast<float>(k) * step, across = static_cast<float>(line.position) * step;
        v.push_back(line.axis == 0 ? vertex(across, along, drop) : vertex(along, across, drop));
      }
    }
  }
  t.vertices = r.device.create_buffer({"far tile", v.size() * sizeof(FarVertex),
                                       ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(r.queue, t.vertices, 0, std::as_bytes(std::span(v)));
  t.place = r.device.create_buffer(
      {"far tile place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  const std::array<float, 4> place{x0, 0, z0, coarse ? 1.0f : 0.0f};
  timing::write_buffer(r.queue, t.place, 0, std::as_bytes(std::span(place)));
  t.group = r.device.create_bind_group({"far tile", pass.tile_layout, {{.binding = 0, .buffer = t.place}}});
  t.level = level;
  t.origin_x = x0;
  t.origin_z = z0;
  t.size_x = t.size_z = size;
  return t;
}

FrameInput set_up_world_scene(Renderer& renderer) {
  ensure_world(renderer);
  world::WorldPasses& w = renderer.world.passes();
  // The valley floor: near chunks over [−96, 96]², gently rolling.
  w.terrain.chunks.clear();
  add_ground(renderer, -96.0f, -96.0f, 3, 3, [](float x, float z) {
    GroundSample s = plain_grass();
    s.height = valley_height(x, z);
    return s;
  });
  // Far land around: the same valley floor, hills behind it and snowy mountains beyond (3 km away).
  const FarField land = [](float x, float z) {
    const float d = std::sqrt(x * x + z * z);
    const float hills = 60.0f * (1.0f - std::exp(-std::max(d - 150.0f, 0.0f) / 600.0f)) *
                        (0.7f + 0.3f * std::sin(x / 210.0f) * std::cos(z / 170.0f));
    const float peaks = std::max(d - 1800.0f, 0.0f) * 0.5f * (0.6f + 0.4f * std::sin(x / 400.0f + z / 650.0f));
    FarSample s;
    s.height = hills + std::min(peaks, 900.0f);
    const float rock = std::clamp((s.height - 200.0f) / 300.0f, 0.0f, 1.0f);
    s.colour = {static_cast<std::uint8_t>(95 + 40 * rock), static_cast<std::uint8_t>(120 - 10 * rock),
                static_cast<std::uint8_t>(70 + 40 * rock)};
    s.snow_line = 520.0f;
    return s;
  };
  w.far.tiles.clear();
  std::uint64_t key = 1;
  for (int tz = -4; tz < 4; ++tz) {
    for (int tx = -4; tx < 4; ++tx) {
      w.far.tiles[key++] = far_tile(renderer, w.far, 0, 1024.0f * static_cast<float>(tx),
                                    1024.0f * static_cast<float>(tz), 1024.0f, false, land);
    }
  }
  w.far.version += 1;
  // The near chunks are masked out of the far ground: a texel per 64 m chunk from (−1024, −1024).
  std::vector<std::uint8_t> near(32 * 32, 0);
  for (const auto& [k, chunk] : w.terrain.chunks) {
    const int cx = static_cast<int>((chunk.offset[0] + 1024.0f) / 64.0f), cz = static_cast<int>((chunk.offset[2] + 1024.0f) / 64.0f);
    if (cx >= 0 && cz >= 0 && cx < 32 && cz < 32) near[static_cast<std::size_t>(cz * 32 + cx)] = 255;
  }
  timing::write_texture(renderer.queue, {w.far.near_chunks}, std::as_bytes(std::span(near)), {0, 32, 32}, {32, 32, 1});
  const far::MaskPlace mask{{-1024, -1024, 64, 32}, {0, 0, 1024, 0}};
  timing::write_buffer(renderer.queue, w.far.mask_place, 0, std::as_bytes(std::span(&mask, 1)));

  // A rock face on the valley's left side, sunk a metre into the ground.
  const std::vector<CliffVertex> face = rock_face();
  cliffs::set_chunk(w.cliff_faces, renderer.device, renderer.queue, 1,
                    {std::as_bytes(std::span(face)), static_cast<std::uint32_t>(face.size()), {-12, 0, -50}, {5, 30, 0}, 1, 0},
                    {-45.0f, -1.0f, -20.0f});
  // A stone house on the valley floor to the right, a window lit and a pane beside it.
  walls::set_chunk(w.walls, renderer.device, 1, 1, house(), {0, 0, 0}, {0, 0});
  const auto [width, height] = renderer.display_size();
  return ground_input(width, height, {0.0f, 14.0f, 80.0f}, {0.0f, 60.0f, -2000.0f}, {0.4f, 0.6f, -0.7f});
}

void draw_world_scene(Renderer& renderer) {
  const FrameInput input = set_up_world_scene(renderer);
  const View main = write_frame_views(renderer, input, nullptr);
  update_horizon(renderer, {main.eye[0], main.eye[1], main.eye[2]});
  prepare_scenery(renderer, main);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("world shot");
  record_depth_ground(renderer, encoder);
  record_depth_rest(renderer, encoder);
  record_ground(renderer, encoder);
  record_walls(renderer, encoder);
  record_far(renderer, encoder);
  record_glass(renderer, encoder);
  renderer.queue.submit({encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
}

FrameInput draw_frame_scene(Renderer& renderer) {
  FrameInput input = set_up_world_scene(renderer);
  world::WorldPasses& w = renderer.world.passes();
  // The valley floor again, with the pond's hollow, and the pond's water over it.
  w.terrain.chunks.clear();
  add_ground(renderer, -96.0f, -96.0f, 3, 3, [](float x, float z) {
    GroundSample s = plain_grass();
    s.height = frame_ground_height(x, z);
    return s;
  });
  const water::WaterMesh pond = frame_pond();
  const float side = static_cast<float>(kFramePondHi[0] - kFramePondLo[0]) + 16.0f;
  water::set_chunk(w.water.state, renderer.device, 1, 1, &pond,
                   {kFramePondLo[0] - 8.0f, 0.0f, kFramePondLo[1] - 8.0f}, side, false);
  // The sun behind the eye and to the right; a clear day's sky around it, without clouds.
  const float l = std::hypot(0.5f, 0.6f, 0.62f);
  input.light.sun_dir = {0.5f / l, 0.6f / l, 0.62f / l};
  const Vec3 sun = input.light.sun_dir;
  const auto row = [&input](std::size_t offset, const Vec4& v) {
    input.atmosphere[(offset - offsetof(View, sky_horizon)) / sizeof(Vec4)] = v;
  };
  row(offsetof(View, sky_horizon), {0.56f, 0.66f, 0.8f, 1.0f});
  row(offsetof(View, sky_zenith), {0.16f, 0.3f, 0.62f, 0.0f});
  row(offsetof(View, sky_shape), {sun[0], sun[2], 0.15f, 0.45f});
  row(offsetof(View, sky_sun), {sun[0], sun[1], sun[2], 0.8f});
  row(offsetof(View, sunward), {1.0f, 0.9f, 0.8f, 6.0f});
  row(offsetof(View, haze), {0.3f, 0.00002f, 800.0f, 0.0f});
  row(offsetof(View, haze_lie), {1.0f, 0.0f, 0.0f, 0.4f});
  row(offsetof(View, valley_look), {0.0f, 1.0f, 0.0f, 0.0f});
  row(offsetof(View, sky_disc), {std::cos(0.006f), std::cos(0.012f), 12.0f, 0.4f});
  input.post.look.bloom_share = 0.04f;
  // Crates and stone blocks on the valley floor in front of the eye, one by the house.
  const auto on_ground = [](ShotModel model, float x, float z, float yaw) {
    return ShotPlacement{model, {x, frame_ground_height(x, z), z}, yaw};
  };
  place_shot_models(renderer, {on_ground(ShotModel::Crate, -1.5f, 46.0f, 0.3f), on_ground(ShotModel::Crate, 0.4f, 47.5f, -0.2f),
                               on_ground(ShotModel::Stone, 3.5f, 44.0f, 0.6f), on_ground(ShotModel::Crate, 8.0f, 29.0f, 0.0f)});
  frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace ov_render::shots
