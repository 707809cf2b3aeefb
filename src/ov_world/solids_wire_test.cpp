/*
 * Pins the wire format of `ChunkSolids` by exact byte counts, byte offsets and error texts, so
 * that a changed field width or offset shows up as a failure. The tests go through `encode` and
 * `decode`; `kind_fields` finds the first kind-specific byte, and `one_prop` supplies solids in
 * which that offset holds. The refusal tests overwrite one byte or cut the bytes short, then
 * compare the whole error text, which also shows where the reader stopped.
 */
#include "ov_world/solids_wire.hpp"

#include "ov_world/testing/sample_chunks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_world::solids_wire {
namespace {

using namespace ov_world::chunk_data;
using ov_platform::wire::Reader;
using ov_platform::wire::Writer;

std::vector<std::uint8_t> encode(const ChunkSolids& solids) {
  Writer out;
  write_chunk_solids(solids, out);
  return out.take();
}

std::expected<std::shared_ptr<const ChunkSolids>, std::string> decode(const std::vector<std::uint8_t>& bytes) {
  Reader in(bytes);
  auto solids = read_chunk_solids(in);
  // Leftover bytes become an error here, since `read_chunk_solids` itself stops after the last
  // list and leaves the rest to its caller.
  if (solids && !in.at_end()) return std::unexpected("not all bytes read");
  return solids;
}

// The byte where the kind fields of the only prop of list `kind` start, in solids without colliders and
// with the empty grid: 44 bytes of colliders and grid, 8 per list before it, its length, its common part.
constexpr std::size_t kind_fields(PropKind kind) { return 44 + 8 * static_cast<std::size_t>(kind) + 8 + 44; }

TEST(SolidsWire, EverythingRoundTrips) {
  const ChunkSolids solids = testing::full_solids();
  const auto bytes = encode(solids);
  const auto back = decode(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(**back, solids);
  // Comparing the bytes as well catches what `==` lets through, such as 0.0 in place of -0.0.
  EXPECT_EQ(encode(**back), bytes);
}

TEST(SolidsWire, EmptySolidsTake156Bytes) {
  const ChunkSolids empty;
  const auto bytes = encode(empty);
  // 8 bytes for the collider count, 16 for the grid's four integers, 12 for `offsets` with its one
  // entry, 8 for the empty `items`, and 14 list counts of 8: 44 + 112 = 156.
  EXPECT_EQ(bytes.size(), 156u);
  const auto back = decode(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(**back, empty);
  EXPECT_EQ((*back)->grid.offsets, std::vector<std::uint32_t>{0});
}

TEST(SolidsWire, CollidersTakeFiftyBytesPlusTheirLinkAndEdge) {
  struct Case {
    const char* name;
    bool link, edge;
    std::size_t bytes;
  };
  // A link adds its 4 bytes and an edge 25, three doubles and a flag; the presence flags are
  // already in the 50. Both together give 50 + 4 + 25 = 79.
  const Case cases[] = {
      {"plain", false, false, 50}, {"link", true, false, 54}, {"edge", false, true, 75}, {"both", true, true, 79}};
  for (const Case& c : cases) {
    ChunkSolids s;
    Collider col;
    if (c.link) col.link = 0x01020304;
    if (c.edge) col.edge = ColliderEdge{{1, 0}, 3, true};
    s.colliders.push_back(col);
    const auto bytes = encode(s);
    EXPECT_EQ(bytes.size(), 156 + c.bytes) << c.name;
    if (c.link && !c.edge) {
      // Bytes 48 to 52 of the collider hold the link flag and the link, byte 53 the edge flag.
      const std::vector<std::uint8_t> tail(bytes.begin() + 8 + 48, bytes.begin() + 8 + 54);
      // The link 0x01020304 comes out lowest byte first, between its flag of 1 and the edge flag
      // of 0.
      EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 4, 3, 2, 1, 0}));
    }
    const auto back = decode(bytes);
    ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error();
    EXPECT_EQ(**back, s) << c.name;
  }
}

