// Readers of the string table, the header, the graphs, the spots and the sections of the open land.
#include "ov_base/bytes.hpp"
#include "ov_base/utf8.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/internal/sections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace ov_realm::internal {

using read::Cursor;

namespace {

// Gives `c.path()` the shape that `read_list` calls for: an element to fill and a status to
// return.
Status read_path_into(Cursor& c, Path& path) {
  OV_TRY(path, c.path());
  return {};
}

// Reads a spot as `read_spot` does, with plain pointers over bytes already out, when at least 96 are out
// (more than a spot can take with every varint ending within eight bytes), each varint ends within eight
// bytes and each value passes its check: true, having moved past it. False, having moved and written
// nothing, leaves it to `read_spot`, which gives the same spot or the error. The place spots are most of
// a large realm's last section, which the reading in order reads after the inflate has ended.
bool quick_spot(Cursor& c, Spot& s) {
  const std::span<const std::uint8_t> out = c.out();
  const std::uint8_t* at = out.data() + c.position();
  // The most a spot can take here is eight varints of eight bytes, two bytes of heading and one of
  // flags, 67 in all. One test up front therefore covers every read below, and a new field has to
  // fit into what is left of the 96.
  if (out.data() + out.size() - at < 96) return false;
  // Failures are gathered here and tested once at the end, not after each read. After a failure
  // the values mean nothing, but the reads stay inside the 96 bytes, since a varint that did not
  // end moves `at` by zero.
  bool ok = true;
  const auto varint = [&] [[gnu::always_inline]] {
    // A first byte below 0x80 is a complete varint, so 0x7F is 127 and takes one byte. Longer ones
    // go through the loader, whose length of 0 means that no end was found within its reach.
    if (*at < 0x80) [[likely]]
      return static_cast<std::uint64_t>(*at++);
    const ov_base::ShortVarint v = ov_base::load_short_varint(at);
    ok &= v.length != 0;
    at += v.length;
    return v.value;
  };
  const auto cm = [&] [[gnu::always_inline]] { return Cursor::metres(Cursor::unzigzag(varint())); };
  const auto name = [&] [[gnu::always_inline]] {
    const std::uint64_t v = varint();
    // A name is a number into the string table and must be below the count of strings; with an
    // empty table every name fails. The test is made on the full 64 bits, because after the cast
    // 2^32 + 1 would look like 1.
    ok &= v <= 0xFFFFFFFFull && v < c.string_count();
    return static_cast<std::uint32_t>(v);
  };
  const double x = cm();
  const double z = cm();
  // Two fixed bytes, not a varint, which is why `at` moves by two by hand. The turn into radians
  // waits until the spot is accepted.
  const auto heading = static_cast<std::int16_t>(ov_base::load_u16le(at));
  at += 2;
  const std::uint32_t kind = name();
  const std::int64_t number = Cursor::unzigzag(varint());
  // Tested as 64 bits before the cast at the end narrows it. Zigzag lets negative numbers through,
  // so both limits are needed.
  ok &= number >= INT32_MIN && number <= INT32_MAX;
  const std::uint8_t flags = *at++;
  // The optional parts wait in locals for a reason. After a varint that did not end, the flags
  // byte may be read from the wrong place, and an `alt_name` written because of it would stay in
  // the spot, since `read_spot` never clears a part whose bit is unset.
  std::optional<std::uint32_t> alt_name;
  if (flags & 2) alt_name = name();
  std::optional<Point> alt_point;
  if (flags & 4) {
    // x is taken into a local first so that it is read ahead of z, the order in which the two lie
    // in the bytes.
    const double ax = cm();
    alt_point = Point{ax, cm()};
  }
  std::optional<double> extra;
  if (flags & 8) extra = cm();
  // Nothing above has touched `s` or the cursor, so `read_spot` can start again at the first byte
  // of the spot.
  if (!ok) return false;
  s.position = {x, z};
  s.heading = Cursor::radians(heading);
  s.kind = kind;
  s.number = static_cast<std::int32_t>(number);
  s.flag = (flags & 1) != 0;
  if (alt_name) s.alt_name = alt_name;
  if (alt_point) s.alt_point = alt_point;
  if (extra) s.extra = extra;
  // The new position counts from the start of `out`, not from the start of this spot, just as
  // `c.position()` was added to `out.data()` at the top.
  c.skip_to(static_cast<std::uint64_t>(at - out.data()), out.size());
  return true;
}

// The checked reads below define the layout and produce the error text; `quick_spot` has to follow
// them field by field, flags included.
Status read_spot(Cursor& c, Spot& s) {
  if (quick_spot(c, s)) [[likely]]
    return {};
  OV_TRY(s.position, c.point());
  OV_TRY(s.heading, c.angle());
  OV_TRY(s.kind, c.name());
  OV_TRY(s.number, c.i32());
  // The lowest bit is a value in itself, while the next three say which parts follow. Flags of 11
  // (8 + 2 + 1) set `flag` and are followed by a name and the extra height or length in centimetre
  // form, with no point between them.
  OV_TRY(const std::uint8_t flags, c.u8());
  s.flag = (flags & 1) != 0;
  if (flags & 2) {
    OV_TRY(s.alt_name, c.name());
  }
  if (flags & 4) {
    OV_TRY(s.alt_point, c.point());
  }
  if (flags & 8) {
    OV_TRY(s.extra, c.cm());
  }
  return {};
}

std::expected<std::vector<Spot>, std::string> read_spots(Cursor& c) {
  return read_list<Spot>(c, 7, [&](Spot& s) { return read_spot(c, s); });
}

// The key stands directly before its spot, one spot to a key. Repeated keys are kept in order, not
// merged or refused.
std::expected<std::vector<KeyedSpot>, std::string> read_keyed(Cursor& c) {
  return read_list<KeyedSpot>(c, 8, [&](KeyedSpot& k) -> Status {
    OV_TRY(k.key, c.u32());
    return read_spot(c, k.spot);
  });
}

// Differs from `read_keyed` in that a key is followed by a whole list, which may be empty, instead
// of one spot.
std::expected<std::vector<KeyedSpotList>, std::string> read_groups(Cursor& c) {
  return read_list<KeyedSpotList>(c, 2, [&](KeyedSpotList& g) -> Status {
    OV_TRY(g.key, c.u32());
    OV_TRY(g.spots, read_spots(c));
    return {};
  });
}

// Sixteen parts in a fixed order, and nothing in the bytes names them. An empty part still has to
// be read in its turn, because skipping it would hand its bytes to the next one. The numbers in
// the field names follow that order.
Status read_place_spots_entry(Cursor& c, PlaceSpots& p) {
  OV_TRY(p.keyed_1, read_keyed(c));
  OV_TRY(p.groups_2, read_groups(c));
  OV_TRY(p.keyed_3, read_keyed(c));
  OV_TRY(p.spots_4, read_spots(c));
  OV_TRY(p.spots_5, read_spots(c));
  // A list of lists: each set brings its own length, so sets of different sizes, empty ones
  // included, can stand side by side.
  OV_TRY(p.spot_sets_6, read_list<std::vector<Spot>>(c, 1, [&](std::vector<Spot>& set) -> Status {
           OV_TRY(set, read_spots(c));
           return {};
         }));
  OV_TRY(p.spots_7, read_spots(c));
  OV_TRY(p.spots_8, read_spots(c));
  OV_TRY(p.spots_9, read_spots(c));
  OV_TRY(p.spots_10, read_spots(c));
  OV_TRY(p.spots_11, read_spots(c));
  OV_TRY(p.groups_12, read_groups(c));
  OV_TRY(p.groups_13, read_groups(c));
  OV_TRY(p.clusters_14, read_list<SpotCluster>(c, 17, [&](SpotCluster& k) -> Status {
           OV_TRY(k.key, c.u32());
           OV_TRY(k.first, read_spots(c));
           OV_TRY(k.second, read_spots(c));
           // After the two lists come two single spots that are always present and have no count
           // in front. The status of the last one becomes the status of the cluster.
           OV_CHECK(read_spot(c, k.spot_a));
           return read_spot(c, k.spot_b);
         }));
  OV_TRY(p.markers_15, read_list<SpotMarker>(c, 10, [&](SpotMarker& m) -> Status {
           OV_TRY(m.label, c.name());
           OV_TRY(m.position, c.point());
           OV_TRY(m.u, c.unit());
           OV_TRY(m.v, c.unit());
           OV_TRY(m.length, c.ucm());
           OV_TRY(m.number, c.i32());
           return {};
         }));
  OV_TRY(p.keyed_16, read_keyed(c));
  return {};
}

// Reads a cave in the order of its bytes. The tunnel is the unusual part, as its points and its
// radii are stored apart and joined here.
Status read_cave(Cursor& c, Cave& cave) {
  OV_TRY(cave.name, c.name());
  OV_TRY(cave.position, c.point());
  OV_TRY(const std::vector<Point3> points, c.path3(3));
  // Sized from the points before the radii are read, because the radii have no count of their own:
  // the loop below reads exactly one for each point.
  cave.tunnel.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    cave.tunnel[i].x = points[i].x;
    cave.tunnel[i].y = points[i].y;
    cave.tunnel[i].z = points[i].z;
  }
  // All radii come after all points, not beside them. With three points the bytes hold the three
  // points and then three radii, so this loop cannot be merged with the one above.
  for (TunnelPoint& t : cave.tunnel) {
    OV_TRY(t.radius, c.ucm());
  }
  OV_TRY(cave.nodes, read_list<CaveNode>(c, 7, [&](CaveNode& n) -> Status {
           OV_TRY(n.at, c.point3());
           OV_TRY(n.size_a, c.ucm());
           OV_TRY(n.code, c.u8());
           OV_TRY(n.size_b, c.ucm());
           return {};
         }));
  OV_TRY(cave.camp_links, read_list<CampLink>(c, 2, [&](CampLink& l) -> Status {
           OV_TRY(l.camp, c.u32());
           OV_TRY(l.active, c.boolean());
           return {};
         }));
  OV_TRY(cave.spawns, read_list<CaveSpawn>(c, 5, [&](CaveSpawn& s) -> Status {
           OV_TRY(s.at, c.point3());
           OV_TRY(s.size, c.u8());
           // Sizes 0, 1 and 2 pass. The test stands before the flag is read, so the error is about
           // the size even if the bytes end right after it.
           if (s.size > 2) return std::unexpected(fmt::format("size {}", s.size));
           OV_TRY(s.flag, c.boolean());
           return {};
         }));
  OV_TRY(cave.marks, read_list<CaveMark>(c, 4, [&](CaveMark& m) -> Status {
           OV_TRY(m.at, c.point3());
           OV_TRY(const std::uint8_t strength, c.u8());
           // Stored in hundredths: 100 becomes 1.0. The byte is not capped at 100, so values up to
           // 2.55 can come out.
           m.strength = static_cast<double>(strength) / 100.0;
           return {};
         }));
  OV_TRY(cave.item, c.name());
  OV_TRY(const bool has_extent, c.boolean());
  if (has_extent) {
    // Filled apart and stored once all three lengths are read, so `cave.extent` is either unset or
    // complete.
    CaveExtent e;
    OV_TRY(e.a, c.ucm());
    OV_TRY(e.b, c.ucm());
    OV_TRY(e.c, c.ucm());
    cave.extent = e;
  }
  OV_TRY(cave.outline, c.path());
  return {};
}

