/*
 * Turns a chunk's laid-out buildings into the renderer's packed wall vertices. The settlement goes
 * through a two-pass packer that counts, grows its two lists once and writes raw vertices.
 * Building pieces of insides take the slower path through source vertices and the renderer's own
 * packer, and the chunk's wall mesh gets its normals from the renderer. Light bytes tie the halves
 * together: one entry is made per settlement frame, in frame order, and each built vertex finds
 * its entry through its frame index, so neither order may change alone.
 */
#include "ov_app/present/walls/meshes.hpp"

#include "ov_app/present/interiors/spots.hpp"
#include "ov_base/numeric.hpp"
#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_render/face/ground.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace ov_app::walls {
namespace {

using ov_buildings::build::BuildingVertex;
using ov_render::walls::SourceVertex;

constexpr std::uint8_t kOwnListSurface = 21;  // kept in `surface21_walls`, without inner faces
constexpr float kInnerShift = 0.05f;          // metres an inner face lies behind its outer one
constexpr std::array<float, 3> kInnerColour{0.62f, 0.5f, 0.4f};

// Tenths of an hour after 04:00, clamped to 0..240 so that 255 stays free for a building without
// hours. 22.5 gives 10 × 18.5 = 185, and 3.5 gives -5, which is clamped to 0.
std::uint8_t hour_byte(float hour) {
  const double tenths = ov_base::round_half_away(10.0 * (static_cast<double>(hour) - 4.0));
  return static_cast<std::uint8_t>(ov_base::saturating_cast<std::int32_t>(ov_base::clamp(tenths, 0.0, 240.0)));
}

// The hours hold three bytes a building, so their length over three is the number of buildings; an
// empty span means no building has an entry.
void pack(std::span<const SourceVertex> source, std::span<const std::uint8_t> hours, std::vector<WallVertex>& out) {
  ov_render::walls::vertices_from(source, source.size(), hours, hours.size() / 3, out);
}

// The packer reads a built vertex's position and normal with the next field's first float after each, and
// its colour with the level as the fourth float, as it reads a `SourceVertex`.
static_assert(offsetof(BuildingVertex, position) + 16 <= sizeof(BuildingVertex) &&
              offsetof(BuildingVertex, normal) + 16 <= sizeof(BuildingVertex) &&
              offsetof(BuildingVertex, level) == offsetof(BuildingVertex, colour) + 12);

}  // namespace

// Used for the pieces of insides; the settlement's packer reads the built vertex directly and must
// give the same bytes as this route.
SourceVertex source_of(const BuildingVertex& v) {
  SourceVertex s;
  s.uv = v.uv;
  s.position = v.position;
  s.normal = v.normal;
  s.color = {v.colour[0], v.colour[1], v.colour[2], v.level};
  s.building = v.frame;
  s.layer = v.surface;
  return s;
}