TEST(SolidsWire, PropRecordsTakeTheirFixedSizes) {
  struct Case {
    PropKind kind;
    std::size_t bytes;
  };
  // The sizes include the 44-byte common part. A tree has three flags and two doubles of its own,
  // 44 + 3 + 16 = 63, and a deck's 109 counts 8 bytes for the length of an empty tread list.
  const Case cases[] = {{PropKind::Ladder, 76},   {PropKind::Door, 108},  {PropKind::Deck, 109},
                        {PropKind::Bed, 60},      {PropKind::Chest, 68},  {PropKind::Board, 48},
                        {PropKind::Waystone, 48}, {PropKind::Den, 52},    {PropKind::Stall, 52},
                        {PropKind::Seat, 53},     {PropKind::Forage, 45}, {PropKind::Landmark, 57},
                        {PropKind::Fire, 44},     {PropKind::Tree, 63}};
  for (const Case& c : cases) {
    ChunkSolids s;
    PropLists& p = s.props;
    switch (c.kind) {
      case PropKind::Ladder:
        p.ladders.emplace_back();
        break;
      case PropKind::Door:
        p.doors.emplace_back();
        break;
      case PropKind::Deck:
        p.decks.emplace_back();
        break;
      case PropKind::Bed:
        p.beds.emplace_back();
        break;
      case PropKind::Chest:
        p.chests.emplace_back();
        break;
      case PropKind::Board:
        p.boards.emplace_back();
        break;
      case PropKind::Waystone:
        p.waystones.emplace_back();
        break;
      case PropKind::Den:
        p.dens.emplace_back();
        break;
      case PropKind::Stall:
        p.stalls.emplace_back();
        break;
      case PropKind::Seat:
        p.seats.emplace_back();
        break;
      case PropKind::Forage:
        p.forages.emplace_back();
        break;
      case PropKind::Landmark:
        p.landmarks.emplace_back();
        break;
      case PropKind::Fire:
        p.fires.emplace_back();
        break;
      case PropKind::Tree:
        p.trees.emplace_back();
        break;
    }
    EXPECT_EQ(encode(s).size(), 156 + c.bytes) << prop_kind_text(c.kind);
  }
  ChunkSolids deck;
  deck.props.decks.emplace_back().treads = {1, 2, 3, 4, 5};
  EXPECT_EQ(encode(deck).size(), 156u + 149u);
}

// Solids holding one prop of `kind` with every value type at a valid value.
ChunkSolids one_prop(PropKind kind) {
  // A kind without a case gives solids with no props, and `kind_fields` then points at no field of
  // that kind; add a case before using another kind here.
  ChunkSolids s;
  const ChunkSolids full = testing::full_solids();
  switch (kind) {
    case PropKind::Door:
      s.props.doors = {full.props.doors[0]};
      break;
    case PropKind::Deck:
      s.props.decks = {full.props.decks[0]};
      break;
    case PropKind::Chest:
      s.props.chests = {full.props.chests[0]};
      break;
    case PropKind::Den:
      s.props.dens = {full.props.dens[0]};
      break;
    case PropKind::Seat:
      s.props.seats = {full.props.seats[0]};
      break;
    case PropKind::Landmark:
      s.props.landmarks = {full.props.landmarks[0]};
      break;
    case PropKind::Tree:
      s.props.trees = {full.props.trees[0]};
      break;
    default:
      break;
  }
  return s;
}

TEST(SolidsWire, RefusesValueTypeBytesOutsideTheirRanges) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t at;
    std::uint8_t value;
    std::string error;
  };
  ChunkSolids one_collider;
  one_collider.colliders.emplace_back();
  const auto collider = encode(one_collider);
  auto prop = [](PropKind kind) { return encode(one_prop(kind)); };
  // The offsets past `kind_fields` follow the write order: in a chest the source and container
  // take 2 bytes and five 4-byte fields 20, so its size is at 22.
  const Case cases[] = {
      {"material", collider, 8 + 44, 3, "Material 3"},
      {"material 7", collider, 8 + 44, 7, "Material 7"},
      {"climb", collider, 8 + 45, 200, "ClimbSurface 200"},
      {"base kind", collider, 8 + 46, 3, "BaseKind 3"},
      {"deck form", prop(PropKind::Deck), kind_fields(PropKind::Deck), 5, "DeckForm 5"},
      {"lock", prop(PropKind::Door), kind_fields(PropKind::Door) + 49, 3, "Lock 3"},
      {"key kind", prop(PropKind::Door), kind_fields(PropKind::Door) + 58, 4, "DoorKeyKind 4"},
      {"chest source", prop(PropKind::Chest), kind_fields(PropKind::Chest), 2, "ChestSource 2"},
      {"container", prop(PropKind::Chest), kind_fields(PropKind::Chest) + 1, 6, "ContainerKind 6"},
      {"chest size", prop(PropKind::Chest), kind_fields(PropKind::Chest) + 22, 3, "Size 3"},
      {"dwellers", prop(PropKind::Den), kind_fields(PropKind::Den) + 4, 3, "Dwellers 3"},
      {"den size", prop(PropKind::Den), kind_fields(PropKind::Den) + 5, 255, "Size 255"},
      {"seat form", prop(PropKind::Seat), kind_fields(PropKind::Seat), 4, "SeatForm 4"},
      {"landmark kind", prop(PropKind::Landmark), kind_fields(PropKind::Landmark), 5, "LandmarkKind 5"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = c.bytes;
    ASSERT_LT(c.at, bytes.size()) << c.name;
    bytes[c.at] = c.value;
    const auto back = decode(bytes);
    ASSERT_FALSE(back.has_value()) << c.name;
    EXPECT_EQ(back.error(), c.error) << c.name;
  }
}

