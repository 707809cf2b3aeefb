/*
 * Encodes a Realm as the bytes of a realm file and helps build realms to encode. FieldWriter
 * appends single values to a byte buffer, the write_ functions lay out records with it, and
 * section_payload picks the lists that belong to a section tag. realm_sections gathers the
 * payloads, realm_body frames them and realm_file puts a plain header before the compressed body.
 * RealmBuilder collects records, fills in the links between them in build() and can pass the
 * result through the decoder. Fields carry no labels in the bytes, so their order and number form
 * must stay in step with the decoder.
 */
#include "ov_realm/sample/realm_writer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_text.hpp"

#include <algorithm>
#include <cmath>

namespace ov_realm::sample {

namespace {

// Shared by angle() and angle_value(), which undo each other only while they use the same value.
constexpr double kPi = 3.141592653589793;

// Rounds to the nearest centimetre, halves away from zero, so 1.234 m becomes 123 and the finer
// part is lost.
std::int64_t to_cm(double metres) { return ov_base::saturating_cast<std::int64_t>(std::round(metres * 100.0)); }

// Rounding comes before the conversion because scaled decimals often land just below the whole
// number: 1.15 * 100.0 is 114.99999999999999, which should be stored as 115, not 114.
template <class Int>
Int rounded(double value) {
  return ov_base::saturating_cast<Int>(std::round(value));
}

}  // namespace

// ---- Field forms -----------------------------------------------------------------------------------------

void FieldWriter::varint(std::uint64_t value) {
  // Seven bits go out at a time, lowest first, with the top bit set while more bytes follow: 300
  // becomes 0xAC 0x02. Zero skips the loop and still takes one byte; a full 64-bit value takes
  // ten.
  while (value >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(value));
}

void FieldWriter::zigzag(std::int64_t value) {
  // Interleaves the signs so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1, 2,
  // 3. The left shift is done on the unsigned value, and `value >> 63` is all ones for a negative
  // number, which flips the bits.
  varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

void FieldWriter::cm(double metres) { zigzag(to_cm(metres)); }

// The form for lengths that can't be negative. Without the sign bit 0.64 m is the value 64 and
// takes one byte, where cm() would write 128 in two. The two forms are not interchangeable for a
// reader.
void FieldWriter::ucm(double metres) { varint(rounded<std::uint64_t>(metres * 100.0)); }

void FieldWriter::point(Point p) {
  cm(p.x);
  cm(p.z);
}

void FieldWriter::point3(Point3 p) {
  cm(p.x);
  cm(p.y);
  cm(p.z);
}

void FieldWriter::path(const Path& points) {
  count(points.size());
  // Starting from zero makes the first point's difference its own position. The points (1, 2) and
  // (1.5, 2) are written as a count of 2 and then 100, 200, 50, 0 in zigzag form.
  std::int64_t x = 0;
  std::int64_t z = 0;
  for (const Point& p : points) {
    // Each point is rounded before the subtraction, so rounding errors don't add up along the
    // path: x values of 0.004, 0.008 and 0.012 round to 0, 1 and 1 and are written as 0, 1 and 0.
    const std::int64_t px = to_cm(p.x);
    const std::int64_t pz = to_cm(p.z);
    zigzag(px - x);
    zigzag(pz - z);
    x = px;
    z = pz;
  }
}

void FieldWriter::path3(std::span<const Point3> points) {
  count(points.size());
  // Works like path(), with the previous x, y and z kept apart and the three differences of a
  // point written together.
  std::int64_t last[3] = {0, 0, 0};
  for (const Point3& p : points) {
    const std::int64_t now[3] = {to_cm(p.x), to_cm(p.y), to_cm(p.z)};
    for (int k = 0; k < 3; ++k) {
      zigzag(now[k] - last[k]);
      last[k] = now[k];
    }
  }
}

void FieldWriter::u16(std::uint16_t value) {
  // Fixed two bytes, low byte first: 0x1234 is written as 0x34 0x12.
  bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Maps -1 to 1 onto -32767 to 32767, so both ends and zero are exact. Values between are rounded:
// 0.5 gives 16383.5, stored as 16384.
void FieldWriter::unit(double value) { i16(rounded<std::int16_t>(value * 32767.0)); }

// Half a turn is 32767, so a quarter turn is stored as 16384. The angle is not wrapped first:
// callers have to give it between -pi and pi.
void FieldWriter::angle(double radians) { i16(rounded<std::int16_t>(radians / kPi * 32767.0)); }

void FieldWriter::u32le(std::uint32_t value) {
  // Low byte first and four bytes whatever the value, where a varint would need five for large
  // numbers.
  for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void FieldWriter::adjacency(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> neighbours,
                            std::span<const std::uint8_t> flags, unsigned flag_width) {
  // Each edge is written once, from its lower end, as increasing differences.
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    // Holds positions in `neighbours`, not node numbers, because the same position also finds the
    // edge's flag.
    std::vector<std::size_t> higher;
    for (std::uint32_t k = offsets[i]; k < offsets[i + 1]; ++k) {
      // The entry at the upper end is left out, as the lower end already stands for the edge. A
      // node's link to itself would be dropped here too.
      if (neighbours[k] > i) higher.push_back(k);
    }
    count(higher.size());
    // Starting at the node itself makes the first difference at least 1. Node 2 with neighbours 0,
    // 3 and 7 writes a count of 2, then 1 and 4.
    std::uint64_t t = i;
    for (const std::size_t k : higher) {
      // Relies on each node's neighbours being in ascending order, as graph_links leaves them; a
      // smaller one after a larger one would wrap round in the unsigned subtraction.
      const std::uint64_t d = neighbours[k] - t;
      t = neighbours[k];
      // An edge beyond the end of `flags` counts as unflagged. Only the flag at the lower end is
      // read, so both directions of an edge need the same one.
      const std::uint64_t flag = flag_width == 1 && k < flags.size() ? flags[k] & 1 : 0;
      // With a flag width of 1 the flag takes the lowest bit: a difference of 4 with the flag set
      // is written as 9. With any other width the bare difference is written.
      varint(flag_width == 1 ? (d << 1 | flag) : d);
    }
  }
}

// ---- Sections --------------------------------------------------------------------------------------------

namespace {

// Nothing in the bytes tells the two forms apart; which one applies follows from the list the area
// stands in.
void write_area(FieldWriter& w, const PlaceArea& a, bool tagged) {
  w.name(a.kind);
  if (tagged) w.name(a.kind_b);
  w.path(a.outline);
}

void write_place(FieldWriter& w, const RealmPlace& p) {
  w.name(p.name);
  w.name(p.kind);
  w.name(p.label_c);
  w.name(p.label_d);
  w.point(p.centre);
  w.ucm(p.radius);
  // The place's buildings are stored as a run in the realm's building list, not as a list of
  // indices. RealmBuilder::build() works the run out.
  w.u32(p.first_building);
  w.u32(p.building_count);
  w.count(p.lanes.size());
  for (const PlaceLane& l : p.lanes) {
    w.name(l.kind);
    w.ucm(l.width);
    w.path(l.line);
  }
  w.count(p.areas.size());
  for (const PlaceArea& a : p.areas) write_area(w, a, false);
  w.count(p.shapes.size());
  for (const PlaceShape& s : p.shapes) {
    w.path(s.outline);
    w.name(s.label);
    // The bits say which of the two optional parts follow. They must agree with the two conditions
    // below, or everything after this shape is read from the wrong offset.
    w.u8(static_cast<std::uint8_t>((s.has_mark ? 1 : 0) | (s.trail ? 2 : 0)));
    if (s.has_mark) w.point(s.mark);
    if (s.trail) w.path(*s.trail);
  }
  w.count(p.fields.size());
  for (const PlaceArea& a : p.fields) write_area(w, a, false);
  w.count(p.tagged_areas.size());
  for (const PlaceArea& a : p.tagged_areas) write_area(w, a, true);
  w.count(p.outlines_a.size());
  for (const Path& path : p.outlines_a) w.path(path);
  w.count(p.outlines_b.size());
  for (const Path& path : p.outlines_b) w.path(path);
  w.count(p.marks.size());
  for (const PlaceMark& m : p.marks) {
    w.u32(m.number);
    w.point(m.at);
    w.path(m.line);
  }
  w.count(p.bands.size());
  for (const PlaceBand& b : p.bands) {
    w.ucm(b.width);
    w.path(b.line);
  }
  w.i32(p.extra_int);
}

void write_building(FieldWriter& w, const RealmBuilding& b) {
  w.u32(b.place);
  w.name(b.kind);
  w.name(b.label);
  w.name(b.trade);
  w.u32le(b.tag_bits);
  w.cm(b.origin.x);
  w.cm(b.origin.z);
  // Cosine and sine are rounded separately, so a decoded pair may be slightly off unit length: 0.6
  // is stored as 19660, which is 0.599994.
  w.unit(b.rot_cos);
  w.unit(b.rot_sin);
  w.cm(b.base_height);
  w.cm(b.footprint_offset.x);
  w.cm(b.footprint_offset.z);
  w.cm(b.footprint_size.x);
  w.cm(b.footprint_size.z);
  w.cm(b.extra_height);
  w.ucm(b.size_a);
  w.ucm(b.size_b);
  // Five flags give at most 31, so this varint takes a single byte.
  w.varint((b.flag_0 ? 1u : 0u) | (b.flag_1 ? 2u : 0u) | (b.flag_2 ? 4u : 0u) | (b.flag_3 ? 8u : 0u) |
           (b.flag_4 ? 16u : 0u));
  w.opt(b.interior);
}

// Writes the two corners, not a corner and a size, each in signed form.
void write_rect(FieldWriter& w, const Rect& r) {
  w.cm(r.min_x);
  w.cm(r.min_z);
  w.cm(r.max_x);
  w.cm(r.max_z);
}

// The twelve lists follow one another in a fixed order, each after its own count. An empty list
// still writes its count, since that is the only thing marking where the next one starts.
void write_interior(FieldWriter& w, const RealmInterior& in) {
  w.u32(in.code);
  w.boolean(in.open_flag);
  write_rect(w, in.bounds);
  w.count(in.rooms.size());
  for (const InteriorRoom& r : in.rooms) {
    w.name(r.label);
    w.u8(r.byte_a);
    w.u8(r.byte_b);
    write_rect(w, r.area);
    w.cm(r.floor);
    w.cm(r.top);
    w.boolean(r.room_flag);
    w.i32(r.link);
  }
  w.count(in.floors.size());
  for (const InteriorFloor& f : in.floors) {
    write_rect(w, f.area);
    w.cm(f.height_start);
    w.cm(f.height_end);
    w.u8(f.axis);
  }
  w.count(in.walls.size());
  for (const InteriorWall& x : in.walls) {
    w.point(x.from);
    w.point(x.to);
    w.cm(x.bottom);
    w.cm(x.top);
    w.ucm(x.thickness);
    w.name(x.kind);
  }
  w.count(in.openings.size());
  for (const InteriorOpening& o : in.openings) {
    w.u8(o.code);
    w.point3(o.at);
    w.u8(o.facing);
    w.ucm(o.width);
    w.ucm(o.height);
    w.point(o.hinge);
    // Only the sign of the swing is kept: a negative one becomes 255, the byte pattern of -1, and
    // zero or more becomes 1. A swing of 0 or 2 therefore doesn't come back as it was.
    w.u8(o.swing < 0 ? 255 : 1);
    // Stored in steps of 1/4096, so 0.5 is written as 2048.
    w.varint(rounded<std::uint64_t>(o.amount * 4096.0));
    w.u8(static_cast<std::uint8_t>((o.lit ? 1 : 0) | (o.flag_b ? 2 : 0)));
    w.name(o.label);
    w.i32(o.side_a);
    w.i32(o.side_b);
    w.name(o.name_b);
    w.name(o.name_c);
    w.u8(o.code_b);
  }
  w.count(in.fixtures.size());
  for (const InteriorFixture& f : in.fixtures) {
    w.name(f.kind);
    w.point3(f.at);
    w.u8(f.turn);
    w.ucm(f.width);
    w.ucm(f.height);
    w.ucm(f.depth);
    w.u32le(f.tag_bits);
    w.i32(f.ref_a);
    w.i32(f.ref_b);
    w.u8(static_cast<std::uint8_t>((f.solid ? 1 : 0) | (f.exempt ? 2 : 0)));
  }
  w.count(in.markers.size());
  for (const InteriorMarker& m : in.markers) {
    w.u8(m.code);
    w.name(m.label);
    w.point3(m.at);
    w.i32(m.value_a);
    w.i32(m.value_b);
    w.u32(m.count);
  }
  w.count(in.fires.size());
  for (const InteriorFire& f : in.fires) {
    w.name(f.kind);
    w.point3(f.at);
    w.i32(f.value_a);
    w.ucm(f.radius);
    // Stored in thousandths: 0.75 is written as 750.
    w.varint(rounded<std::uint64_t>(f.strength * 1000.0));
    w.i32(f.value_b);
    w.i32(f.value_c);
  }
  w.count(in.spots.size());
  for (const InteriorSpot& s : in.spots) {
    w.name(s.activity);
    w.name(s.work);
    w.point3(s.at);
    w.unit(s.dir_x);
    w.unit(s.dir_z);
    w.i32(s.room);
    w.i32(s.value_a);
    w.i32(s.value_b);
    w.i32(s.fixture);
    w.point(s.point_b);
    w.cm(s.height_b);
    w.boolean(s.spot_flag);
  }
  w.count(in.groups.size());
  for (const InteriorGroup& g : in.groups) {
    w.u32(g.first);
    w.u32(g.second);
    w.name(g.label);
    w.count(g.members.size());
    for (const std::uint32_t m : g.members) w.u32(m);
  }
  w.count(in.posts.size());
  for (const InteriorPost& p : in.posts) {
    w.point(p.centre);
    w.ucm(p.side);
    w.cm(p.bottom);
    w.cm(p.top);
  }
  w.count(in.zones.size());
  for (const Rect& r : in.zones) write_rect(w, r);
  w.count(in.dots.size());
  for (const InteriorDot& d : in.dots) {
    w.point3(d.at);
    w.u8(d.code);
    w.ucm(d.size);
  }
}

void write_indoor_graph(FieldWriter& w, const IndoorGraph& g) {
  w.path3(g.nodes);
  w.count(g.tagged.size());
  std::uint32_t last = 0;
  for (const IndoorTag& t : g.tagged) {
    // The tags may be in any node order. Going from node 5 to node 3 writes 4294967294, and adding
    // that to 5 modulo 2^32 gives 3 again.
    w.u32(t.node - last);  // modulo 2^32
    last = t.node;
    w.u32(t.tag);
  }
  // Indoor edges have no flags, so width 0 selects the bare differences. The number of nodes is
  // not repeated; it is the count written by path3 above.
  w.adjacency(g.offsets, g.neighbours, {}, 0);
  w.count(g.entries.size());
  for (const IndoorEntry& e : g.entries) {
    w.i32(e.value);
    w.u32(e.node);
    w.point(e.at);
    w.u32(e.extra);
  }
}

void write_person(FieldWriter& w, const RealmPerson& p) {
  w.u32le(p.id);
  w.name(p.name);
  w.name(p.name_b);
  w.u8(p.flag_a ? 1 : 0);
  w.u8(p.age);
  w.u8(p.day_order);
  w.name(p.role);
  w.name(p.name_d);
  w.name(p.name_e);
  w.u32(p.place);
  w.u32(p.household);
  w.name(p.kin);
  // Thousandths in 16 bits: this signed value can reach about 32.767 either way, and the unsigned
  // one on the next line can reach 65.535.
  w.i16(rounded<std::int16_t>(p.value_a * 1000.0));
  w.u16(rounded<std::uint16_t>(p.value_b * 1000.0));
  w.boolean(p.fiddler);
}

void write_household(FieldWriter& w, const Household& h) {
  w.u32(h.place);
  w.u32(h.value_a);
  w.u32(h.value_b);
  w.i32(h.value_c);
  w.name(h.name_a);
  w.i32(h.value_d);
  w.name(h.name_b);
  w.boolean(h.flag);
  // The members are indices into the realm's person list, which the same section writes before the
  // households.
  w.count(h.members.size());
  for (const std::uint32_t m : h.members) w.u32(m);
}

void write_spot(FieldWriter& w, const Spot& s) {
  w.point(s.position);
  w.angle(s.heading);
  w.name(s.kind);
  w.i32(s.number);
  // Bit 0 is a plain flag; bits 1 to 3 announce the optional parts, which follow in that bit
  // order. A new optional part needs both its bit here and its write below.
  w.u8(static_cast<std::uint8_t>((s.flag ? 1 : 0) | (s.alt_name ? 2 : 0) | (s.alt_point ? 4 : 0) | (s.extra ? 8 : 0)));
  if (s.alt_name) w.name(*s.alt_name);
  if (s.alt_point) w.point(*s.alt_point);
  if (s.extra) w.cm(*s.extra);
}

void write_spots(FieldWriter& w, const std::vector<Spot>& spots) {
  w.count(spots.size());
  for (const Spot& s : spots) write_spot(w, s);
}

// Each spot has its own key here, while write_groups writes one key for a whole list of spots.
void write_keyed(FieldWriter& w, const std::vector<KeyedSpot>& list) {
  w.count(list.size());
  for (const KeyedSpot& k : list) {
    w.u32(k.key);
    write_spot(w, k.spot);
  }
}

void write_groups(FieldWriter& w, const std::vector<KeyedSpotList>& list) {
  w.count(list.size());
  for (const KeyedSpotList& g : list) {
    w.u32(g.key);
    write_spots(w, g.spots);
  }
}

// The numbers in the member names follow the order of writing. Several neighbouring lists have the
// same layout, so swapping two of them would still decode, but into the wrong members.
void write_place_spots(FieldWriter& w, const PlaceSpots& p) {
  write_keyed(w, p.keyed_1);
  write_groups(w, p.groups_2);
  write_keyed(w, p.keyed_3);
  write_spots(w, p.spots_4);
  write_spots(w, p.spots_5);
  w.count(p.spot_sets_6.size());
  for (const auto& set : p.spot_sets_6) write_spots(w, set);
  write_spots(w, p.spots_7);
  write_spots(w, p.spots_8);
  write_spots(w, p.spots_9);
  write_spots(w, p.spots_10);
  write_spots(w, p.spots_11);
  write_groups(w, p.groups_12);
  write_groups(w, p.groups_13);
  w.count(p.clusters_14.size());
  for (const SpotCluster& c : p.clusters_14) {
    w.u32(c.key);
    write_spots(w, c.first);
    write_spots(w, c.second);
    write_spot(w, c.spot_a);
    write_spot(w, c.spot_b);
  }
  w.count(p.markers_15.size());
  for (const SpotMarker& m : p.markers_15) {
    w.name(m.label);
    w.point(m.position);
    w.unit(m.u);
    w.unit(m.v);
    w.ucm(m.length);
    w.i32(m.number);
  }
  write_keyed(w, p.keyed_16);
}

void write_cave(FieldWriter& w, const Cave& c) {
  w.name(c.name);
  w.point(c.position);
  std::vector<Point3> points;
  // path3 takes plain points, so the centre line is copied out of the tunnel without the radii.
  for (const TunnelPoint& t : c.tunnel) points.push_back({t.x, t.y, t.z});
  w.path3(points);
  // The radii follow without a count, since there is one for each point of the path just written.
  for (const TunnelPoint& t : c.tunnel) w.ucm(t.radius);
  w.count(c.nodes.size());
  for (const CaveNode& n : c.nodes) {
    w.point3(n.at);
    w.ucm(n.size_a);
    w.u8(n.code);
    w.ucm(n.size_b);
  }
  w.count(c.camp_links.size());
  for (const CampLink& l : c.camp_links) {
    w.u32(l.camp);
    w.boolean(l.active);
  }
  w.count(c.spawns.size());
  for (const CaveSpawn& s : c.spawns) {
    w.point3(s.at);
    w.u8(s.size);
    w.boolean(s.flag);
  }
  w.count(c.marks.size());
  for (const CaveMark& m : c.marks) {
    w.point3(m.at);
    // Hundredths in one byte, so 0.8 is written as 80 and the largest strength that fits is 2.55.
    w.u8(rounded<std::uint8_t>(m.strength * 100.0));
  }
  w.name(c.item);
  w.boolean(c.extent.has_value());
  if (c.extent) {
    w.ucm(c.extent->a);
    w.ucm(c.extent->b);
    w.ucm(c.extent->c);
  }
  w.path(c.outline);
}

void write_herd(FieldWriter& w, const Herd& h) {
  w.u8(h.kind);
  w.u8(h.variant);
  w.u32(h.home_place);
  w.i32(h.household);
  w.varint(h.count);
  w.varint(h.second_count);
  w.u32le(h.extra);
  // The low three bits are plain flags and the upper five say which options follow, in bit order.
  // An option that is present but holds an empty list still sets its bit and writes a count, so it
  // stays distinct from an absent one.
  w.u8(static_cast<std::uint8_t>((h.flag0 ? 0x01 : 0) | (h.flag1 ? 0x02 : 0) | (h.flag2 ? 0x04 : 0) |
                                 (h.option_3 ? 0x08 : 0) | (h.option_4 ? 0x10 : 0) | (h.option_5 ? 0x20 : 0) |
                                 (h.option_6 ? 0x40 : 0) | (h.option_7 ? 0x80 : 0)));
  w.path(h.area);
  w.point(h.anchor);
  w.ucm(h.span);
  w.point(h.gather_point);
  if (h.option_3) {
    w.count(h.option_3->size());
    for (const Path& p : *h.option_3) w.path(p);
  }
  if (h.option_4) {
    w.point(h.option_4->point);
    w.u32(h.option_4->place);
  }
  if (h.option_5) {
    w.u32(h.option_5->place);
    w.path(h.option_5->path);
    w.point(h.option_5->point);
  }
  if (h.option_6) {
    w.path(h.option_6->path);
    w.point(h.option_6->a);
    w.point(h.option_6->b);
  }
  if (h.option_7) {
    w.path(h.option_7->path);
    w.point(h.option_7->point);
    w.unit(h.option_7->u);
    w.unit(h.option_7->v);
    w.count(h.option_7->marks.size());
    for (const HerdMark& m : h.option_7->marks) {
      w.point(m.a);
      w.angle(m.heading);
      w.point(m.b);
    }
  }
}

}  // namespace

// Returns the bare contents of one section; the tag and length around it are added by realm_body.
std::vector<std::uint8_t> section_payload(std::uint8_t tag, const Realm& r) {
  FieldWriter w;
  switch (tag) {
    case 1:
      w.count(r.strings.size());
      for (const std::string& s : r.strings) {
        // The length is in bytes and no terminator is written, so a string may itself contain zero
        // bytes.
        w.count(s.size());
        w.raw(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
      }
      break;
    case 2: {
      const RealmHeader& h = r.header;
      w.name(h.name_a);
      w.name(h.map_name);
      w.u32le(h.seed);
      w.ucm(h.half_extent);
      w.i32(h.extra_int);
      w.i32(h.centre);
      w.u32(h.extra_count);
      w.u8(static_cast<std::uint8_t>((h.centre_point ? 1 : 0) | (h.flag_b ? 2 : 0) | (h.flag_c ? 4 : 0)));
      // The point takes its place even when it is absent, as (0, 0). Bit 0 of the byte before it
      // tells an absent centre point from one that really lies at (0, 0).
      w.point(h.centre_point.value_or(Point{}));
      w.ucm(h.extra_value);
      for (const StartPose* pose : {&h.player_start, &h.horse_start}) {
        w.point({pose->x, pose->z});
        w.angle(pose->heading);
      }
      w.point(h.extra_point);
      w.count(h.outline.size());
      // These are absolute positions, unlike the differences that path() writes, so the loop can't
      // be replaced by a call to it.
      for (const Point& p : h.outline) w.point(p);
      break;
    }
    case 3:
      w.count(r.places.size());
      for (const RealmPlace& p : r.places) write_place(w, p);
      break;
    case 4:
      w.count(r.buildings.size());
      for (const RealmBuilding& b : r.buildings) write_building(w, b);
      break;
    case 5:
      w.count(r.interiors.size());
      for (const RealmInterior& in : r.interiors) write_interior(w, in);
      break;
    case 6:
      w.count(r.indoor_graphs.size());
      for (const IndoorGraph& g : r.indoor_graphs) write_indoor_graph(w, g);
      break;
    case 7:
      w.count(r.persons.size());
      for (const RealmPerson& p : r.persons) write_person(w, p);
      w.count(r.households.size());
      for (const Household& h : r.households) write_household(w, h);
      break;
    case 8:
      w.count(r.nets.size());
      for (const RealmNet& n : r.nets) {
        w.path(n.nodes);
        w.adjacency(n.offsets, n.neighbours, {}, 0);
        w.count(n.lines.size());
        for (const Path& p : n.lines) w.path(p);
        w.u32(n.value_a);
        w.u32(n.value_b);
      }
      break;
    case 9:
      w.path(r.way_graph.nodes);
      // The only adjacency written with a flag bit in each edge value; the nets and indoor graphs
      // pass width 0.
      w.adjacency(r.way_graph.offsets, r.way_graph.neighbours, r.way_graph.flags, 1);
      break;
    case 10:
      w.count(r.place_spots.size());
      for (const PlaceSpots& p : r.place_spots) write_place_spots(w, p);
      break;
    case 11:
      w.count(r.link_lists.size());
      for (const LinkList& l : r.link_lists) {
        w.count(l.rows.size());
        for (const LinkRow& row : l.rows) {
          w.u32(row.a);
          w.u32(row.b);
          w.name(row.label);
          w.u32le(row.value);
          w.boolean(row.flag);
        }
      }
      break;
    case 12:
      w.count(r.index_pairs.size());
      for (const IndexPairs& p : r.index_pairs) {
        w.count(p.pairs.size());
        for (const IndexPair& pair : p.pairs) {
          w.u32(pair.a);
          w.u32(pair.b);
        }
        w.count(p.numbers.size());
        for (const std::int32_t n : p.numbers) w.i32(n);
      }
      break;
    case 13:
      w.count(r.discovery_sites.size());
      for (const DiscoverySite& s : r.discovery_sites) {
        w.name(s.name);
        // The height comes last here, so point3(), which writes x, y, z, would put it in the wrong
        // place.
        w.cm(s.position.x);
        w.cm(s.position.z);
        w.cm(s.position.y);
      }
      break;
    case 14:
      w.count(r.camp_sites.size());
      for (const CampSite& s : r.camp_sites) {
        w.point(s.position);
        w.u8(s.extra ? 1 : 0);
        if (s.extra) w.cm(*s.extra);
        w.u8(s.size);
        w.u8(s.dwellers);
        w.u8(s.code);
        w.boolean(s.flag);
        w.name(s.name);
        w.i32(s.number);
      }
      break;
    case 15:
      w.count(r.caves.size());
      for (const Cave& c : r.caves) write_cave(w, c);
      break;
    case 16:
      // Without a grid the payload is empty, and realm_sections leaves the section out.
      if (r.level_grid) {
        const LevelGrid& g = *r.level_grid;
        w.u32(g.side);
        w.ucm(g.cell);
        w.cm(g.origin);
        // Levels are stored in steps of 1/256, so 12.5 is written as 3200 and the largest that
        // fits is just under 256. No count is written before them.
        for (const float level : g.levels) w.u16(rounded<std::uint16_t>(static_cast<double>(level) * 256.0));
      }
      break;
    case 17:
      w.count(r.waters.size());
      for (const Water& x : r.waters) {
        w.name(x.name);
        w.cm(x.level);
        w.path(x.outline);
        w.cm(x.value_b);
        w.cm(x.value_c);
        w.cm(x.value_d);
        w.cm(x.value_e);
        w.boolean(x.flag);
      }
      w.count(r.landings.size());
      for (const Landing& l : r.landings) {
        w.u8(l.kind);
        w.i32(l.water);
        w.i32(l.number);
        w.point3(l.spot);
        w.point(l.berth);
        w.unit(l.dir_x);
        w.unit(l.dir_z);
      }
      break;
    case 18:
      w.count(r.wall_lines.size());
      for (const WallLine& l : r.wall_lines) {
        w.u8(l.kind);
        w.ucm(l.width);
        w.path(l.line);
      }
      w.count(r.wall_rings.size());
      for (const WallRing& ring : r.wall_rings) {
        w.point(ring.centre);
        w.ucm(ring.radius);
      }
      break;
    case 19:
      w.count(r.herds.size());
      for (const Herd& h : r.herds) write_herd(w, h);
      break;
    case 20:
      w.count(r.line_pieces.size());
      for (const auto& list : r.line_pieces) {
        w.count(list.size());
        for (const LinePiece& p : list) {
          w.name(p.kind);
          w.cm(p.x);
          w.cm(p.z);
          w.unit(p.dx);
          w.unit(p.dz);
          w.ucm(p.extent);
        }
      }
      w.count(r.building_rects.size());
      for (const BuildingRect& b : r.building_rects) {
        w.cm(b.a);
        w.cm(b.b);
        w.cm(b.c);
        w.cm(b.d);
      }
      w.count(r.way_nodes.size());
      for (std::size_t i = 0; i < r.way_nodes.size(); ++i) {
        const WayNode& n = r.way_nodes[i];
        w.u8(static_cast<std::uint8_t>((n.has_first ? 1 : 0) | (n.side ? 2 : 0)));
        // Written relative to the node's own index, so near references stay short: node 10
        // referring to node 8 gives -2, written as 3. Both sides are widened to signed first, as
        // an unsigned subtraction would wrap.
        if (n.has_first) w.zigzag(static_cast<std::int64_t>(n.first) - static_cast<std::int64_t>(i));
      }
      break;
    case 21:
      w.count(r.sites.size());
      for (const RealmSite& s : r.sites) {
        w.name(s.kind);
        w.name(s.name);
        w.name(s.text_c);
        w.cm(s.x);
        w.cm(s.z);
        w.i32(s.value);
        w.name(s.text_d);
        w.name(s.text_e);
      }
      break;
    case 22:
      w.count(r.places_trade.size());
      for (const PlaceTrade& t : r.places_trade) {
        w.count(t.shops.size());
        for (const RealmShop& s : t.shops) {
          w.u32(s.value_a);
          w.u8(s.trade_kind);
          w.i32(s.value_b);
          w.i32(s.value_c);
          w.u32(s.keeper);
          w.u8(static_cast<std::uint8_t>((s.flag_a ? 1 : 0) | (s.flag_b ? 2 : 0)));
          w.name(s.label);
        }
        w.count(t.spots.size());
        for (const TradeSpot& s : t.spots) {
          w.cm(s.x);
          w.cm(s.z);
          w.unit(s.dx);
          w.unit(s.dz);
        }
      }
      break;
    case 23:
      w.count(r.named_points.size());
      for (const NamedPoint& p : r.named_points) {
        w.name(p.name);
        w.cm(p.x);
        w.cm(p.z);
      }
      break;
    default:
      // Reached for tag 0 and for anything above 23. A new section needs a case here and a higher
      // limit in realm_sections.
      ov_base::fatal("no realm section has tag {}", tag);
  }
  return w.take();
}

std::vector<Section> realm_sections(const Realm& realm) {
  std::vector<Section> sections;
  // Sections come out in ascending tag order. Apart from the two skipped below, a section is
  // written even when its lists are empty.
  for (std::uint8_t tag = 1; tag <= 23; ++tag) {
    if (tag == 16 && !realm.level_grid) continue;
    // A missing header reads as the all-zero one; leaving it out lets a realm without strings be written.
    if (tag == 2 && realm.header == RealmHeader{}) continue;
    sections.push_back({tag, section_payload(tag, realm)});
  }
  return sections;
}

// Frames each section as a tag byte, the payload length and the payload, so an empty payload takes
// two bytes. The sections are taken as given, in their order and with any duplicates, which lets a
// test write an unusual body.
std::vector<std::uint8_t> realm_body(std::span<const Section> sections) {
  FieldWriter w;
  for (const Section& s : sections) {
    w.u8(s.tag);
    w.varint(s.payload.size());
    w.raw(s.payload);
  }
  return w.take();
}

std::vector<std::uint8_t> realm_file(std::span<const std::uint8_t> body, std::uint16_t version,
                                     std::optional<std::uint32_t> declared_size) {
  FieldWriter w;
  // The length of 4 leaves out the literal's terminating zero. With the fields below the header is
  // 4 + 2 + 2 + 4 + 4 = 16 bytes.
  w.raw(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("OVRM"), 4));
  w.u16(version);
  w.u16(0);
  // This is the body's size before compression. A test can pass `declared_size` to make the header
  // disagree with the body.
  w.u32le(declared_size.value_or(static_cast<std::uint32_t>(body.size())));
  w.u32le(0);
  // Only the body is compressed; the header stays readable without inflating anything.
  w.raw(deflate_raw(body));
  return w.take();
}

std::vector<std::uint8_t> encode_realm(const Realm& realm) {
  const auto sections = realm_sections(realm);
  return realm_file(realm_body(sections));
}

// ---- Graphs ----------------------------------------------------------------------------------------------

GraphLinks graph_links(std::size_t node_count, std::span<const Edge> edges) {
  struct Directed {
    std::uint32_t from;
    std::uint32_t to;
    std::uint8_t flag;
  };
  std::vector<Directed> all;
  for (const Edge& e : edges) {
    // Each edge is entered from both ends with the same flag, which FieldWriter::adjacency needs
    // because it keeps only the lower end's entry.
    all.push_back({e.a, e.b, e.flag});
    all.push_back({e.b, e.a, e.flag});
  }
  // Sorting by start node groups each node's links together, and sorting by end node puts them in
  // the ascending order that the difference coding needs. Being stable, it keeps repeated edges in
  // the order given.
  std::stable_sort(all.begin(), all.end(), [](const Directed& x, const Directed& y) {
    return x.from != y.from ? x.from < y.from : x.to < y.to;
  });
  GraphLinks out;
  out.offsets.assign(node_count + 1, 0);
  for (const Directed& d : all) {
    // Checked before the offsets are touched, since a node number past the end would index outside
    // them. An edge from a node to itself is refused as well.
    if (d.from >= node_count || d.to >= node_count || d.from == d.to) {
      ov_base::fatal("edge {} - {} in a graph of {} nodes", d.from, d.to, node_count);
    }
    // Counted one slot further on, so that the running sum below turns counts into starts. For
    // three nodes with edges 0-1 and 1-2 the counts 0, 1, 2, 1 become the offsets 0, 1, 3, 4, with
    // neighbours 1, 0, 2, 1.
    ++out.offsets[d.from + 1];
    out.neighbours.push_back(d.to);
    out.flags.push_back(d.flag);
  }
  for (std::size_t k = 0; k < node_count; ++k) out.offsets[k + 1] += out.offsets[k];
  return out;
}

WayGraph make_way_graph(Path nodes, std::span<const Edge> edges) {
  // The links are built in a statement of their own because they need the node count before
  // `nodes` is moved away.
  GraphLinks links = graph_links(nodes.size(), edges);
  return WayGraph{std::move(nodes), std::move(links.offsets), std::move(links.neighbours), std::move(links.flags)};
}

RealmNet make_walk_record(Path nodes, std::span<const Edge> edges, std::vector<Path> polygons, std::uint32_t exempt_lo,
                          std::uint32_t exempt_hi) {
  GraphLinks links = graph_links(nodes.size(), edges);
  // Filled by position, so it depends on the member order of RealmNet. The edge flags are dropped,
  // as the net section writes none.
  return RealmNet{
      std::move(nodes), std::move(links.offsets), std::move(links.neighbours), std::move(polygons), exempt_lo,
      exempt_hi};
}

IndoorGraph make_indoor_graph(std::vector<Point3> nodes, std::span<const Edge> edges) {
  GraphLinks links = graph_links(nodes.size(), edges);
  IndoorGraph g;
  g.nodes = std::move(nodes);
  g.offsets = std::move(links.offsets);
  g.neighbours = std::move(links.neighbours);
  return g;
}

// The inverse of FieldWriter::unit. A test value made with it survives the rounding: 16384 / 32767
// times 32767 rounds back to 16384.
double unit_value(std::int16_t stored) { return static_cast<double>(stored) / 32767.0; }

// The inverse of FieldWriter::angle, for test headings that should come back unchanged: 32767
// gives pi.
double angle_value(std::int16_t stored) { return static_cast<double>(stored) / 32767.0 * kPi; }

// ---- Comparison ------------------------------------------------------------------------------------------

std::string realm_difference(const Realm& a, const Realm& b) {
// Returns the name of the first member that differs, taken from the macro argument itself, so the
// text can't drift from the member compared. A member added to Realm goes unnoticed until it gets
// a line here.
#define OV_REALM_COMPARE(field) \
  if (!(a.field == b.field)) return #field
  OV_REALM_COMPARE(strings);
  OV_REALM_COMPARE(header);
  OV_REALM_COMPARE(places);
  OV_REALM_COMPARE(buildings);
  OV_REALM_COMPARE(interiors);
  OV_REALM_COMPARE(indoor_graphs);
  OV_REALM_COMPARE(persons);
  OV_REALM_COMPARE(households);
  OV_REALM_COMPARE(nets);
  OV_REALM_COMPARE(way_graph);
  OV_REALM_COMPARE(place_spots);
  OV_REALM_COMPARE(link_lists);
  OV_REALM_COMPARE(index_pairs);
  OV_REALM_COMPARE(discovery_sites);
  OV_REALM_COMPARE(camp_sites);
  OV_REALM_COMPARE(caves);
  OV_REALM_COMPARE(level_grid);
  OV_REALM_COMPARE(waters);
  OV_REALM_COMPARE(landings);
  OV_REALM_COMPARE(wall_lines);
  OV_REALM_COMPARE(wall_rings);
  OV_REALM_COMPARE(herds);
  OV_REALM_COMPARE(line_pieces);
  OV_REALM_COMPARE(building_rects);
  OV_REALM_COMPARE(way_nodes);
  OV_REALM_COMPARE(named_points);
  OV_REALM_COMPARE(sites);
  OV_REALM_COMPARE(places_trade);
  // This list and the next are in no section; they are derived from the `place` of each person and
  // household, so a difference here points to that derivation.
  OV_REALM_COMPARE(places_persons);
  OV_REALM_COMPARE(places_households);
#undef OV_REALM_COMPARE
  // An empty result means that no compared member differs.
  return {};
}

// ---- Builder ---------------------------------------------------------------------------------------------

std::uint32_t RealmBuilder::text(std::string_view text) { return realm_text(realm_, text); }

std::uint32_t RealmBuilder::add_place(RealmPlace place) {
  // Whatever building run the place brings along is replaced in build().
  realm_.places.push_back(std::move(place));
  return static_cast<std::uint32_t>(realm_.places.size() - 1);
}

std::uint32_t RealmBuilder::add_building(std::uint32_t place, RealmBuilding building) {
  // The argument overrides the place stored in the building. The index is not checked here, so a
  // test can add a building that belongs to no place.
  building.place = place;
  realm_.buildings.push_back(std::move(building));
  return static_cast<std::uint32_t>(realm_.buildings.size() - 1);
}

std::uint32_t RealmBuilder::add_interior(std::uint32_t building, RealmInterior interior, IndoorGraph graph) {
  const auto index = static_cast<std::uint32_t>(realm_.interiors.size());
  realm_.interiors.push_back(std::move(interior));
  // Keeps graph i belonging to interior i: with three interiors the graphs are brought to two, and
  // the new one then lands at index 2.
  realm_.indoor_graphs.resize(realm_.interiors.size() - 1);
  realm_.indoor_graphs.push_back(std::move(graph));
  // Links the building to its interior, so the building has to be added first; at() throws for an
  // unknown index.
  realm_.buildings.at(building).interior = index;
  return index;
}

std::uint32_t RealmBuilder::add_household(std::uint32_t place, Household household) {
  household.place = place;
  realm_.households.push_back(std::move(household));
  return static_cast<std::uint32_t>(realm_.households.size() - 1);
}

std::uint32_t RealmBuilder::add_person(std::uint32_t household, RealmPerson person) {
  const auto index = static_cast<std::uint32_t>(realm_.persons.size());
  // Looked up before anything is changed, so an unknown household throws and leaves the builder as
  // it was.
  Household& h = realm_.households.at(household);
  person.household = household;
  // The place is taken from the household and the person is entered among its members, so the
  // three records agree whatever the given person held.
  person.place = h.place;
  h.members.push_back(index);
  realm_.persons.push_back(std::move(person));
  return index;
}

Realm RealmBuilder::build() const {
  // Works on a copy, so the builder can take more records and be built again.
  Realm r = realm_;
  // Each place's run: where its buildings start and how many follow, one after the other.
  std::vector<bool> started(r.places.size(), false);
  // Marks places whose run has ended. A run is only a start and a count, so a building that turned
  // up later could not be included.
  std::vector<bool> closed(r.places.size(), false);
  for (RealmPlace& p : r.places) {
    p.first_building = 0;
    p.building_count = 0;
  }
  std::optional<std::uint32_t> current;
  for (std::size_t j = 0; j < r.buildings.size(); ++j) {
    const std::uint32_t place = r.buildings[j].place;
    if (place >= r.places.size()) continue;  // kept as given: a file whose checks fail
    if (current != place) {
      if (current) closed[*current] = true;
      // Buildings of places 0, 0, 1 give place 0 the run 0 + 2 and place 1 the run 2 + 1. A
      // further building of place 0 stops the program here, as that place was closed when place 1
      // began.
      if (closed[place]) ov_base::fatal("the buildings of place {} are not added one after the other", place);
      current = place;
    }
    if (!started[place]) {
      started[place] = true;
      r.places[place].first_building = static_cast<std::uint32_t>(j);
    }
    ++r.places[place].building_count;
  }
  // Gives each place a net, an empty one where the test supplied none. Nets beyond the number of
  // places are kept.
  if (r.nets.size() < r.places.size()) r.nets.resize(r.places.size());
  if (r.way_nodes.size() < r.way_graph.nodes.size()) {
    const std::size_t from = r.way_nodes.size();
    r.way_nodes.resize(r.way_graph.nodes.size());
    // Only the nodes added by the resize are set, each referring to itself; those the test
    // supplied stay as they are.
    for (std::size_t i = from; i < r.way_nodes.size(); ++i) r.way_nodes[i].first = static_cast<std::uint32_t>(i);
  }
  if (r.indoor_graphs.size() < r.interiors.size()) r.indoor_graphs.resize(r.interiors.size());
  // Trade records are optional as a whole: with none the list stays empty, but a single one makes
  // it grow to an entry for each place.
  if (!r.places_trade.empty() && r.places_trade.size() < r.places.size()) r.places_trade.resize(r.places.size());
  // The per-place lists as the decoder builds them, so that build() compares equal to the decoded record.
  r.places_persons.assign(r.places.size(), {});
  r.places_households.assign(r.places.size(), {});
  for (std::size_t k = 0; k < r.persons.size(); ++k) {
    // A person whose place is out of range appears in no list. The loop runs upwards, so each
    // place's list is in ascending person order.
    if (r.persons[k].place < r.places.size())
      r.places_persons[r.persons[k].place].push_back(static_cast<std::uint32_t>(k));
  }
  for (std::size_t h = 0; h < r.households.size(); ++h) {
    if (r.households[h].place < r.places.size()) {
      r.places_households[r.households[h].place].push_back(static_cast<std::uint32_t>(h));
    }
  }
  return r;
}

std::vector<std::uint8_t> RealmBuilder::file() const { return encode_realm(build()); }

std::shared_ptr<const Realm> RealmBuilder::decode() const {
  // Goes through the real bytes, so the result holds the values as stored, rounded to centimetres
  // and the other steps. A test that needs exact equality has to choose values that survive this.
  auto realm = decode::decode_realm(file());
  if (!realm) {
    // A realm that fails to decode stops the program with the decoder's message, so callers need
    // not check for a null result.
    ov_base::fatal("the built realm does not decode: {} (see realm_writer.hpp on the shortest records)", realm.error());
  }
  return std::make_shared<const Realm>(std::move(*realm));
}

}  // namespace ov_realm::sample