// Reads the fixed part of a herd and then up to five optional parts, each present only when its
// bit in the flags is set.
Status read_herd(Cursor& c, Herd& h) {
  OV_TRY(h.kind, c.u8());
  // Accepts 0 to 14; a 15 ends the reading of the whole herd section.
  if (h.kind > 14) return std::unexpected(fmt::format("beast kind {}", h.kind));
  OV_TRY(h.variant, c.u8());
  OV_TRY(h.home_place, c.u32());
  OV_TRY(h.household, c.i32());
  OV_TRY(const std::uint64_t count, c.varint());
  h.count = static_cast<std::uint32_t>(count);
  OV_TRY(const std::uint64_t second_count, c.varint());
  h.second_count = static_cast<std::uint32_t>(second_count);
  OV_TRY(h.extra, c.u32le());
  // The low three bits are plain booleans, and the high five announce parts that come only after
  // `gather_point`. The byte therefore has to be kept until the end. With 0x28 (0x20 + 0x08) the
  // list of paths follows first and then the part for `option_5`, with nothing for `option_4`
  // between them.
  OV_TRY(const std::uint8_t flags, c.u8());
  h.flag0 = (flags & 0x01) != 0;
  h.flag1 = (flags & 0x02) != 0;
  h.flag2 = (flags & 0x04) != 0;
  OV_TRY(h.area, c.path());
  OV_TRY(h.anchor, c.point());
  OV_TRY(h.span, c.ucm());
  OV_TRY(h.gather_point, c.point());
  // From here on the parts must be tested in rising bit order, since that is the order of their
  // bytes. A bit that is not set takes no bytes at all, and its option stays as it was.
  if (flags & 0x08) {
    OV_TRY(h.option_3, read_list<Path>(c, 1, [&](Path& p) { return read_path_into(c, p); }));
  }
  if (flags & 0x10) {
    HerdPointPlace o;
    OV_TRY(o.point, c.point());
    OV_TRY(o.place, c.u32());
    h.option_4 = o;
  }
  if (flags & 0x20) {
    // Here the place comes before the point, while in the part above the point comes first. The
    // two blocks look alike, but their reads cannot be shared.
    HerdPlacePath o;
    OV_TRY(o.place, c.u32());
    OV_TRY(o.path, c.path());
    OV_TRY(o.point, c.point());
    h.option_5 = std::move(o);
  }
  if (flags & 0x40) {
    HerdPathPoints o;
    OV_TRY(o.path, c.path());
    OV_TRY(o.a, c.point());
    OV_TRY(o.b, c.point());
    h.option_6 = std::move(o);
  }
  if (flags & 0x80) {
    // Holds a list of its own as its last field. The local is moved into the herd only after the
    // last mark, so an error inside the list leaves `option_7` unset.
    HerdMarks o;
    OV_TRY(o.path, c.path());
    OV_TRY(o.point, c.point());
    OV_TRY(o.u, c.unit());
    OV_TRY(o.v, c.unit());
    OV_TRY(o.marks, read_list<HerdMark>(c, 10, [&](HerdMark& m) -> Status {
             OV_TRY(m.a, c.point());
             OV_TRY(m.heading, c.angle());
             OV_TRY(m.b, c.point());
             return {};
           }));
    h.option_7 = std::move(o);
  }
  return {};
}

}  // namespace

