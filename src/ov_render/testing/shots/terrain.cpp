/*
 * Turns a height and weight function into packed ground chunks on the CPU and draws them through
 * the renderer's world passes. Chunks go into the terrain pass that the renderer holds, and
 * drawing culls and records whatever is there, so they have to be added before the draw. Adding
 * and drawing both make sure of the world passes first, since both reach into them. The hill scene
 * at the end runs the whole path: field, chunks, frame input, draw.
 */
#include "ov_render/testing/shots/terrain.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/world.hpp"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ov_render::shots {

namespace {

// The signed byte is carried as its two's complement bit pattern: -1 becomes -127, stored as 129.
// Clamping first keeps the rounded value within the signed byte's range.
std::uint8_t snorm8(float v) {
  const float c = std::fmax(-1.0f, std::fmin(1.0f, v));
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(c * 127.0f)));
}
std::uint8_t unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::fmax(0.0f, std::fmin(1.0f, v)) * 255.0f)); }

// The atmosphere rows mirror the part of View that starts at sky_horizon, so a field's byte offset
// from there, divided by the size of a Vec4, is its row. The field must not lie before
// sky_horizon: the unsigned subtraction would wrap to a huge index.
void set_ground_row(FrameInput& input, std::size_t view_offset, Vec4 value) {
  input.atmosphere[(view_offset - offsetof(View, sky_horizon)) / sizeof(Vec4)] = value;
}

}  // namespace

GroundSample plain_grass() {
  GroundSample s;
  s.attributes[14] = s.attributes[15] = s.attributes[16] = 1.0f;
  return s;
}

// Only the first call has an effect: once the world is ready, a later call with other parts
// changes nothing. The kit comes before the passes because they are built against its layout.
void ensure_world(Renderer& renderer, const world::WorldParts& parts) {
  if (renderer.world.ready()) return;
  // The shots' world is drawn at the full detail whatever the adapter, its building kit's paints filtered so too.
  if (renderer.kit.layers.empty()) {
    renderer.kit = building_kit(renderer.device, renderer.queue, terrain::GroundDetail::Full);
  }
  renderer.world_ready(std::make_unique<world::WorldPasses>(world::build_world_passes(
      renderer.device, renderer.queue,
      {renderer.frame_view_layout, renderer.shadow_caster_view_layout, renderer.sky.layout, renderer.kit.layout},
      terrain::GroundDetail::Full, parts)));
}

void add_ground(Renderer& renderer, float x0, float z0, int chunks_x, int chunks_z, const GroundField& field) {
  ensure_world(renderer);
  terrain::TerrainPass& pass = renderer.world.passes().terrain;
  std::vector<std::uint8_t> bytes(terrain::kChunkVertexBytes);
  for (int cz = 0; cz < chunks_z; ++cz) {
    for (int cx = 0; cx < chunks_x; ++cx) {
      // Chunks are 64 m apart while the vertices inside are 1 m apart, x running fastest.
      const float ox = x0 + 64.0f * static_cast<float>(cx), oz = z0 + 64.0f * static_cast<float>(cz);
      terrain::ChunkMesh mesh;
      mesh.offset = {ox, 0.0f, oz};
      mesh.height_min = 1e30f;
      mesh.height_max = -1e30f;
      mesh.block_heights.fill(0.0f);
      for (std::uint32_t i = 0; i < terrain::kGrid * terrain::kGrid; ++i) {
        const float x = ox + static_cast<float>(i % terrain::kGrid), z = oz + static_cast<float>(i / terrain::kGrid);
        const GroundSample s = field(x, z);
        // Central differences over 2 m, hence the halving below. The field is asked up to a metre
        // outside the chunk, so normals do not change at chunk borders. For a slope of height = x,
        // hx is 2, nx is -1 and the unit normal (-0.707, 0.707, 0), packed as 166, 90, 0.
        const float hx = field(x + 1.0f, z).height - field(x - 1.0f, z).height;
        const float hz = field(x, z + 1.0f).height - field(x, z - 1.0f).height;
        const float nx = -hx / 2.0f, nz = -hz / 2.0f, len = std::sqrt(nx * nx + 1.0f + nz * nz);
        terrain::PackedVertex v{};
        std::memcpy(v.data(), &s.height, 4);
        v[4] = snorm8(nx / len);
        v[5] = snorm8(1.0f / len);
        v[6] = snorm8(nz / len);
        v[11] = unorm8(s.rock_face);
        v[36] = unorm8(s.rock_relief);
        v[37] = unorm8(s.stream_bed);
        terrain::pack_vertex(s.attributes, v);
        std::memcpy(bytes.data() + std::size_t{i} * terrain::kVertexBytes, v.data(), terrain::kVertexBytes);
        mesh.height_min = std::fmin(mesh.height_min, s.height);
        mesh.height_max = std::fmax(mesh.height_max, s.height);
      }
      mesh.vertices = bytes;
      // The column fills the high 32 bits and the row the low ones. Both count from this call's
      // corner, so a second call hands out the same keys again whatever its corner.
      const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
                                static_cast<std::uint32_t>(cz);
      terrain::upload_chunk(pass, renderer.device, renderer.queue, key, mesh);
    }
  }
}