void pack_settlement(std::span<const BuildingVertex> built, std::span<const std::uint8_t> hours, WallMeshes& out) {
  namespace packing = ov_render::walls_packing;
  // Rounds down to complete triangles: 7 vertices give 6.
  const std::size_t whole = built.size() / 3 * 3;
  // Each list grows once by all its triangles and is written through a plain pointer, each vertex packed
  // straight from the built one (one call a triangle, each growing its list, cost more than the packing).
  std::size_t own = 0, walls = 0;
  // Counts what the writing loop below will store. Both loops must pick the list by the first
  // vertex's surface and ask the same question about inner faces, since the writes have no bounds
  // check: a triangle of surface 4 counts 6 in the walls, one of surface 21 counts 3 in its own
  // list.
  for (std::size_t t = 0; t < whole; t += 3) {
    const std::uint8_t surface = built[t].surface;
    (surface == kOwnListSurface ? own : walls) += 3;
    if (inner_surface(surface)) walls += 3;
  }
  // The old sizes are kept so that the new vertices land after whatever the lists already hold.
  // The pointers below are taken after both resizes, as growing a vector can move its storage.
  const std::size_t own_first = out.surface21_walls.size(), walls_first = out.walls.size();
  out.surface21_walls.resize(own_first + own);
  out.walls.resize(walls_first + walls);
  auto* own_at = reinterpret_cast<unsigned char*>(out.surface21_walls.data() + own_first);
  auto* walls_at = reinterpret_cast<unsigned char*>(out.walls.data() + walls_first);
  const std::uint8_t* const hour_codes = hours.data();
  const std::size_t buildings = hours.size() / 3;
  constexpr float kNoNormal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  constexpr float kInnerNoGlow[4] = {kInnerColour[0], kInnerColour[1], kInnerColour[2], 0.0f};
  // Packed once for all inner faces. Only the colour word is used, so the zero normal passed with
  // it has no effect.
  const std::uint64_t inner_colour = packing::packed_words(kNoNormal, kInnerNoGlow).color;
  for (std::size_t t = 0; t < whole; t += 3) {
    const BuildingVertex* const triangle = built.data() + t;
    const std::uint8_t surface = triangle[0].surface;
    // A reference to the chosen cursor, so that the increment in the loop moves that list's own
    // write position on to the next triangle.
    unsigned char*& at = surface == kOwnListSurface ? own_at : walls_at;
    for (int k = 0; k < 3; ++k, at += sizeof(WallVertex)) {
      const BuildingVertex& v = triangle[k];
      // The pointers are read as four floats each, which the assertion on the field offsets
      // allows: the colour's fourth float is the level. A frame at or past the building count gets
      // 255 for all three light bytes.
      packing::store_vertex(at, v.position.data(), v.uv.data(), packing::packed_words(v.normal.data(), v.colour.data()),
                            packing::layer_word(v.surface, v.frame, hour_codes, buildings));
    }
    const std::optional<std::uint8_t> inner = inner_surface(surface);
    if (!inner) continue;
      // The inner face: first, third, second corner, 0.05 m behind along the first corner's normal, each
      // corner's normal turned round, the inner surface's colour (or its own for a surface that is its own
      // inner one) and no glow.
#if defined(__SSE2__)
    // In registers: arrays made on the stack and read back whole would stall on every vertex. The fourth
    // lanes (the normal's after the position, the colour's after the normal) are not stored.
    const __m128 shift = _mm_mul_ps(_mm_set1_ps(kInnerShift), _mm_loadu_ps(triangle[0].normal.data()));
    // Swapping the last two corners reverses the winding, so the face looks the other way. All
    // three corners move by the same shift, which keeps the inner face parallel to the outer one
    // even where the corner normals differ.
    for (const int k : {0, 2, 1}) {
      const BuildingVertex& v = triangle[k];
      const __m128 position = _mm_sub_ps(_mm_loadu_ps(v.position.data()), shift);
      // Flipping the sign bit negates every value, zeros and infinities included, as the unary
      // minus of the plain branch does.
      const __m128 normal = _mm_xor_ps(_mm_loadu_ps(v.normal.data()), _mm_set1_ps(-0.0f));
      // The mask clears the fourth lane, which holds the level, so the face has no glow.
      const __m128 colour = _mm_and_ps(_mm_loadu_ps(v.colour.data()), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
      packing::PackedWords words = packing::packed_words(normal, colour);
      // Only a surface that is its own inner one (5) keeps the vertex colour packed above; the
      // others take the fixed colour.
      if (*inner != surface) words.color = inner_colour;
      packing::store_vertex(walls_at, position, v.uv.data(), words,
                            packing::layer_word(*inner, v.frame, hour_codes, buildings));
      walls_at += sizeof(WallVertex);
    }
#else
    const std::array<float, 3>& n = triangle[0].normal;
    // The same steps as the register branch, in the same corner order; a change to one branch has
    // to be made in the other.
    for (const int k : {0, 2, 1}) {
      const BuildingVertex& v = triangle[k];
      const float position[4] = {v.position[0] - kInnerShift * n[0], v.position[1] - kInnerShift * n[1],
                                 v.position[2] - kInnerShift * n[2], 0.0f};
      const float normal[4] = {-v.normal[0], -v.normal[1], -v.normal[2], 0.0f};
      const float colour[4] = {v.colour[0], v.colour[1], v.colour[2], 0.0f};
      packing::PackedWords words = packing::packed_words(normal, colour);
      if (*inner != surface) words.color = inner_colour;
      packing::store_vertex(walls_at, position, v.uv.data(), words,
                            packing::layer_word(*inner, v.frame, hour_codes, buildings));
      walls_at += sizeof(WallVertex);
    }
#endif
  }
}

// Three bytes a building, so building b starts at 3 × b.
std::vector<std::uint8_t> light_byte_list(std::span<const WallLightBytes> lights) {
  std::vector<std::uint8_t> hours;
  hours.reserve(3 * lights.size());
  for (const WallLightBytes& light : lights) hours.insert(hours.end(), {light.wake, light.bed, light.gloom});
  return hours;
}

// The gloom byte starts at 255 and stays there without a threshold. With one it is clamped to 250
// at most, so a real level can't be taken for "no lamps": 0.5 gives 125, 1.2 gives 300 and then
// 250.
WallLightBytes light_bytes(const lights::BuildingLight& schedule) {
  WallLightBytes bytes{hour_byte(schedule.wake), hour_byte(schedule.bed), 255};
  if (schedule.gloom_threshold) {
    const double level = ov_base::round_half_away(250.0 * static_cast<double>(*schedule.gloom_threshold));
    bytes.gloom = static_cast<std::uint8_t>(ov_base::saturating_cast<std::int32_t>(ov_base::clamp(level, 0.0, 250.0)));
  }
  return bytes;
}

// An inner face is written to the walls list whatever its surface, and the counting and writing
// passes both rely on this answer.
std::optional<std::uint8_t> inner_surface(std::uint8_t surface) {
  switch (surface) {
    case 4:
    case 16:
    case 17:
    case 18:
      return 13;
    case 5:
      return 5;
    default:
      return std::nullopt;
  }
}

// The settling planned for the settlement is kept for the insides too, whose pieces are built with
// the same records; without a settlement those records are empty.
WallMeshes build_chunk_walls(const WallsJob& job) {
  WallMeshes out;
  const auto data = job.content->data<ov_world::chunk_data::ChunkData>();
  const std::vector<std::uint8_t> hours = light_byte_list(job.lights);
  ov_buildings::settle::SettleSet settles;
  if (data->kit_draws) {
    settles = ov_buildings::settle::plan_settling(*data->kit_draws);
    pack_settlement(ov_buildings::build::build_meshes(*data->kit_draws, settles.records), hours, out);
  }
  // One buffer reused for every inside, cleared before each.
  std::vector<SourceVertex> sources;
  for (const auto& inside : data->insides) {
    if (!inside.kit_draws) continue;
    const std::vector<BuildingVertex> built = ov_buildings::build::build_meshes(*inside.kit_draws, settles.records);
    sources.clear();
    for (const BuildingVertex& v : built) sources.push_back(source_of(v));
    const auto first = static_cast<std::uint32_t>(out.parts.size());
    // No light bytes are passed, so the vertices of these pieces carry 255 for wake, bed and
    // gloom. The packer appends, which is why the range runs from the size before to the size
    // after.
    pack(sources, {}, out.parts);
    out.part_ranges.push_back({inside.key, first, static_cast<std::uint32_t>(out.parts.size())});
  }
  if (data->mesh_c) {
    const auto& mesh = *data->mesh_c;
    std::vector<float> colours;
    colours.reserve(3 * mesh.vertex_colours.size());
    for (const auto& c : mesh.vertex_colours) colours.insert(colours.end(), c.begin(), c.end());
    // Colours are handed over as one flat run of floats, three a vertex.
    ov_render::walls::face_normals(mesh.positions, mesh.positions.size(), colours, colours.size(), out.chunk_walls);
  }
  return out;
}

// Both integers are written low byte first, whatever the machine's own byte order.
ov_platform::LaneMessage encode_walls_job(const WallsJob& job) {
  ov_platform::LaneMessage message;
  const std::uint32_t id = message.attach(job.content);
  const std::uint64_t count = job.lights.size();
  for (int k = 0; k < 4; ++k) message.bytes.push_back(static_cast<std::uint8_t>(id >> (8 * k)));
  for (int k = 0; k < 8; ++k) message.bytes.push_back(static_cast<std::uint8_t>(count >> (8 * k)));
  for (const WallLightBytes& light : job.lights) message.bytes.insert(message.bytes.end(), {light.wake, light.bed, light.gloom});
  return message;
}

// An inside counts even without a draw list, so a true answer can still lead to empty wall lists.
bool has_buildings(const ov_world::chunk_data::ChunkData& data) {
  return data.kit_draws != nullptr || !data.insides.empty() || (data.mesh_c && !data.mesh_c->positions.empty());
}

// Gives one entry per frame in frame order, the index by which a vertex's frame later finds its
// bytes; a skipped frame would shift the lights of all buildings after it.
std::vector<WallLightBytes> building_lights(const ov_world::chunk_data::ChunkData& data, ov_world::ChunkCoord coord,
                                            const lights::LightSet& set) {
  std::vector<WallLightBytes> out;
  if (!data.kit_draws) return out;
  const auto& frames = data.kit_draws->frames;
  out.reserve(frames.size());
  for (const auto& frame : frames) {
    if (set.buildings.empty()) {
      out.push_back(kDefaultLight);
      continue;
    }
    // Elements 3 and 11 of the frame are its x and z translation within the chunk; adding the
    // chunk's origin gives the world position.
    const double x = coord.origin_x() + static_cast<double>(frame[3]);
    const double z = coord.origin_z() + static_cast<double>(frame[11]);
    const lights::BuildingLight* schedule = interiors::spots_along(set, x, z);
    out.push_back(schedule != nullptr ? light_bytes(*schedule) : WallLightBytes{});
  }
  return out;
}

}  // namespace ov_app::walls