// Fills a local table and moves it into the realm at the end, so one bad string leaves the old
// table in place.
Status read_strings(Cursor& c, Realm& realm) {
  OV_TRY(const std::uint64_t n, c.count(1));
  std::vector<std::string> strings(n);
  for (std::string& s : strings) {
    OV_TRY(const std::uint64_t length, c.varint());
    // Compared with the bytes left before anything is taken, so a huge length is reported as a
    // cut-off section. A length of zero passes and gives an empty string.
    if (length > c.left()) return c.truncated(c.position());
    OV_TRY(const auto bytes, c.take(length));
    // Copied with an explicit size, so a zero byte inside a string does not end it.
    s.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Later code can count on every string in the table being valid UTF-8, because a single bad
    // one fails the section.
    if (auto bad = ov_base::utf8_error(s)) return std::unexpected("string: " + *bad);
  }
  realm.strings = std::move(strings);
  return {};
}

// Collects everything in `h` and moves it into the realm at the end, so a header that breaks off
// halfway changes nothing.
Status read_header(Cursor& c, Realm& realm) {
  RealmHeader h;
  OV_TRY(h.name_a, c.name());
  OV_TRY(h.map_name, c.name());
  OV_TRY(h.seed, c.u32le());
  OV_TRY(h.half_extent, c.ucm());
  OV_TRY(h.extra_int, c.i32());
  OV_TRY(h.centre, c.i32());
  OV_TRY(h.extra_count, c.u32());
  OV_TRY(const std::uint8_t flags, c.u8());
  h.flag_b = (flags & 2) != 0;
  h.flag_c = (flags & 4) != 0;
  // The point is in the bytes whether or not its bit is set, unlike the optional parts of a spot
  // or a herd. Moving this read under the test below would shift the rest of the header whenever
  // the bit is clear.
  OV_TRY(const Point centre_point, c.point());
  if (flags & 1) h.centre_point = centre_point;
  OV_TRY(h.extra_value, c.ucm());
  // Both poses have the same three fields, the player's first and the horse's second; the order of
  // the pointers is the order of the bytes.
  for (StartPose* pose : {&h.player_start, &h.horse_start}) {
    OV_TRY(const Point at, c.point());
    pose->x = at.x;
    pose->z = at.z;
    OV_TRY(pose->heading, c.angle());
  }
  OV_TRY(h.extra_point, c.point());
  OV_TRY(h.outline, read_list<Point>(c, 2, [&](Point& p) -> Status {
           OV_TRY(p, c.point());
           return {};
         }));
  realm.header = std::move(h);
  return {};
}