FrameInput ground_input(std::uint32_t width, std::uint32_t height, Vec3 eye, Vec3 target, Vec3 sun_dir) {
  FrameInput in;
  in.camera.width = width;
  in.camera.height = height;
  in.camera.eye = eye;
  in.camera.view_proj = look_at_perspective(eye, target, 1.0f, static_cast<float>(width) / static_cast<float>(height));
  in.camera.projection = in.camera.view_proj;
  in.camera.clock = 1.0f;
  // The direction may have any length except zero, which would divide by zero. The unit vector is
  // used twice, in the light and in the sky_sun row, and the two should stay equal.
  const float l = std::sqrt(sun_dir[0] * sun_dir[0] + sun_dir[1] * sun_dir[1] + sun_dir[2] * sun_dir[2]);
  in.light.sun_dir = {sun_dir[0] / l, sun_dir[1] / l, sun_dir[2] / l};
  const float pi = std::numbers::pi_v<float>;
  in.light.sun_color = {pi, pi, pi};
  in.light.sun_shadow_strength = 0.0f;
  in.light.foliage = {1.0f, 1.0f, 1.0f, 1.0f};
  in.light.floor_green = {1.0f, 1.0f, 1.0f, 0.0f};
  set_ground_row(in, offsetof(View, sky_sun), {in.light.sun_dir[0], in.light.sun_dir[1], in.light.sun_dir[2], 0.6f});
  set_ground_row(in, offsetof(View, cloud_form), {2.0f, 0.0f, 0.0f, 0.0f});  // no clouds
  set_ground_row(in, offsetof(View, mood_turf), {0.09f, 0.2f, 0.05f, 0.0f});
  set_ground_row(in, offsetof(View, mood_earth), {1.0f, 1.0f, 1.0f, 0.0f});
  return in;
}

// The returned view is the one the chunks were culled with. A given pipeline counts only with
// single_pass; the two-step path ignores it.
View draw_ground(Renderer& renderer, const FrameInput& input, bool single_pass, const ov_gpu::RenderPipeline* pipeline) {
  ensure_world(renderer);
  const View main = write_frame_views(renderer, input, nullptr);
  world::WorldPasses& w = renderer.world.passes();
  terrain::visible_chunks(w.terrain.chunks, main.view_proj, w.terrain.main_visible);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("ground shot");
  if (single_pass) {
    ov_gpu::RenderPass pass = begin_scene_pass(renderer, "mirror ground", encoder, renderer.hdr_scene_view,
                                               {.clear = true, .clear_color = {0, 0, 0, 0}});
    terrain::draw_chunks(pass, w.terrain, pipeline != nullptr ? *pipeline : w.terrain.colour_with_depth,
                         w.terrain.main_visible, w.cliffs.group);
    pass.end();
  } else {
    // Depth has to be recorded first, as the colour step draws on equal depth.
    record_depth_ground(renderer, encoder);
    record_ground(renderer, encoder);
  }
  renderer.queue.submit({encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
  return main;
}

void draw_terrain_scene(Renderer& renderer) {
  // A hill around the middle chunk; each band holds a sector of it, snow the top.
  const GroundField field = [](float x, float z) {
    GroundSample s = plain_grass();
    const float r2 = x * x + z * z;
    s.height = 38.0f * std::exp(-r2 / (2.0f * 28.0f * 28.0f));
    // The +x side gives 0.5, so 4.5 and sector 4, the trail; the +z side, toward the eye, gives
    // 0.75 and sector 6, the sown field. Straight along -x the turn can reach 1.0, and the modulo
    // brings 9 back to 0.
    const float turn = std::atan2(z, x) / (2.0f * std::numbers::pi_v<float>) + 0.5f;  // 0 .. 1 around
    const int sector = static_cast<int>(turn * 9.0f) % 9;
    const float r = std::sqrt(r2);
    if (r > 12.0f && r < 90.0f) {
      auto& a = s.attributes;
      switch (sector) {
        case 0: a[18] = 1.0f; break;                              // bare earth
        case 1: a[12] = 0.6f; a[13] = 0.4f; a[20] = 0.7f; break;  // leaf and needle litter under canopy
        case 2: a[0] = 0.9f; a[1] = 0.5f; break;                  // open moss with mounds
        case 3: a[8] = a[9] = a[10] = a[11] = 0.7f; break;        // the four low mats
        case 4: a[19] = 0.95f; break;                             // trail
        case 5: a[4] = 1.0f; a[6] = 0.2f; break;                  // paving
        case 6: a[17] = 1.0f; break;                              // sown field
        case 7: s.rock_relief = 1.0f; s.rock_face = 1.0f; break;  // rock
        case 8: a[14] = 1.0f; a[15] = 3.6f; a[16] = 1.0f; a[18] = 1.0f; break;  // snow by tint
      }
    }
    // The height passes 30 within about 19 m of the centre, while the sectors start at 12 m, so
    // between the two the snow is laid over the sector's own weights.
    if (s.height > 30.0f) {  // the snowy top, a glacier on its slopes
      s.attributes[15] = 3.6f;
      s.attributes[18] = 1.0f;
      s.attributes[7] = 3.6f;  // mark 3.6: glacier
    }
    return s;
  };
  add_ground(renderer, -96.0f, -96.0f, 3, 3, field);
  const auto [w, h] = renderer.display_size();
  draw_ground(renderer, ground_input(w, h, {0.0f, 95.0f, 150.0f}, {0.0f, 5.0f, 0.0f}, {0.5f, 0.8f, 0.3f}));
}

}  // namespace ov_render::shots
