// Readers of the sections about places, buildings, interiors, indoor graphs, persons and households.
#include "ov_realm/decode.hpp"
#include "ov_realm/internal/quick_fields.hpp"
#include "ov_realm/internal/sections.hpp"

#include <fmt/format.h>

namespace ov_realm::internal {

using read::Cursor;

namespace {

// The bytes don't say whether a second name is present, so `tagged` has to match the list being
// read. Only `tagged_areas` passes true; with false, `kind_b` keeps the value it had and the
// outline follows `kind` directly.
Status read_area(Cursor& c, PlaceArea& a, bool tagged) {
  OV_TRY(a.kind, c.name());
  if (tagged) {
    OV_TRY(a.kind_b, c.name());
  }
  OV_TRY(a.outline, c.path());
  return {};
}

// The fields carry no tags or lengths of their own, so the order of the reads is the layout.
// Moving, adding or dropping one read shifts every later field of this place and of the places
// after it.
Status read_place(Cursor& c, RealmPlace& p) {
  OV_TRY(p.name, c.name());
  OV_TRY(p.kind, c.name());
  OV_TRY(p.label_c, c.name());
  OV_TRY(p.label_d, c.name());
  OV_TRY(p.centre, c.point());
  OV_TRY(p.radius, c.ucm());
  OV_TRY(p.first_building, c.u32());
  OV_TRY(p.building_count, c.u32());
  OV_TRY(p.lanes, read_list<PlaceLane>(c, 3, [&](PlaceLane& l) -> Status {
           OV_TRY(l.kind, c.name());
           OV_TRY(l.width, c.ucm());
           OV_TRY(l.line, c.path());
           return {};
         }));
  OV_TRY(p.areas, read_list<PlaceArea>(c, 2, [&](PlaceArea& a) { return read_area(c, a, false); }));
  OV_TRY(p.shapes, read_list<PlaceShape>(c, 3, [&](PlaceShape& s) -> Status {
           OV_TRY(s.outline, c.path());
           OV_TRY(s.label, c.name());
           // One byte says which optional parts follow, in bit order. With 3 the mark comes first
           // and then the trail; with 2 the trail comes straight after the byte and `has_mark` is
           // not touched. Bits above the second are ignored.
           OV_TRY(const std::uint8_t flags, c.u8());
           if (flags & 1) {
             s.has_mark = true;
             OV_TRY(s.mark, c.point());
           }
           if (flags & 2) {
             OV_TRY(s.trail, c.path());
           }
           return {};
         }));
  // Same record as `areas`, kept as a list of its own; only the position in the bytes tells the
  // two apart.
  OV_TRY(p.fields, read_list<PlaceArea>(c, 2, [&](PlaceArea& a) { return read_area(c, a, false); }));
  OV_TRY(p.tagged_areas, read_list<PlaceArea>(c, 3, [&](PlaceArea& a) { return read_area(c, a, true); }));
  OV_TRY(p.outlines_a, read_list<Path>(c, 1, [&](Path& path) -> Status {
           OV_TRY(path, c.path());
           return {};
         }));
  OV_TRY(p.outlines_b, read_list<Path>(c, 1, [&](Path& path) -> Status {
           OV_TRY(path, c.path());
           return {};
         }));
  OV_TRY(p.marks, read_list<PlaceMark>(c, 4, [&](PlaceMark& m) -> Status {
           OV_TRY(m.number, c.u32());
           OV_TRY(m.at, c.point());
           OV_TRY(m.line, c.path());
           return {};
         }));
  OV_TRY(p.bands, read_list<PlaceBand>(c, 2, [&](PlaceBand& b) -> Status {
           OV_TRY(b.width, c.ucm());
           OV_TRY(b.line, c.path());
           return {};
         }));
  OV_TRY(p.extra_int, c.i32());
  return {};
}

Status read_building(Cursor& c, RealmBuilding& b) {
  OV_TRY(b.place, c.u32());
  OV_TRY(b.kind, c.name());
  OV_TRY(b.label, c.name());
  OV_TRY(b.trade, c.name());
  // Four fixed bytes rather than a varint, unlike the plain numbers around it.
  OV_TRY(b.tag_bits, c.u32le());
  OV_TRY(b.origin.x, c.cm());
  OV_TRY(b.origin.z, c.cm());
  OV_TRY(b.rot_cos, c.unit());
  OV_TRY(b.rot_sin, c.unit());
  OV_TRY(b.base_height, c.cm());
  OV_TRY(b.footprint_offset.x, c.cm());
  OV_TRY(b.footprint_offset.z, c.cm());
  OV_TRY(b.footprint_size.x, c.cm());
  OV_TRY(b.footprint_size.z, c.cm());
  OV_TRY(b.extra_height, c.cm());
  OV_TRY(b.size_a, c.ucm());
  OV_TRY(b.size_b, c.ucm());
  // The five booleans are packed in a varint, which takes one byte as long as the value is below
  // 128. A value of 19 (16 + 2 + 1) sets `flag_0`, `flag_1` and `flag_4`. Higher bits are dropped
  // without an error.
  OV_TRY(const std::uint64_t flags, c.varint());
  b.flag_0 = (flags & 1) != 0;
  b.flag_1 = (flags & 2) != 0;
  b.flag_2 = (flags & 4) != 0;
  b.flag_3 = (flags & 8) != 0;
  b.flag_4 = (flags & 16) != 0;
  OV_TRY(b.interior, c.opt());
  return {};
}

// Both minimum edges come before both maximum edges. Nothing here compares them, so a rectangle
// with `min_x` above `max_x` is passed on as read. `quick_room` spells out the same four reads, so
// a change of order has to be made there too.
Status read_rect(Cursor& c, Rect& r) {
  OV_TRY(r.min_x, c.cm());
  OV_TRY(r.min_z, c.cm());
  OV_TRY(r.max_x, c.cm());
  OV_TRY(r.max_z, c.cm());
  return {};
}

// The quick readings of the three lists that fill most of a large interiors section: true, having read
// the record and moved past it; false leaves it to the checked reads below, which write every field again.
// Each bound is eight bytes for each varint field plus the record's fixed-size fields.
bool quick_room(Cursor& c, InteriorRoom& r) {
  // Eight varints (the label, four edges, floor, top and link) and three single bytes: 8 * 8 + 3 =
  // 67 bytes. A field added to the room has to be added to this sum as well, since the reads below
  // rely on it instead of testing the end each time.
  QuickFields q(c, 8 * 8 + 3);
  // Returning here is not a failure: near the end of the bytes at hand the room is simply read by
  // the checked path, which also words the error if there is one.
  if (!q.usable()) return false;
  r.label = q.name();
  r.byte_a = q.u8();
  r.byte_b = q.u8();
  r.area.min_x = q.cm();
  r.area.min_z = q.cm();
  r.area.max_x = q.cm();
  r.area.max_z = q.cm();
  r.floor = q.cm();
  r.top = q.cm();
  r.room_flag = q.boolean();
  r.link = q.i32();
  // The verdict on all the reads above comes only here, so on false the room may already hold
  // values that mean nothing. That is harmless only as long as the checked path assigns each of
  // the same fields.
  return q.finish(c);
}

bool quick_fixture(Cursor& c, InteriorFixture& f) {
  // Nine varints (the kind, three coordinates, three sizes and two references) and six fixed
  // bytes: one for the turn, four for `tag_bits` and one for the flags. That makes 78.
  QuickFields q(c, 9 * 8 + 6);
  if (!q.usable()) return false;
  f.kind = q.name();
  f.at = q.point3();
  f.turn = q.u8();
  f.width = q.ucm();
  f.height = q.ucm();
  f.depth = q.ucm();
  f.tag_bits = q.u32le();
  f.ref_a = q.i32();
  f.ref_b = q.i32();
  // The same two masks stand in the checked read in `read_interior`. Both have to change together,
  // or a fixture's flags would depend on which path happened to read it.
  const std::uint8_t flags = q.u8();
  f.solid = (flags & 1) != 0;
  f.exempt = (flags & 2) != 0;
  return q.finish(c);
}

bool quick_interior_spot(Cursor& c, InteriorSpot& s) {
  // Twelve varints (two names, three coordinates, four numbers, two coordinates of `point_b` and
  // its height) and five fixed bytes, two for each direction component and one for the flag: 101
  // in all.
  QuickFields q(c, 12 * 8 + 5);
  if (!q.usable()) return false;
  s.activity = q.name();
  s.work = q.name();
  s.at = q.point3();
  s.dir_x = q.unit();
  s.dir_z = q.unit();
  s.room = q.i32();
  s.value_a = q.i32();
  s.value_b = q.i32();
  s.fixture = q.i32();
  s.point_b = q.point();
  s.height_b = q.cm();
  s.spot_flag = q.boolean();
  return q.finish(c);
}

// Reads one interior: a short head, then eleven lists one after another. Rooms, fixtures and spots
// try a quick reading first and fall back to checked reads record by record, so one record that
// the quick reading declines does not slow down the others.
Status read_interior(Cursor& c, RealmInterior& in) {
  OV_TRY(in.code, c.u32());
  OV_TRY(in.open_flag, c.boolean());
  OV_CHECK(read_rect(c, in.bounds));
  OV_TRY(in.rooms, read_list<InteriorRoom>(c, 10, [&](InteriorRoom& r) -> Status {
           // The quick and the checked reading must take the same fields in the same order. Which
           // one runs depends on the bytes at hand, so a difference between them would show up
           // only for some records.
           if (quick_room(c, r)) [[likely]]
             return {};
           OV_TRY(r.label, c.name());
           OV_TRY(r.byte_a, c.u8());
           OV_TRY(r.byte_b, c.u8());
           OV_CHECK(read_rect(c, r.area));
           OV_TRY(r.floor, c.cm());
           OV_TRY(r.top, c.cm());
           OV_TRY(r.room_flag, c.boolean());
           OV_TRY(r.link, c.i32());
           return {};
         }));
  OV_TRY(in.floors, read_list<InteriorFloor>(c, 7, [&](InteriorFloor& f) -> Status {
           OV_CHECK(read_rect(c, f.area));
           OV_TRY(f.height_start, c.cm());
           OV_TRY(f.height_end, c.cm());
           OV_TRY(f.axis, c.u8());
           return {};
         }));
  OV_TRY(in.walls, read_list<InteriorWall>(c, 8, [&](InteriorWall& w) -> Status {
           OV_TRY(w.from, c.point());
           OV_TRY(w.to, c.point());
           OV_TRY(w.bottom, c.cm());
           OV_TRY(w.top, c.cm());
           OV_TRY(w.thickness, c.ucm());
           OV_TRY(w.kind, c.name());
           return {};
         }));
  OV_TRY(in.openings, read_list<InteriorOpening>(c, 18, [&](InteriorOpening& o) -> Status {
           OV_TRY(o.code, c.u8());
           OV_TRY(o.at, c.point3());
           OV_TRY(o.facing, c.u8());
           OV_TRY(o.width, c.ucm());
           OV_TRY(o.height, c.ucm());
           OV_TRY(o.hinge, c.point());
           OV_TRY(const std::uint8_t swing, c.u8());
           // The byte 255 is what -1 looks like in eight bits and gives -1. Every other byte, 0
           // included, gives 1, so the result is never zero.
           o.swing = swing == 255 ? -1 : 1;
           OV_TRY(const std::uint64_t amount, c.varint());
           // The factor is 1/4096, so 4096 becomes 1.0 and 1024 becomes 0.25. Being a power of
           // two, it adds no rounding of its own.
           o.amount = static_cast<double>(amount) * 0.000244140625;
           OV_TRY(const std::uint8_t flags, c.u8());
           o.lit = (flags & 1) != 0;
           o.flag_b = (flags & 2) != 0;
           OV_TRY(o.label, c.name());
           OV_TRY(o.side_a, c.i32());
           OV_TRY(o.side_b, c.i32());
           OV_TRY(o.name_b, c.name());
           OV_TRY(o.name_c, c.name());
           OV_TRY(o.code_b, c.u8());
           return {};
         }));
  OV_TRY(in.fixtures, read_list<InteriorFixture>(c, 14, [&](InteriorFixture& f) -> Status {
           if (quick_fixture(c, f)) [[likely]]
             return {};
           OV_TRY(f.kind, c.name());
           OV_TRY(f.at, c.point3());
           OV_TRY(f.turn, c.u8());
           OV_TRY(f.width, c.ucm());
           OV_TRY(f.height, c.ucm());
           OV_TRY(f.depth, c.ucm());
           OV_TRY(f.tag_bits, c.u32le());
           OV_TRY(f.ref_a, c.i32());
           OV_TRY(f.ref_b, c.i32());
           OV_TRY(const std::uint8_t flags, c.u8());
           f.solid = (flags & 1) != 0;
           f.exempt = (flags & 2) != 0;
           return {};
         }));
  OV_TRY(in.markers, read_list<InteriorMarker>(c, 8, [&](InteriorMarker& m) -> Status {
           OV_TRY(m.code, c.u8());
           OV_TRY(m.label, c.name());
           OV_TRY(m.at, c.point3());
           OV_TRY(m.value_a, c.i32());
           OV_TRY(m.value_b, c.i32());
           OV_TRY(m.count, c.u32());
           return {};
         }));
  OV_TRY(in.fires, read_list<InteriorFire>(c, 9, [&](InteriorFire& f) -> Status {
           OV_TRY(f.kind, c.name());
           OV_TRY(f.at, c.point3());
           OV_TRY(f.value_a, c.i32());
           OV_TRY(f.radius, c.ucm());
           OV_TRY(const std::uint64_t strength, c.varint());
           // Stored in thousandths: 1500 becomes 1.5.
           f.strength = static_cast<double>(strength) / 1000.0;
           OV_TRY(f.value_b, c.i32());
           OV_TRY(f.value_c, c.i32());
           return {};
         }));
  OV_TRY(in.spots, read_list<InteriorSpot>(c, 18, [&](InteriorSpot& s) -> Status {
           if (quick_interior_spot(c, s)) [[likely]]
             return {};
           OV_TRY(s.activity, c.name());
           OV_TRY(s.work, c.name());
           OV_TRY(s.at, c.point3());
           OV_TRY(s.dir_x, c.unit());
           OV_TRY(s.dir_z, c.unit());
           OV_TRY(s.room, c.i32());
           OV_TRY(s.value_a, c.i32());
           OV_TRY(s.value_b, c.i32());
           // `room` and `fixture` are taken as signed numbers and are not compared here with the
           // lengths of the lists read above.
           OV_TRY(s.fixture, c.i32());
           OV_TRY(s.point_b, c.point());
           OV_TRY(s.height_b, c.cm());
           OV_TRY(s.spot_flag, c.boolean());
           return {};
         }));
  OV_TRY(in.groups, read_list<InteriorGroup>(c, 4, [&](InteriorGroup& g) -> Status {
           OV_TRY(g.first, c.u32());
           OV_TRY(g.second, c.u32());
           OV_TRY(g.label, c.name());
           // The inner list reads from the same cursor as the outer one, so the members lie inside
           // their group's record, and the next group starts right after the last member.
           OV_TRY(g.members, read_list<std::uint32_t>(c, 1, [&](std::uint32_t& m) -> Status {
                    OV_TRY(m, c.u32());
                    return {};
                  }));
           return {};
         }));
  OV_TRY(in.posts, read_list<InteriorPost>(c, 5, [&](InteriorPost& p) -> Status {
           OV_TRY(p.centre, c.point());
           OV_TRY(p.side, c.ucm());
           OV_TRY(p.bottom, c.cm());
           OV_TRY(p.top, c.cm());
           return {};
         }));
  OV_TRY(in.zones, read_list<Rect>(c, 4, [&](Rect& r) { return read_rect(c, r); }));
  OV_TRY(in.dots, read_list<InteriorDot>(c, 5, [&](InteriorDot& d) -> Status {
           OV_TRY(d.at, c.point3());
           OV_TRY(d.code, c.u8());
           OV_TRY(d.size, c.ucm());
           return {};
         }));
  return {};
}

// The nodes have to come first, because the adjacency is read for exactly `g.nodes.size()` nodes.
Status read_indoor_graph(Cursor& c, IndoorGraph& g) {
  OV_TRY(g.nodes, c.path3(4));
  OV_TRY(const std::uint64_t tag_count, c.count(2));
  g.tagged.resize(tag_count);
  // Starting at zero makes the first difference the node number itself. It must stay outside the
  // loop, since each tag builds on the one before.
  std::uint32_t node = 0;
  for (IndoorTag& t : g.tagged) {
    OV_TRY(const std::uint32_t difference, c.u32());
    // Differences 5, 0 and 3 give nodes 5, 5 and 8, so one node can carry several tags. Thanks to
    // the wrap, a difference of 2^32 - 1 steps back by one, which lets the list go down as well as
    // up.
    node += difference;  // modulo 2^32
    t.node = node;
    OV_TRY(t.tag, c.u32());
  }
  // The 0 and the null pointer go together: these edges carry no flags, unlike those in
  // `read_way_graph`, which passes 1 and keeps them.
  OV_CHECK(decode::read_adjacency_into(c, g.nodes.size(), 0, g.offsets, g.neighbours, nullptr));
  OV_TRY(g.entries, read_list<IndoorEntry>(c, 5, [&](IndoorEntry& e) -> Status {
           OV_TRY(e.value, c.i32());
           OV_TRY(e.node, c.u32());
           OV_TRY(e.at, c.point());
           OV_TRY(e.extra, c.u32());
           return {};
         }));
  return {};
}

Status read_person(Cursor& c, RealmPerson& p) {
  OV_TRY(p.id, c.u32le());
  OV_TRY(p.name, c.name());
  OV_TRY(p.name_b, c.name());
  OV_TRY(const std::uint8_t flag_a, c.u8());
  // Compares with 1 instead of masking a bit, so 3 gives false although its lowest bit is set.
  p.flag_a = flag_a == 1;
  OV_TRY(p.age, c.u8());
  // Only 0 to 3 pass. A 4 ends the reading with "age 4", which fails the whole section and not
  // just this person.
  if (p.age > 3) return std::unexpected(fmt::format("age {}", p.age));
  OV_TRY(p.day_order, c.u8());
  OV_TRY(p.role, c.name());
  OV_TRY(p.name_d, c.name());
  OV_TRY(p.name_e, c.name());
  OV_TRY(p.place, c.u32());
  OV_TRY(p.household, c.u32());
  OV_TRY(p.kin, c.name());
  // Both values are in thousandths, but the first is signed and the second is not: `value_a` runs
  // from -32.768 to 32.767 and `value_b` from 0 to 65.535. Swapping the two reads would turn
  // negative values into large positive ones.
  OV_TRY(const std::int16_t value_a, c.i16());
  p.value_a = static_cast<double>(value_a) / 1000.0;
  OV_TRY(const std::uint16_t value_b, c.u16());
  p.value_b = static_cast<double>(value_b) / 1000.0;
  OV_TRY(p.fiddler, c.boolean());
  return {};
}

Status read_household(Cursor& c, Household& h) {
  OV_TRY(h.place, c.u32());
  OV_TRY(h.value_a, c.u32());
  OV_TRY(h.value_b, c.u32());
  OV_TRY(h.value_c, c.i32());
  OV_TRY(h.name_a, c.name());
  OV_TRY(h.value_d, c.i32());
  OV_TRY(h.name_b, c.name());
  OV_TRY(h.flag, c.boolean());
  // The members are plain numbers; whether they name an existing person is not tested here,
  // although the persons have already been read by then.
  OV_TRY(h.members, read_list<std::uint32_t>(c, 1, [&](std::uint32_t& m) -> Status {
           OV_TRY(m, c.u32());
           return {};
         }));
  return {};
}

}  // namespace

// The list is built apart and assigned once it is complete, so a place that fails to read leaves
// `realm.places` as it was. The other readers with a single list work the same way.
Status read_places(Cursor& c, Realm& realm) {
  OV_TRY(realm.places, read_list<RealmPlace>(c, 20, [&](RealmPlace& p) { return read_place(c, p); }));
  return {};
}

Status read_buildings(Cursor& c, Realm& realm) {
  OV_TRY(realm.buildings, read_list<RealmBuilding>(c, 20, [&](RealmBuilding& b) { return read_building(c, b); }));
  return {};
}

Status read_interiors(Cursor& c, Realm& realm) {
  OV_TRY(realm.interiors, read_list<RealmInterior>(c, 10, [&](RealmInterior& in) { return read_interior(c, in); }));
  return {};
}

Status read_indoor_graphs(Cursor& c, Realm& realm) {
  OV_TRY(realm.indoor_graphs, read_list<IndoorGraph>(c, 4, [&](IndoorGraph& g) { return read_indoor_graph(c, g); }));
  return {};
}

// The section holds two lists that belong together. Both are read into locals first, so an error
// among the households does not leave new persons beside old households.
Status read_people(Cursor& c, Realm& realm) {
  OV_TRY(auto persons, read_list<RealmPerson>(c, 20, [&](RealmPerson& p) { return read_person(c, p); }));
  OV_TRY(auto households, read_list<Household>(c, 10, [&](Household& h) { return read_household(c, h); }));
  realm.persons = std::move(persons);
  realm.households = std::move(households);
  return {};
}

}  // namespace ov_realm::internal