Status read_net(Cursor& c, RealmNet& net) {
  OV_TRY(net.nodes, c.path());
  // Needs the number of nodes, so it can only come after `net.nodes`. Passing 0 and a null pointer
  // means that these edges bring no flags.
  OV_CHECK(decode::read_adjacency_into(c, net.nodes.size(), 0, net.offsets, net.neighbours, nullptr));
  OV_TRY(net.lines, read_list<Path>(c, 1, [&](Path& p) { return read_path_into(c, p); }));
  OV_TRY(net.value_a, c.u32());
  OV_TRY(net.value_b, c.u32());
  return {};
}

Status read_nets(Cursor& c, Realm& realm) {
  OV_TRY(realm.nets, read_list<RealmNet>(c, 4, [&](RealmNet& net) { return read_net(c, net); }));
  return {};
}

Status read_way_graph(Cursor& c, Realm& realm) {
  WayGraph g;
  OV_TRY(g.nodes, c.path());
  // Passes 1 where `read_net` passes 0, and takes the flags from the result along with the offsets
  // and neighbours. The three vectors are moved together because they describe the same edges.
  OV_TRY(decode::Adjacency adjacency, decode::read_adjacency(c, g.nodes.size(), 1));
  g.offsets = std::move(adjacency.offsets);
  g.neighbours = std::move(adjacency.neighbours);
  g.flags = std::move(adjacency.flags);
  realm.way_graph = std::move(g);
  return {};
}

