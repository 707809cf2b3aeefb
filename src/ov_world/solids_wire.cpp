/*
 * Turns a chunk's colliders, collider grid and prop lists into bytes and back, field by field,
 * with no names or tags between them. Writer and reader are two hand-kept mirrors: the order of
 * calls in a `write_` function is the format, and its `read_` twin must name the same fields in
 * the same order and widths. Overloads of `write_prop` and `read_prop` pick the layout by prop
 * type, and `for_each_prop_list` gives both directions one list order. On reading, the first field
 * that fails stops the `&&` chains, and its text becomes the result of `read_chunk_solids`.
 */
#include "ov_world/solids_wire.hpp"

#include "ov_world/internal/wire_fields.hpp"

#include <span>
#include <utility>

namespace ov_world::solids_wire {
namespace {

using namespace ov_world::chunk_data;
using internal::FieldReader;
using ov_platform::wire::Writer;

template <class E>
void write_value(Writer& out, E value) {
  out.write_u8(value_byte(value));
}

void write_flag(Writer& out, bool value) { out.write_u8(value ? 1 : 0); }

// No count goes out, so this suits only arrays whose length the reader knows from the field's
// type, such as `facing`; a list of variable length needs its count first, as `treads` has.
void write_f64s(Writer& out, std::span<const double> values) {
  for (double v : values) out.write_f64(v);
}

// --- writing -----------------------------------------------------------------------------------------------

void write_collider(const Collider& c, Writer& out) {
  // The fixed part is 48 bytes: 4 for the id, 40 for five doubles, 3 for value types and 1 for
  // `bit4`. With the two presence flags, a collider without link or edge takes 50.
  out.write_u32(c.id);
  write_f64s(out, std::array{c.x, c.z, c.radius, c.base, c.top});
  write_value(out, c.material);
  write_value(out, c.climb);
  write_value(out, c.base_kind);
  write_flag(out, c.bit4);
  write_flag(out, c.link.has_value());
  // The flag before it tells the reader whether these 4 bytes follow; without a matching flag the
  // fields after it would be read from the wrong place.
  if (c.link) out.write_u32(*c.link);
  write_flag(out, c.edge.has_value());
  if (c.edge) {
    write_f64s(out, std::array{c.edge->direction[0], c.edge->direction[1], c.edge->length});
    write_flag(out, c.edge->flag);
  }
}

void write_base(const PropBase& p, Writer& out) {
  out.write_u32(p.id);
  write_f64s(out, std::array{p.x, p.y, p.z, p.facing[0], p.facing[1]});
}

void write_prop(const LadderProp& p, Writer& out) { write_f64s(out, std::array{p.top[0], p.top[1], p.top[2], p.w}); }
void write_prop(const DoorProp& p, Writer& out) {
  // These fields come to 64 bytes, so a door takes 108 with its common part. `lock` sits at offset
  // 49 and `key_kind` at 58 from the first of them, which the tests rely on.
  out.write_u32(p.a);
  out.write_u8(p.b);
  write_f64s(out, p.second);
  out.write_u8(p.c);
  write_f64s(out, std::array{p.l1, p.l2, p.l3});
  write_flag(out, p.bit0);
  write_flag(out, p.bit1);
  write_flag(out, p.not_bit2);
  write_value(out, p.lock);
  out.write_i32(p.p);
  out.write_i32(p.q);
  write_value(out, p.key_kind);
  out.write_u32(p.r);
  out.write_u8(p.d);
}
void write_prop(const DeckProp& p, Writer& out) {
  write_value(out, p.form);
  write_f64s(out, std::array{p.a, p.b, p.c, p.e, p.f});
  // The count goes before the treads, 8 bytes, then 8 per tread, so a deck with five treads takes
  // 149 bytes rather than 109.
  out.write_counted_records(std::span(p.treads));
  write_f64s(out, std::array{p.g, p.h});
}
void write_prop(const BedProp& p, Writer& out) {
  out.write_u32(p.a);
  out.write_i32(p.b);
  out.write_i32(p.c);
  out.write_u32(p.d);
}
void write_prop(const ChestProp& p, Writer& out) {
  write_value(out, p.source);
  write_value(out, p.container);
  // The order here is c, e, g, b, a. Since c, g, b and a have the same width, swapping two of them
  // on one side would still read without an error and give wrong values.
  out.write_u32(p.c);
  out.write_i32(p.e);
  out.write_u32(p.g);
  out.write_u32(p.b);
  out.write_u32(p.a);
  write_value(out, p.size);
  write_flag(out, p.flag);
}
void write_prop(const BoardProp& p, Writer& out) { out.write_u32(p.a); }
void write_prop(const WaystoneProp& p, Writer& out) { out.write_u32(p.a); }
void write_prop(const DenProp& p, Writer& out) {
  out.write_u32(p.a);
  write_value(out, p.dwellers);
  write_value(out, p.size);
  out.write_u8(p.b);
  write_flag(out, p.flag);
}
void write_prop(const StallProp& p, Writer& out) {
  out.write_u32(p.a);
  out.write_u32(p.raw);
}
void write_prop(const SeatProp& p, Writer& out) {
  write_value(out, p.form);
  out.write_i32(p.a);
  out.write_i32(p.b);
}
void write_prop(const ForageProp& p, Writer& out) { out.write_u8(p.a); }
void write_prop(const LandmarkProp& p, Writer& out) {
  write_value(out, p.kind);
  out.write_u32(p.a);
  out.write_f64(p.l);
}
void write_prop(const FireProp&, Writer&) {}
void write_prop(const TreeProp& p, Writer& out) {
  write_flag(out, p.bit0);
  write_flag(out, p.bit1);
  write_flag(out, p.bit2);
  out.write_f64(p.a);
  out.write_f64(p.b);
}

// The overloads for the kinds must stand above this template: the prop types belong to another
// namespace, so lookup by argument at instantiation would not find one declared further down.
template <class P>
void write_prop_list(const std::vector<P>& list, Writer& out) {
  out.write_len(list.size());
  for (const P& p : list) {
    write_base(p, out);
    write_prop(p, out);
  }
}

// --- reading -----------------------------------------------------------------------------------------------

bool read_collider(FieldReader& f, Collider& c) {
  // `&&` runs left to right and stops at the first failure, so the calls happen in wire order and
  // nothing after a bad byte is read.
  if (!(f.u32(c.id) && f.f64(c.x) && f.f64(c.z) && f.f64(c.radius) && f.f64(c.base) && f.f64(c.top) &&
        f.value(c.material) && f.value(c.climb) && f.value(c.base_kind) && f.flag(c.bit4))) {
    return false;
  }
  return f.optional(c.link, [&f](std::uint32_t& link) { return f.u32(link); }) &&
         f.optional(c.edge, [&f](ColliderEdge& e) { return f.f64s(e.direction) && f.f64(e.length) && f.flag(e.flag); });
}

bool read_base(FieldReader& f, PropBase& p) {
  return f.u32(p.id) && f.f64(p.x) && f.f64(p.y) && f.f64(p.z) && f.f64s(p.facing);
}

bool read_prop(FieldReader& f, LadderProp& p) { return f.f64s(p.top) && f.f64(p.w); }
bool read_prop(FieldReader& f, DoorProp& p) {
  return f.u32(p.a) && f.u8(p.b) && f.f64s(p.second) && f.u8(p.c) && f.f64(p.l1) && f.f64(p.l2) && f.f64(p.l3) &&
         f.flag(p.bit0) && f.flag(p.bit1) && f.flag(p.not_bit2) && f.value(p.lock) && f.i32(p.p) && f.i32(p.q) &&
         f.value(p.key_kind) && f.u32(p.r) && f.u8(p.d);
}
bool read_prop(FieldReader& f, DeckProp& p) {
  return f.value(p.form) && f.f64(p.a) && f.f64(p.b) && f.f64(p.c) && f.f64(p.e) && f.f64(p.f) && f.list(p.treads) &&
         f.f64(p.g) && f.f64(p.h);
}
bool read_prop(FieldReader& f, BedProp& p) { return f.u32(p.a) && f.i32(p.b) && f.i32(p.c) && f.u32(p.d); }
bool read_prop(FieldReader& f, ChestProp& p) {
  return f.value(p.source) && f.value(p.container) && f.u32(p.c) && f.i32(p.e) && f.u32(p.g) && f.u32(p.b) &&
         f.u32(p.a) && f.value(p.size) && f.flag(p.flag);
}
bool read_prop(FieldReader& f, BoardProp& p) { return f.u32(p.a); }
bool read_prop(FieldReader& f, WaystoneProp& p) { return f.u32(p.a); }
bool read_prop(FieldReader& f, DenProp& p) {
  return f.u32(p.a) && f.value(p.dwellers) && f.value(p.size) && f.u8(p.b) && f.flag(p.flag);
}
bool read_prop(FieldReader& f, StallProp& p) { return f.u32(p.a) && f.u32(p.raw); }
bool read_prop(FieldReader& f, SeatProp& p) { return f.value(p.form) && f.i32(p.a) && f.i32(p.b); }
bool read_prop(FieldReader& f, ForageProp& p) { return f.u8(p.a); }
bool read_prop(FieldReader& f, LandmarkProp& p) { return f.value(p.kind) && f.u32(p.a) && f.f64(p.l); }
bool read_prop(FieldReader&, FireProp&) { return true; }
bool read_prop(FieldReader& f, TreeProp& p) {
  return f.flag(p.bit0) && f.flag(p.bit1) && f.flag(p.bit2) && f.f64(p.a) && f.f64(p.b);
}

template <class P>
bool read_prop_list(FieldReader& f, std::vector<P>& list) {
  return f.records(list, [&f](P& p) { return read_base(f, p) && read_prop(f, p); });
}

// Calls `fn` with each of the fourteen prop lists in `PropKind` order, the wire order.
template <class Lists, class Fn>
void for_each_prop_list(Lists& lists, Fn fn) {
  // Moving a call changes the format for both directions at once; a new list added here also needs
  // its `write_prop` and `read_prop` overloads.
  fn(lists.ladders);
  fn(lists.doors);
  fn(lists.decks);
  fn(lists.beds);
  fn(lists.chests);
  fn(lists.boards);
  fn(lists.waystones);
  fn(lists.dens);
  fn(lists.stalls);
  fn(lists.seats);
  fn(lists.forages);
  fn(lists.landmarks);
  fn(lists.fires);
  fn(lists.trees);
}

}  // namespace

void write_chunk_solids(const ChunkSolids& solids, Writer& out) {
  out.write_len(solids.colliders.size());
  for (const Collider& c : solids.colliders) write_collider(c, out);
  out.write_i32(solids.grid.min_x);
  out.write_i32(solids.grid.min_z);
  out.write_i32(solids.grid.width);
  out.write_i32(solids.grid.height);
  out.write_u32_vec(solids.grid.offsets);
  out.write_u32_vec(solids.grid.items);
  for_each_prop_list(solids.props, [&out](const auto& list) { write_prop_list(list, out); });
}

std::expected<std::shared_ptr<const ChunkSolids>, std::string> read_chunk_solids(ov_platform::wire::Reader& in) {
  FieldReader f(in);
  auto solids = std::make_shared<ChunkSolids>();
  ColliderGrid& grid = solids->grid;
  bool ok = f.records(solids->colliders, [&f](Collider& c) { return read_collider(f, c); }) && f.i32(grid.min_x) &&
            f.i32(grid.min_z) && f.i32(grid.width) && f.i32(grid.height) && f.list(grid.offsets) && f.list(grid.items);
  // The visitor is still called for the lists after a failure, but `ok` short-circuits the read,
  // so the first error stays the one reported.
  for_each_prop_list(solids->props, [&](auto& list) { ok = ok && read_prop_list(f, list); });
  if (!ok) return std::unexpected(f.take_error());
  return std::shared_ptr<const ChunkSolids>(std::move(solids));
}

}  // namespace ov_world::solids_wire
