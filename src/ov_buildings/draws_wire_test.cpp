/*
 * Pins down the wire form of kit draw lists: that it reads back unchanged, how many bytes its
 * fields take, and which error text a broken input gives. `every_kind` supplies a list with all
 * six shape kinds, and `wire_bytes` turns a list into plain bytes that the tests measure, alter or
 * cut before a `Reader` sees them. Byte positions are written as sums of field widths, so a change
 * to the wire layout has to be followed here too.
 */
#include "ov_buildings/draws_wire.hpp"

#include "ov_buildings/sample/draws_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_buildings::draws {
namespace {

using ov_platform::wire::Reader;
using ov_platform::wire::Writer;

std::vector<std::uint8_t> wire_bytes(const KitDraws& list) {
  Writer out;
  write_kit_draws(list, out);
  return out.take();
}

// A list of every shape kind, with `cut_set` 0 and absent optional fields among them.
KitDraws every_kind() {
  // The list later passes through `read_draws`, which tests indices, so the draws may name only
  // what exists here: frames 0 and 1 and transform 0.
  KitDraws list;
  list.frames = {Matrix{1, 0, 0, 3, 0, 1, 0, 0.5f, 0, 0, 1, -2}, Matrix{0, 0, 1, 10, 0, 1, 0, 0, -1, 0, 0, -5}};
  list.transforms = {Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
  list.templates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}};
  list.cut_sets = {{Cut{0, 0, 1, 1, 0.5f, 2}, Cut{-1, -1, 0, 0, 0, 1}}, {}};
  list.draws.push_back(
      {1, 2, 3, {1, 0.5f, 0.25f}, 0.125f, Template{1u, Box{1, 2, 3, 0, 1, 0}, std::array<float, 2>{0.5f, 1}, 0}});
  list.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Template{}});
  list.draws.push_back({0, 1, 4, {1, 1, 1}, -3.5f, Strip{0, {{0, 0, 0}, {4, 0, 0}, {4, 2, 1}}, 0.2f}});
  list.draws.push_back({1, 0, 2, {1, 1, 1}, 0, Quad{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, true}});
  list.draws.push_back({0, 0, 2, {1, 1, 1}, 0, Slab{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0.5f, 1}});
  list.draws.push_back({1, 0, 5, {2, 2, 2}, 0, Path{0, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0.5, 0.03, 7, 0.25, 0.125}});
  // Four vertices hold one whole triangle (4 / 3 = 1) and one vertex left over, so the mesh
  // carries a single code, the number the compact coding keeps.
  list.draws.push_back({0,
                        0,
                        16,
                        {1, 1, 1},
                        0,
                        Mesh{{KitVertex{{1, 2, 3}, 0, 1, {1, 1, 1}, 0.5f}, KitVertex{{4, 5, 6}, 1, 1, {1, 0, 1}, 0},
                              KitVertex{{7, 8, 9}, 1, 0, {0, 1, 1}, -1}, KitVertex{}},
                             {17}}});
  return list;
}