Status read_place_spots(Cursor& c, Realm& realm) {
  OV_TRY(realm.place_spots, read_list<PlaceSpots>(c, 16, [&](PlaceSpots& p) { return read_place_spots_entry(c, p); }));
  return {};
}

Status read_link_lists(Cursor& c, Realm& realm) {
  OV_TRY(realm.link_lists, read_list<LinkList>(c, 1, [&](LinkList& l) -> Status {
           OV_TRY(l.rows, read_list<LinkRow>(c, 8, [&](LinkRow& r) -> Status {
                    OV_TRY(r.a, c.u32());
                    OV_TRY(r.b, c.u32());
                    OV_TRY(r.label, c.name());
                    OV_TRY(r.value, c.u32le());
                    OV_TRY(r.flag, c.boolean());
                    return {};
                  }));
           return {};
         }));
  return {};
}

// Each entry has a list of pairs and a list of numbers with separate counts. Nothing here requires
// the two to be of equal length.
Status read_index_pairs(Cursor& c, Realm& realm) {
  OV_TRY(realm.index_pairs, read_list<IndexPairs>(c, 2, [&](IndexPairs& r) -> Status {
           OV_TRY(r.pairs, read_list<IndexPair>(c, 2, [&](IndexPair& p) -> Status {
                    OV_TRY(p.a, c.u32());
                    OV_TRY(p.b, c.u32());
                    return {};
                  }));
           OV_TRY(r.numbers, read_list<std::int32_t>(c, 1, [&](std::int32_t& v) -> Status {
                    OV_TRY(v, c.i32());
                    return {};
                  }));
           return {};
         }));
  return {};
}

