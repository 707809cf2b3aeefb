/*
 * Turns chunk content into a flat byte stream and back. The stream carries no field names, so each
 * reader must take the fields in exactly the order its writer put them out, and a change to one
 * side needs the same change on the other. Readers share one `FieldReader` and chain their steps
 * with `&&`: the first failure ends the chain, and the public function that began it returns the
 * error text. Kit draws and solids go through their own modules' formats on the same stream.
 */
#include "ov_world/chunk_wire.hpp"

#include "ov_buildings/draws_wire.hpp"
#include "ov_world/internal/wire_fields.hpp"
#include "ov_world/solids_wire.hpp"

#include <memory>
#include <span>
#include <utility>

namespace ov_world::chunk_wire {
namespace {

using namespace ov_world::chunk_data;
using internal::FieldReader;
using ov_platform::wire::Writer;

// No count is written: the length is part of the array's type, so the reader knows it as well.
template <std::size_t N>
void write_f32s(Writer& out, const std::array<float, N>& values) {
  for (float v : values) out.write_f32(v);
}

// Mesh positions and colours leave through here as whole arrays but come back one float at a time
// in `read_triples`, so both routes must agree on the bytes.
template <class T>
void write_list(Writer& out, const std::vector<T>& values) {
  out.write_counted_records(std::span(values));
}

// Entries go through `write_placement`, so a placement in a list has the same layout as a lone
// one.
void write_placements(Writer& out, const std::vector<Placement>& list) {
  out.write_len(list.size());
  for (const Placement& p : list) write_placement(p, out);
}

// A null handle becomes the single byte 0, which `read_draws` accepts as a valid absence.
void write_draws(Writer& out, const KitDrawsHandle& draws) {
  out.write_u8(draws ? 1 : 0);
  if (draws) ov_buildings::draws::write_kit_draws(*draws, out);
}

// The presence byte is written here, but `read_mesh` does not read it: `f.optional` in
// `read_chunk_data` takes it before calling `read_mesh`.
void write_mesh(Writer& out, const std::optional<ChunkMesh>& mesh) {
  out.write_u8(mesh ? 1 : 0);
  if (!mesh) return;
  write_list(out, mesh->positions);
  write_list(out, mesh->triangle_bytes);
  write_list(out, mesh->vertex_values);
  write_list(out, mesh->vertex_colours);
}

// The group and mark counts stand directly before their entries, where `f.records` in
// `read_inside` expects them.
void write_inside(Writer& out, const Inside& inside) {
  out.write_u32(inside.key);
  write_draws(out, inside.kit_draws);
  write_placements(out, inside.placements);
  out.write_len(inside.groups.size());
  for (const InsideGroup& g : inside.groups) {
    out.write_u32(g.key);
    write_f32s(out, g.point);
    out.write_f32(g.value);
    write_placements(out, g.placements);
  }
  out.write_len(inside.marks.size());
  for (const InsideMark& m : inside.marks) {
    write_f32s(out, m.point);
    write_f32s(out, m.values);
  }
  out.write_u8(inside.extra ? 1 : 0);
  if (inside.extra) write_f32s(out, *inside.extra);
}

// The one field order for reading a placement, used for lone and listed ones alike. `&&` runs
// strictly left to right, so the order of the terms is the order on the wire.
bool read_placement_fields(FieldReader& f, Placement& p) {
  return f.u16(p.model) && f.f32s(p.position) && f.f32s(p.rotation) && f.f32s(p.scale) && f.u32(p.variation) &&
         f.f32s(p.tint) && f.u8(p.flags);
}

bool read_placements(FieldReader& f, std::vector<Placement>& list) {
  return f.records(list, [&f](Placement& p) { return read_placement_fields(f, p); });
}

// False means a failed read, never an absent value: when the flag is 0 this returns true and
// leaves `out` as it was.
bool read_draws(FieldReader& f, KitDrawsHandle& out) {
  bool present = false;
  if (!f.flag(present)) return false;
  if (!present) return true;
  auto draws = ov_buildings::draws::read_kit_draws(f.reader());
  // The nested reader reports its own error, which is handed to `f` so that the caller finds it
  // through `take_error` like any other.
  if (!draws) return f.fail(std::move(draws.error()));
  out = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(*draws));
  return true;
}

// A list of three-f32 groups, read group by group and value by value.
bool read_triples(FieldReader& f, std::vector<std::array<float, 3>>& list) {
  return f.records(list, [&f](std::array<float, 3>& v) { return f.f32s(v); });
}

bool read_mesh(FieldReader& f, ChunkMesh& mesh) {
  return read_triples(f, mesh.positions) && f.list(mesh.triangle_bytes) && f.list(mesh.vertex_values) &&
         read_triples(f, mesh.vertex_colours);
}

bool read_inside(FieldReader& f, Inside& inside) {
  return f.u32(inside.key) && read_draws(f, inside.kit_draws) && read_placements(f, inside.placements) &&
         f.records(inside.groups,
                   [&f](InsideGroup& g) {
                     // Same order as the group loop in `write_inside`: key, point, value, then the
                     // placements.
                     return f.u32(g.key) && f.f32s(g.point) && f.f32(g.value) && read_placements(f, g.placements);
                   }) &&
         f.records(inside.marks, [&f](InsideMark& m) { return f.f32s(m.point) && f.f32s(m.values); }) &&
         f.optional(inside.extra, [&f](std::array<float, 6>& extra) { return f.f32s(extra); });
}

// Follows `read_draws` step by step, except that the solids reader already yields a pointer `out`
// can take over, so nothing is wrapped here.
bool read_solids(FieldReader& f, std::shared_ptr<const ChunkSolids>& out) {
  bool present = false;
  if (!f.flag(present)) return false;
  if (!present) return true;
  auto solids = solids_wire::read_chunk_solids(f.reader());
  if (!solids) return f.fail(std::move(solids.error()));
  out = std::move(*solids);
  return true;
}

}  // namespace