TEST(SolidsWire, AValueTypeIsTestedBeforeTheFieldsAfterIt) {
  // A chest whose source is refused fails with its text though nothing follows the source byte.
  auto chest = encode(one_prop(PropKind::Chest));
  // Cuts the input just after the source byte. Had the reader fetched further fields before
  // testing the value, the error would be about running past the end.
  chest.resize(kind_fields(PropKind::Chest) + 1);
  chest.back() = 2;
  EXPECT_EQ(decode(chest).error(), "ChestSource 2");
  // A door whose key kind is refused never reads its r.
  auto door = encode(one_prop(PropKind::Door));
  // Keeps the door's fields up to and including offset 58, the key kind, and so drops the 4 bytes
  // of `r`.
  door.resize(kind_fields(PropKind::Door) + 59);
  door.back() = 4;
  EXPECT_EQ(decode(door).error(), "DoorKeyKind 4");
}

TEST(SolidsWire, RefusesCutShortAndOverlongInput) {
  const auto full = encode(testing::full_solids());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  std::vector<std::uint8_t> huge_count = encode(ChunkSolids{});
  // The count is stored lowest byte first, so this makes it 255 while 148 bytes remain.
  huge_count[0] = 0xff;  // a collider count far beyond the bytes left
  // The reader tests a count against the bytes left, not against the size of the records: 3
  // colliders pass with 7 bytes left, and the failure comes at `x`, offset 12, after the count and
  // the id. The last case loses one byte of the final tree's last double, so the failed read
  // starts 8 before the full size.
  const Case cases[] = {
      {"nothing", {}, "8 bytes past the end at 0"},
      {"collider count only", std::vector<std::uint8_t>(full.begin(), full.begin() + 8), "length 3 past the end"},
      {"collider cut in its x", std::vector<std::uint8_t>(full.begin(), full.begin() + 15),
       "8 bytes past the end at 12"},
      {"count past the end", huge_count, "length 255 past the end"},
      {"last tree cut short", std::vector<std::uint8_t>(full.begin(), full.end() - 1),
       "8 bytes past the end at " + std::to_string(full.size() - 8)},
  };
  for (const Case& c : cases) {
    const auto back = decode(c.bytes);
    ASSERT_FALSE(back.has_value()) << c.name;
    EXPECT_EQ(back.error(), c.error) << c.name;
  }
}

TEST(SolidsWire, AnyNonZeroFlagByteReadsAsTrue) {
  auto bytes = encode(one_prop(PropKind::Tree));
  bytes[kind_fields(PropKind::Tree)] = 2;  // the tree's first bit, written as 0
  const auto back = decode(bytes);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE((*back)->props.trees[0].bit0);
  // The grid travels as sent, even when it does not match the colliders.
  ChunkSolids odd;
  // There are no colliders, yet the offsets fall from 9 to 1 and the items are 7; the reader hands
  // this back unchanged, so code that follows the grid can't take a match for granted from here.
  odd.grid = {5, -5, 3, 1, {9, 1}, {7, 7, 7}};
  EXPECT_EQ(**decode(encode(odd)), odd);
}

}  // namespace
}  // namespace ov_world::solids_wire