Status read_discovery_sites(Cursor& c, Realm& realm) {
  OV_TRY(realm.discovery_sites, read_list<DiscoverySite>(c, 4, [&](DiscoverySite& s) -> Status {
           OV_TRY(s.name, c.name());
           // The position is stored as x, z and then y, so the coordinates are read one by one by
           // name. Putting them in alphabetical order would swap height and z.
           OV_TRY(s.position.x, c.cm());
           OV_TRY(s.position.z, c.cm());
           OV_TRY(s.position.y, c.cm());
           return {};
         }));
  return {};
}

Status read_camp_sites(Cursor& c, Realm& realm) {
  OV_TRY(realm.camp_sites, read_list<CampSite>(c, 8, [&](CampSite& s) -> Status {
           OV_TRY(s.position, c.point());
           // Any value other than zero means that the extra value follows, so 2 counts the same as
           // 1. With zero no bytes are taken, and `extra` stays as it was.
           OV_TRY(const std::uint8_t has_extra, c.u8());
           if (has_extra != 0) {
             OV_TRY(s.extra, c.cm());
           }
           OV_TRY(s.size, c.u8());
           // Size and dwellers each allow 0 to 2 and have their own wording in the error, so a
           // message tells which of the two neighbouring bytes was out of range.
           if (s.size > 2) return std::unexpected(fmt::format("size {}", s.size));
           OV_TRY(s.dwellers, c.u8());
           if (s.dwellers > 2) return std::unexpected(fmt::format("dwellers {}", s.dwellers));
           OV_TRY(s.code, c.u8());
           OV_TRY(s.flag, c.boolean());
           OV_TRY(s.name, c.name());
           OV_TRY(s.number, c.i32());
           return {};
         }));
  return {};
}

Status read_caves(Cursor& c, Realm& realm) {
  OV_TRY(realm.caves, read_list<Cave>(c, 8, [&](Cave& cave) { return read_cave(c, cave); }));
  return {};
}

// Reads a square grid of side * side levels, two bytes each. The number of levels is not stored,
// only the side, so the size has to be worked out and tested before any memory is taken.
Status read_level_grid(Cursor& c, Realm& realm) {
  LevelGrid g;
  OV_TRY(g.side, c.u32());
  OV_TRY(g.cell, c.ucm());
  OV_TRY(g.origin, c.cm());
  // side <= 2^32 - 1, so side * side * 2 fits in 65 bits: saturate instead of wrapping.
  const std::uint64_t cells = static_cast<std::uint64_t>(g.side) * g.side;
  // A side of 512 gives 262144 cells and 524288 bytes. With a side of 2^32 - 1 the cells still fit
  // in 64 bits but their double does not, and the result becomes the largest 64-bit number, which
  // the next test refuses.
  const std::uint64_t need = cells > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max()
                                                                                   : cells * 2;
  // Has to stand before the resize below: otherwise a few bytes naming a large side could ask for
  // a huge amount of memory. A side of 0 needs no bytes and gives an empty grid.
  if (need > c.left()) return std::unexpected(fmt::format("{}\u00b2 levels: more than the section holds", g.side));
  OV_TRY(const auto bytes, c.take(need));
  g.levels.resize(cells);
  for (std::uint64_t i = 0; i < cells; ++i) {
    const std::uint16_t raw = ov_base::load_u16le(bytes.data() + 2 * i);
    // The factor is 1/256, so a raw 640 becomes 2.5, and the range is 0 to just under 256. Every
    // 16-bit value divided by 256 fits a float exactly, so nothing is rounded.
    g.levels[i] = static_cast<float>(raw) * 0.00390625f;
  }
  realm.level_grid = std::move(g);
  return {};
}