void write_placement(const Placement& p, Writer& out) {
  out.write_u16(p.model);
  write_f32s(out, p.position);
  write_f32s(out, p.rotation);
  write_f32s(out, p.scale);
  out.write_u32(p.variation);
  write_f32s(out, p.tint);
  out.write_u8(p.flags);
}

// Reads one placement and does not check that the input ends after it, so a caller can go on
// reading from `in`.
std::expected<Placement, std::string> read_placement(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  Placement p;
  if (!read_placement_fields(f, p)) return std::unexpected(f.take_error());
  return p;
}

// Grids go out at whatever length they have, and `read_chunk_data` does not compare that length
// with 65 × 65; queries such as `sample_grid` make that test themselves.
void write_chunk_data(const ChunkData& data, Writer& out) {
  out.write_i32(data.coord.i);
  out.write_i32(data.coord.j);
  write_list(out, data.heights);
  write_list(out, data.water);
  write_list(out, data.ground_a);
  write_list(out, data.ground_b);
  out.write_f32(data.base_height);
  out.write_f32(data.second_level);
  // Names differ in length, so they are written one by one after their count instead of through
  // `write_list`.
  out.write_len(data.model_names.size());
  for (const std::string& name : data.model_names) out.write_string(name);
  write_placements(out, data.placements);
  out.write_u8(data.cave ? 1 : 0);
  if (data.cave) {
    write_list(out, data.cave->floor);
    write_list(out, data.cave->roof);
  }
  write_mesh(out, data.mesh_a);
  write_mesh(out, data.mesh_b);
  write_mesh(out, data.mesh_c);
  write_draws(out, data.kit_draws);
  // The solids are shared by pointer in memory, but their content is written out in full, so the
  // reading side gets a record of its own.
  out.write_u8(data.solids ? 1 : 0);
  if (data.solids) solids_wire::write_chunk_solids(*data.solids, out);
  out.write_len(data.insides.size());
  for (const Inside& inside : data.insides) write_inside(out, inside);
}

std::expected<ChunkData, std::string> read_chunk_data(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  ChunkData d;
  // One expression in the order of `write_chunk_data`. Each `f.optional` takes the presence byte
  // its writer put before the cave layer or mesh.
  const bool ok =
      f.i32(d.coord.i) && f.i32(d.coord.j) && f.list(d.heights) && f.list(d.water) && f.list(d.ground_a) &&
      f.list(d.ground_b) && f.f32(d.base_height) && f.f32(d.second_level) &&
      f.records(d.model_names, [&f](std::string& name) { return f.text(name); }) && read_placements(f, d.placements) &&
      f.optional(d.cave, [&f](CaveLayer& cave) { return f.list(cave.floor) && f.list(cave.roof); }) &&
      f.optional(d.mesh_a, [&f](ChunkMesh& m) { return read_mesh(f, m); }) &&
      f.optional(d.mesh_b, [&f](ChunkMesh& m) { return read_mesh(f, m); }) &&
      f.optional(d.mesh_c, [&f](ChunkMesh& m) { return read_mesh(f, m); }) && read_draws(f, d.kit_draws) &&
      read_solids(f, d.solids) && f.records(d.insides, [&f](Inside& inside) { return read_inside(f, inside); });
  // A failure part way leaves `d` half filled; it is dropped here, so a caller gets a whole chunk
  // or only the error.
  if (!ok) return std::unexpected(f.take_error());
  return d;
}

}  // namespace ov_world::chunk_wire
