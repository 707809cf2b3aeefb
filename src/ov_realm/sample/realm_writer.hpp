// This file defines the realm writer of the sample world and the tests: it writes every section of a realm file from a
// `Realm` record, so tests here and in later libraries can build small realms in a few lines and read them back through
// the real decoder. Three levels, from the most convenient:
//
//   RealmBuilder b;                                   // a realm described with the record's own types
//   const auto town = b.add_place({.kind = b.text("village"), .centre = {0, 0}, .radius = 100});
//   const auto inn = b.add_building(town, {.kind = b.text("inn")});
//   const auto home = b.add_household(town);
//   b.add_person(home, {.role = b.text("smith")});
//   std::shared_ptr<const Realm> realm = b.decode();  // or b.file() for the bytes
//
//   encode_realm(record)                              // a whole file from a record
//   realm_sections(record) / realm_body / realm_file  // sections to edit, drop, repeat or break
//
// The format's list count checks assume a smallest size per element that the shortest records undercut:
// a place of all zeros takes 19 bytes against the 20 its count assumes, an indoor graph without nodes 3
// against 4, a household without members 9 against 10, an interior spot of one-byte fields 17 against 18.
// Real files never hold only such records; give yours a field that takes a second byte (a place a radius,
// a household a member), as the builder's defaults do.
//
// Values are written in the file's resolution (centimetres, 1/32767 and so on), rounded half away from
// zero, so a record whose values already lie on that grid comes back unchanged.
#pragma once

#include "ov_platform/sample/deflate.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_realm::sample {

// Appends values in the realm file's field forms.
class FieldWriter {
 public:
  void varint(std::uint64_t value);
  void zigzag(std::int64_t value);
  void u32(std::uint32_t value) { varint(value); }
  void i32(std::int32_t value) { zigzag(value); }
  void cm(double metres);
  void ucm(double metres);
  void point(Point p);
  void point3(Point3 p);
  void path(const Path& points);
  void path3(std::span<const Point3> points);
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void boolean(bool value) { u8(value ? 1 : 0); }
  void u16(std::uint16_t value);
  void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
  void unit(double value);
  void angle(double radians);
  void u32le(std::uint32_t value);
  void name(std::uint32_t index) { varint(index); }
  void opt(std::optional<std::uint32_t> index) { varint(index ? std::uint64_t{*index} + 1 : 0); }
  void count(std::uint64_t n) { varint(n); }
  void raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // The adjacency block of a graph given as offsets, neighbours and (for flag width 1) flags.
  void adjacency(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> neighbours,
                 std::span<const std::uint8_t> flags, unsigned flag_width);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One section of a realm body.
struct Section {
  std::uint8_t tag = 0;
  std::vector<std::uint8_t> payload;
};

// The payload of section `tag` (1 to 23) written from the record.
std::vector<std::uint8_t> section_payload(std::uint8_t tag, const Realm& realm);

// Every section of the record in tag order: tags 1 to 23, leaving out 16 when there is no level grid and
// 2 when the header is all zero (it reads back the same).
std::vector<Section> realm_sections(const Realm& realm);

// The inflated body: each section as its tag, a varint length and the payload.
std::vector<std::uint8_t> realm_body(std::span<const Section> sections);

// Raw DEFLATE (no wrapper) of a byte run, as file bodies are written.
using ov_platform::sample::deflate_raw;

// A realm file around `body`: magic, version, the declared size (the body's size unless given) and the
// deflated body.
std::vector<std::uint8_t> realm_file(std::span<const std::uint8_t> body, std::uint16_t version = 1,
                                     std::optional<std::uint32_t> declared_size = std::nullopt);

// The realm file of a record: realm_file(realm_body(realm_sections(realm))).
std::vector<std::uint8_t> encode_realm(const Realm& realm);

// An undirected edge of a graph, with its flag (way graph only).
struct Edge {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint8_t flag = 0;
};

// The two-way adjacency of `node_count` nodes as the decoder builds it (sorted, both directions).
struct GraphLinks {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> neighbours;
  std::vector<std::uint8_t> flags;
};
GraphLinks graph_links(std::size_t node_count, std::span<const Edge> edges);

// A way graph over `nodes` with `edges`.
WayGraph make_way_graph(Path nodes, std::span<const Edge> edges);

// A walk record (a place's graph of section 8) over `nodes` with `edges`, obstacle polygons and the
// exempt polygon range [exempt_lo, exempt_hi).
RealmNet make_walk_record(Path nodes, std::span<const Edge> edges, std::vector<Path> polygons = {},
                          std::uint32_t exempt_lo = 0, std::uint32_t exempt_hi = 0);

// An indoor graph over `nodes` with `edges`.
IndoorGraph make_indoor_graph(std::vector<Point3> nodes, std::span<const Edge> edges);

// The name of the first field (in record order) where two records differ, or empty when their contents
// are equal. The word table and the file bytes are not compared.
std::string realm_difference(const Realm& a, const Realm& b);

// Values as the decoder makes them from the stored integers.
double unit_value(std::int16_t stored);
double angle_value(std::int16_t stored);

// Builds a small realm from the record's own types, keeping the file's cross-references right.
class RealmBuilder {
 public:
  // The string index of `text`, added to the string table on first use.
  std::uint32_t text(std::string_view text);

  // Adds a place and returns its index; its building run comes from the buildings added for it. The
  // default place has a radius of 100 m.
  std::uint32_t add_place(RealmPlace place = RealmPlace{.radius = 100});

  // Adds a building to place `place` and returns its index. Each place's buildings must be added one after
  // the other (they form the place's run).
  std::uint32_t add_building(std::uint32_t place, RealmBuilding building = {});

  // Adds an interior with its indoor graph, gives it to `building`, and returns the interior's index. The
  // default graph has one node at the origin.
  std::uint32_t add_interior(std::uint32_t building, RealmInterior interior = {},
                             IndoorGraph graph = IndoorGraph{.nodes = {{}}, .offsets = {0, 0}});

  // Adds a household of place `place` and returns its index.
  std::uint32_t add_household(std::uint32_t place, Household household = {});

  // Adds a person to `household` (living at the household's place), appends the person to the household's
  // members, and returns the person's index.
  std::uint32_t add_person(std::uint32_t household, RealmPerson person = {});

  // The description itself, for everything else (herds, waters, the header, ...).
  Realm& realm() { return realm_; }

  // The finished record as it will be written: building runs set, and the lists that must cover others
  // filled with empty entries where the description left them short (a walk record per place, a way node
  // per way-graph node, an indoor graph per interior, places' trade per place when any is given).
  Realm build() const;

  // The realm file of build().
  std::vector<std::uint8_t> file() const;

  // The file read back through the decoder; a decode error stops the program with its text.
  std::shared_ptr<const Realm> decode() const;

 private:
  Realm realm_;
};

}  // namespace ov_realm::sample