// Waters and landings share one section and are stored together at the end, so that an error in a
// landing does not leave new waters beside old landings.
Status read_waters(Cursor& c, Realm& realm) {
  OV_TRY(auto waters, read_list<Water>(c, 7, [&](Water& w) -> Status {
           OV_TRY(w.name, c.name());
           OV_TRY(w.level, c.cm());
           OV_TRY(w.outline, c.path());
           OV_TRY(w.value_b, c.cm());
           OV_TRY(w.value_c, c.cm());
           OV_TRY(w.value_d, c.cm());
           OV_TRY(w.value_e, c.cm());
           OV_TRY(w.flag, c.boolean());
           return {};
         }));
  OV_TRY(auto landings, read_list<Landing>(c, 13, [&](Landing& l) -> Status {
           OV_TRY(l.kind, c.u8());
           if (l.kind > 2) return std::unexpected(fmt::format("landing kind {}", l.kind));
           // The water is kept as a signed number and not compared with the list of waters read
           // just before.
           OV_TRY(l.water, c.i32());
           OV_TRY(l.number, c.i32());
           OV_TRY(l.spot, c.point3());
           OV_TRY(l.berth, c.point());
           OV_TRY(l.dir_x, c.unit());
           OV_TRY(l.dir_z, c.unit());
           return {};
         }));
  realm.waters = std::move(waters);
  realm.landings = std::move(landings);
  return {};
}

// Two lists, stored only once both have been read. A line's kind must be 0 to 2; rings have no
// kind at all.
Status read_walls(Cursor& c, Realm& realm) {
  OV_TRY(auto lines, read_list<WallLine>(c, 5, [&](WallLine& w) -> Status {
           OV_TRY(w.kind, c.u8());
           if (w.kind > 2) return std::unexpected(fmt::format("wall kind {}", w.kind));
           OV_TRY(w.width, c.ucm());
           OV_TRY(w.line, c.path());
           return {};
         }));
  OV_TRY(auto rings, read_list<WallRing>(c, 6, [&](WallRing& r) -> Status {
           OV_TRY(r.centre, c.point());
           OV_TRY(r.radius, c.ucm());
           return {};
         }));
  realm.wall_lines = std::move(lines);
  realm.wall_rings = std::move(rings);
  return {};
}

Status read_herds(Cursor& c, Realm& realm) {
  OV_TRY(realm.herds, read_list<Herd>(c, 12, [&](Herd& h) { return read_herd(c, h); }));
  return {};
}

// Three separate parts in one section: lists of line pieces, rectangles and way nodes. All wait in
// locals until the last node has passed its check.
Status read_section_20(Cursor& c, Realm& realm) {
  OV_TRY(auto pieces, read_list<std::vector<LinePiece>>(c, 1, [&](std::vector<LinePiece>& list) -> Status {
           OV_TRY(list, read_list<LinePiece>(c, 9, [&](LinePiece& p) -> Status {
                    OV_TRY(p.kind, c.name());
                    OV_TRY(p.x, c.cm());
                    OV_TRY(p.z, c.cm());
                    OV_TRY(p.dx, c.unit());
                    OV_TRY(p.dz, c.unit());
                    OV_TRY(p.extent, c.ucm());
                    return {};
                  }));
           return {};
         }));
  OV_TRY(auto rects, read_list<BuildingRect>(c, 4, [&](BuildingRect& r) -> Status {
           OV_TRY(r.a, c.cm());
           OV_TRY(r.b, c.cm());
           OV_TRY(r.c, c.cm());
           OV_TRY(r.d, c.cm());
           return {};
         }));
  // Read with a plain loop and not with `read_list`, because a node's `first` is worked out from
  // its own index, and the callbacks used with `read_list` get only the element.
  OV_TRY(const std::uint64_t node_count, c.count(1));
  std::vector<WayNode> nodes(node_count);
  for (std::uint64_t i = 0; i < node_count; ++i) {
    WayNode& n = nodes[i];
    OV_TRY(const std::uint8_t flags, c.u8());
    n.has_first = (flags & 1) != 0;
    n.side = (flags & 2) != 0;
    // Without a stored difference a node points to itself: node 7 with flags of 0 gets `first` 7.
    // Test `has_first` to tell this from a stored difference of zero, which gives the same number.
    n.first = static_cast<std::uint32_t>(i);
    if (n.has_first) {
      OV_TRY(const std::int64_t difference, c.zigzag());
      // i is below 2^63, so the sum wraps only for differences near the i64 limits; unsigned arithmetic
      // keeps that defined, and such a sum lands far outside 0 .. 2^32 - 1 and is refused.
      const auto sum = static_cast<std::int64_t>(i + static_cast<std::uint64_t>(difference));
      // At node 10 a difference of -3 gives 7, while -11 gives -1 and is refused. The test has to
      // come before the cast below, which would turn that -1 into 4294967295.
      if (sum < 0 || sum > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(fmt::format("way node {}: first {}", i, sum));
      }
      n.first = static_cast<std::uint32_t>(sum);
    }
  }
  realm.line_pieces = std::move(pieces);
  realm.building_rects = std::move(rects);
  realm.way_nodes = std::move(nodes);
  return {};
}