TEST(KitDrawsWire, ReadsBackWhatItWritesConsumingEveryByte) {
  // A list decoded from its compact chunk coding travels the job lane unchanged.
  const auto decoded = read_draws(sample::write_draws(every_kind()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  const std::vector<std::uint8_t> bytes = wire_bytes(*decoded);
  Reader in(bytes);
  const auto back = read_kit_draws(in);
  ASSERT_TRUE(back.has_value()) << back.error();
  // Compared with the decoded list, not with `every_kind()`: the compact coding rounds factors and
  // levels to its steps, while the wire form keeps them at full width.
  EXPECT_EQ(*back, *decoded);
  // Equality alone would not notice bytes left unread behind the list.
  EXPECT_TRUE(in.at_end());
}

TEST(KitDrawsWire, LaysOutFieldsAtFullWidth) {
  // Five u64 counts, all zero: 5 * 8 = 40 bytes.
  EXPECT_EQ(wire_bytes(KitDraws{}), std::vector<std::uint8_t>(40, 0));

  KitDraws one;
  one.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Template{}});
  // The common fields take 4 + 4 + 1 + 12 + 4 = 25 bytes; the kind byte, three presence bytes and
  // the 4-byte transform index make it 33.
  EXPECT_EQ(wire_bytes(one).size(), 40u + 33u);

  KitDraws quad;
  quad.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Quad{0, {}, true}});
  const auto quad_bytes = wire_bytes(quad);
  ASSERT_EQ(quad_bytes.size(), 40u + 4 + 4 + 1 + 12 + 4 + 1 + 4 + 48 + 1);
  EXPECT_EQ(quad_bytes.back(), 1);

  KitDraws mesh;
  mesh.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Mesh{std::vector<KitVertex>(3), {9}}});
  const auto mesh_bytes = wire_bytes(mesh);
  const std::size_t shape_at = 40 + 4 + 4 + 1 + 12 + 4;
  // A vertex takes 36 bytes (position 12, `a` and `b` 8, factors 12, level 4), so three take 108.
  // The codes follow behind a u64 count of their own.
  ASSERT_EQ(mesh_bytes.size(), shape_at + 1 + 8 + 108 + 8 + 1);
  EXPECT_EQ(mesh_bytes[shape_at], 5);                // kind
  EXPECT_EQ(mesh_bytes[shape_at + 1], 3);            // vertex count
  EXPECT_EQ(mesh_bytes[shape_at + 1 + 8 + 108], 1);  // code count
  EXPECT_EQ(mesh_bytes.back(), 9);
}

TEST(KitDrawsWire, ReadsAnyNonZeroFlagAsSet) {
  KitDraws quad;
  quad.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Quad{0, {}, true}});
  auto bytes = wire_bytes(quad);
  // The flag is the quad's last byte. 0x80 has its lowest bit clear, so a reader that tested only
  // that bit, or compared with 1, would fail here.
  bytes.back() = 0x80;
  Reader in(bytes);
  const auto back = read_kit_draws(in);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(std::get<Quad>(back->draws[0].shape).flag);
}

TEST(KitDrawsWire, RefusesBrokenFormsWithThePrimitiveTexts) {
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view error;
  };
  KitDraws quad;
  quad.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Quad{0, {}, false}});
  const std::vector<std::uint8_t> quad_bytes = wire_bytes(quad);
  const std::size_t kind_at = 40 + 4 + 4 + 1 + 12 + 4;

  auto with_kind = quad_bytes;
  with_kind[kind_at] = 6;
  auto cut_short = quad_bytes;
  // The kind byte is at 65, so the fourth corner starts at 65 + 1 + 4 + 36 = 106. The buffer ends
  // at 108, and the 4-byte read at 106 fails.
  cut_short.resize(kind_at + 1 + 4 + 12 * 3 + 2);  // the fourth corner's x is cut after 2 bytes
  auto big_count = wire_bytes(KitDraws{});
  // A count of 1 passes the length test, since 32 bytes remain; the failure comes from the 48-byte
  // matrix read at 8.
  big_count[0] = 1;  // one frame, but no bytes for it after the counts
  auto too_many_frames = wire_bytes(KitDraws{});
  too_many_frames[0] = 33;  // 33 > the 32 bytes left after the count

  const Case cases[] = {
      {"empty", {}, "8 bytes past the end at 0"},
      {"kind 6", with_kind, "shape 6?"},
      {"corner cut short", cut_short, "4 bytes past the end at 106"},
      {"matrix block past the end", big_count, "48 bytes past the end at 8"},
      {"count above the bytes left", too_many_frames, "length 33 past the end"},
  };
  for (const Case& c : cases) {
    Reader in(c.bytes);
    const auto list = read_kit_draws(in);
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_EQ(list.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_buildings::draws