Status read_sites(Cursor& c, Realm& realm) {
  OV_TRY(realm.sites, read_list<RealmSite>(c, 8, [&](RealmSite& s) -> Status {
           OV_TRY(s.kind, c.name());
           OV_TRY(s.name, c.name());
           OV_TRY(s.text_c, c.name());
           OV_TRY(s.x, c.cm());
           OV_TRY(s.z, c.cm());
           OV_TRY(s.value, c.i32());
           OV_TRY(s.text_d, c.name());
           OV_TRY(s.text_e, c.name());
           return {};
         }));
  return {};
}

// Each entry pairs a list of shops with a list of spots. The two have their own counts and are not
// matched against each other here.
Status read_places_trade(Cursor& c, Realm& realm) {
  OV_TRY(realm.places_trade, read_list<PlaceTrade>(c, 2, [&](PlaceTrade& t) -> Status {
           OV_TRY(t.shops, read_list<RealmShop>(c, 8, [&](RealmShop& s) -> Status {
                    OV_TRY(s.value_a, c.u32());
                    OV_TRY(s.trade_kind, c.u8());
                    OV_TRY(s.value_b, c.i32());
                    OV_TRY(s.value_c, c.i32());
                    OV_TRY(s.keeper, c.u32());
                    OV_TRY(const std::uint8_t flags, c.u8());
                    s.flag_a = (flags & 1) != 0;
                    s.flag_b = (flags & 2) != 0;
                    OV_TRY(s.label, c.name());
                    return {};
                  }));
           OV_TRY(t.spots, read_list<TradeSpot>(c, 8, [&](TradeSpot& s) -> Status {
                    OV_TRY(s.x, c.cm());
                    OV_TRY(s.z, c.cm());
                    OV_TRY(s.dx, c.unit());
                    OV_TRY(s.dz, c.unit());
                    return {};
                  }));
           return {};
         }));
  return {};
}

Status read_named_points(Cursor& c, Realm& realm) {
  OV_TRY(realm.named_points, read_list<NamedPoint>(c, 4, [&](NamedPoint& p) -> Status {
           OV_TRY(p.name, c.name());
           OV_TRY(p.x, c.cm());
           OV_TRY(p.z, c.cm());
           return {};
         }));
  return {};
}

// Hands the section to the reader for its tag. Each reader fills its own part of the realm, and
// its status is passed on unchanged. A new kind of section needs a case here.
Status read_section(std::uint8_t tag, Cursor& c, Realm& realm) {
  switch (tag) {
    case 1: return read_strings(c, realm);
    case 2: return read_header(c, realm);
    case 3: return read_places(c, realm);
    case 4: return read_buildings(c, realm);
    case 5: return read_interiors(c, realm);
    case 6: return read_indoor_graphs(c, realm);
    case 7: return read_people(c, realm);
    case 8: return read_nets(c, realm);
    case 9: return read_way_graph(c, realm);
    case 10: return read_place_spots(c, realm);
    case 11: return read_link_lists(c, realm);
    case 12: return read_index_pairs(c, realm);
    case 13: return read_discovery_sites(c, realm);
    case 14: return read_camp_sites(c, realm);
    case 15: return read_caves(c, realm);
    case 16: return read_level_grid(c, realm);
    case 17: return read_waters(c, realm);
    case 18: return read_walls(c, realm);
    case 19: return read_herds(c, realm);
    case 20: return read_section_20(c, realm);
    case 21: return read_sites(c, realm);
    case 22: return read_places_trade(c, realm);
    case 23: return read_named_points(c, realm);
    // An unknown tag, such as 0 or 24, counts as success: nothing is read, the cursor stays where
    // it was, and the realm is unchanged. A caller therefore can't tell from the status that a
    // section was passed over.
    default: return {};
  }
}

}  // namespace ov_realm::internal
