/*
 * Tests `read_draws` on hand-built bodies, on lists encoded by `sample::write_draws`, and against
 * `internal::read_draws_checked`. Many hand-built bodies start with `tables`, which writes four
 * tables and the draw count, and go on with `header` and a shape's fields, so the expected error
 * positions can be added up by hand. The last test cuts and changes one encoded list and requires
 * both decoders to agree on the list or on the error text.
 */
#include "ov_buildings/draws.hpp"

#include "ov_buildings/internal/draws_checked.hpp"
#include "ov_buildings/sample/draws_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace ov_buildings::draws {
namespace {

using sample::CompactBytes;

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// A body with the given numbers of frames, transforms, templates (one triangle each) and cut sets (one cut
// each), then the draw count; the caller appends the draws.
CompactBytes tables(int frames, int transforms, int templates, int cut_sets, std::uint64_t draws) {
  // One frame and one transform give 1 + 48 + 1 + 48 + 1 + 1 + 1 = 101 bytes, one frame alone 53;
  // the expected error positions count on from there.
  CompactBytes out;
  out.varint(static_cast<std::uint64_t>(frames));
  for (int i = 0; i < frames; ++i) out.matrix(kIdentity);
  out.varint(static_cast<std::uint64_t>(transforms));
  for (int i = 0; i < transforms; ++i) out.matrix(kIdentity);
  out.varint(static_cast<std::uint64_t>(templates));
  for (int i = 0; i < templates; ++i) {
    out.varint(3);
    for (int k = 0; k < 3; ++k) out.point({static_cast<float>(i), static_cast<float>(k), 0});
  }
  out.varint(static_cast<std::uint64_t>(cut_sets));
  for (int i = 0; i < cut_sets; ++i) out.varint(1).f32(0).f32(0).f32(1).f32(1).f32(0).f32(static_cast<float>(i));
  out.varint(draws);
  return out;
}

// The common header of a draw: kind, frame, cut set, surface, factors 1, level 0.
CompactBytes& header(CompactBytes& out, std::uint8_t kind, std::uint64_t frame = 0, std::uint64_t cut_set = 0) {
  // Twelve bytes while frame and cut set stay below 128, so after a 101-byte `tables` the shape's
  // fields start at byte 113. Factors are stored in steps of 1/8192, which makes 8192 read as 1.
  return out.u8(kind).varint(frame).varint(cut_set).u8(7).u16(8192).u16(8192).u16(8192).i16(0);
}

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A refused count or index is reported at the byte just after the number (a frame index read at
// 102 gives 103), a truncation at the start of the read that failed.
TEST(ReadDraws, RefusesMalformedBodiesWithTheirText) {
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view error;
  };
  auto with = [](CompactBytes out, auto&& add) {
    add(out);
    return out.take();
  };
  // The count cases stop one byte short of the need: 95 bytes for two matrices of 48, 23 for two
  // points of 12 or one cut of 24, 11 for a draw header of 12, 27 for a packed vertex of 28. A
  // size test that is off by one would let them through to another text.
  const Case cases[] = {
      {"empty body", {}, "truncated at byte 0"},
      {"varint cut short", bytes_of({0x80}), "truncated at byte 1"},
      {"point cut short",
       with(tables(1, 1, 0, 0, 1),
            [](CompactBytes& o) {
              // The first point fills bytes 115 to 126; the second starts at 127, where two bytes
              // remain of the twelve it needs.
              header(o, 1).varint(0).u8(2).point({1, 2, 3}).u8(0).u8(0);
            }),
       "truncated at byte 127"},
      {"ten varint bytes with the high bit", std::vector<std::uint8_t>(10, 0xff), "varint too long at byte 10"},
      {"two frames with 95 bytes left", CompactBytes().varint(2).raw(std::vector<std::uint8_t>(95, 0)).take(),
       "2 items at byte 1: more than the section holds"},
      {"template points beyond the body",
       CompactBytes().varint(0).varint(0).varint(1).varint(2).raw(std::vector<std::uint8_t>(23, 0)).take(),
       "2 items at byte 4: more than the section holds"},
      {"cuts beyond the body",
       CompactBytes().varint(0).varint(0).varint(0).varint(1).varint(1).raw(std::vector<std::uint8_t>(23, 0)).take(),
       "1 items at byte 5: more than the section holds"},
      {"draws beyond the body",
       with(tables(0, 0, 0, 0, 1),
            [](CompactBytes& o) {
              o.raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            }),
       "1 items at byte 5: more than the section holds"},
      {"mesh vertices beyond the body",
       with(tables(1, 0, 0, 0, 1),
            [](CompactBytes& o) { header(o, 5).varint(1).raw(std::vector<std::uint8_t>(27, 0)); }),
       "1 items at byte 66: more than the section holds"},
      {"frame index out of range", with(tables(1, 1, 0, 0, 1), [](CompactBytes& o) { header(o, 2, 1); }),
       "index 1 of 1 at byte 103"},
      {"transform index out of range", with(tables(1, 1, 0, 0, 1), [](CompactBytes& o) { header(o, 2).varint(300); }),
       "index 300 of 1 at byte 115"},
      {"template transform out of range",
       with(tables(1, 0, 0, 0, 1), [](CompactBytes& o) { header(o, 0).varint(0).u8(0).varint(0); }),
       "index 0 of 0 at byte 68"},
      {"cut set out of range", with(tables(1, 1, 0, 2, 1), [](CompactBytes& o) { header(o, 2, 0, 3); }),
       "cut set 3 of 2"},
      {"template out of range", with(tables(1, 1, 3, 0, 1), [](CompactBytes& o) { header(o, 0).varint(4); }),
       "template 4 of 3"},
      {"draw kind above 5", with(tables(1, 0, 0, 0, 1), [](CompactBytes& o) { header(o, 6); }), "draw kind 6"},
      {"header cut short before the kind test",
       with(tables(1, 1, 0, 0, 2),
            [](CompactBytes& o) {
              header(o, 2).varint(0).raw(std::vector<std::uint8_t>(49, 0));
              // The quad before this ends at byte 163. Kind 6 would be refused, but the level
              // starts at 173 with one of its two bytes there, so the truncation text shows that
              // the header is read to its end before the kind is looked at.
              o.u8(6).varint(0).varint(0).u8(0).u16(0).u16(0).u16(0).u8(0);
            }),
       "truncated at byte 173"},
      {"mesh codes missing",
       with(tables(1, 0, 0, 0, 1),
            [](CompactBytes& o) { header(o, 5).varint(3).raw(std::vector<std::uint8_t>(84, 0)); }),
       "truncated at byte 150"},
      {"one byte after the tables", bytes_of({0, 0, 0, 0, 0, 9}), "1 bytes left over"},
      {"three bytes after a draw",
       with(tables(1, 1, 0, 0, 1),
            [](CompactBytes& o) { header(o, 2).varint(0).raw(std::vector<std::uint8_t>(48 + 1 + 3, 0)); }),
       "3 bytes left over"},
  };
  for (const Case& c : cases) {
    const auto list = read_draws(c.bytes);
    // `error()` may not be read from a result that holds a list, so a body that decodes ends the
    // test here, while a wrong text lets the other cases run.
    ASSERT_FALSE(list.has_value()) << c.name;
    EXPECT_EQ(list.error(), c.error) << c.name;
  }
}

TEST(ReadDraws, FiveEmptyTablesAreAnEmptyList) {
  const auto list = read_draws(bytes_of({0, 0, 0, 0, 0}));
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, KitDraws{});
}

TEST(ReadDraws, CountsAreTestedAgainstTheBytesLeftByElementSize) {
  // 96 bytes after a count of 2 hold both matrices exactly.
  CompactBytes ok;
  ok.varint(2).matrix(kIdentity).matrix(kIdentity).varint(0).varint(0).varint(0).varint(0);
  // The four zero counts after the matrices still leave the frame count's test at 100 / 48 = 2.
  const auto list = read_draws(ok.bytes());
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(list->frames.size(), 2u);
}

TEST(ReadDraws, VarintsTakeOnlyTheLowestBitOfATenthByte) {
  // Nine bytes of 0xff fill bits 0 to 62 and the tenth adds bit 63. Both 0x01 and 0x7f give 2^64 -
  // 1 as the frame count, since the other bits of the tenth byte are dropped, and the refusal
  // comes from the count test, not the varint test.
  for (const int tenth : {0x01, 0x7f}) {
    std::vector<std::uint8_t> body(9, 0xff);
    body.push_back(static_cast<std::uint8_t>(tenth));
    const auto list = read_draws(body);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error(), "18446744073709551615 items at byte 10: more than the section holds") << tenth;
  }
}

TEST(ReadDraws, DecodesIndicesOptionalsAndQuantisedValues) {
  CompactBytes body = tables(1, 1, 3, 2, 4);
  // A template draw naming the third template, with pair and box, on the last cut set.
  body.u8(0).varint(0).varint(2).u8(12).u16(8192).u16(0).u16(65535).i16(-1000);
  // Template numbers are one-based in the compact coding, with 0 for none, so 3 becomes index 2.
  // Flag byte 3 sets both option bits; the pair follows as two bytes in steps of 1/32 (255 / 32 =
  // 7.96875, 16 / 32 = 0.5), then the box.
  body.varint(3).u8(3).u8(255).u8(16);
  for (float c : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) body.f32(c);
  body.varint(0);
  // A template without template; flag bits beyond 0 and 1 read nothing.
  header(body, 0).varint(0).u8(4).varint(0);
  // A mesh of 7 vertices followed by exactly 2 codes.
  header(body, 5).varint(7);
  for (int i = 0; i < 7; ++i)
    body.point({static_cast<float>(i), 0, 0}).f32(0.5f).f32(0.25f).u16(4096).u16(0).u16(0).i16(1500);
  // The codes have no count of their own: 7 / 3 gives 2 whole triangles, and the seventh vertex
  // gets no code. Reading one more or one less would shift the header of the quad that follows.
  body.u8(16).u8(3);
  // A two-sided quad whose flag byte is any non-zero value.
  header(body, 2).varint(0).point({0, 0, 0}).point({1, 0, 0}).point({1, 1, 0}).point({0, 1, 0}).u8(9);

  const auto list = read_draws(body.bytes());
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->draws.size(), 4u);

  const KitDraw& first = list->draws[0];
  EXPECT_EQ(first.cut_set, 2u);  // equal to the number of cut sets: names the last one
  EXPECT_EQ(first.surface, 12);
  EXPECT_EQ(first.factors, (std::array<float, 3>{1.0f, 0.0f, 65535.0f / 8192.0f}));
  // Levels are stored as signed thousandths, so -1000 reads as -1 and the 1500 of the mesh
  // vertices as 1.5.
  EXPECT_EQ(first.level, -1.0f);
  const auto& t = std::get<Template>(first.shape);
  EXPECT_EQ(t.template_index, 2u);
  EXPECT_EQ(t.pair, (std::array<float, 2>{7.96875f, 0.5f}));
  EXPECT_EQ(t.box, (Box{1, 2, 3, 4, 5, 6}));

  const auto& bare = std::get<Template>(list->draws[1].shape);
  EXPECT_FALSE(bare.template_index.has_value());
  EXPECT_FALSE(bare.pair.has_value());
  EXPECT_FALSE(bare.box.has_value());

  const auto& mesh = std::get<Mesh>(list->draws[2].shape);
  ASSERT_EQ(mesh.vertices.size(), 7u);
  EXPECT_EQ(mesh.triangle_codes, (std::vector<std::uint8_t>{16, 3}));
  EXPECT_EQ(mesh.vertices[6].position, (Point{6, 0, 0}));
  EXPECT_EQ(mesh.vertices[6].factors[0], 0.5f);
  EXPECT_EQ(mesh.vertices[6].level, 1.5f);

  EXPECT_TRUE(std::get<Quad>(list->draws[3].shape).flag);
}

TEST(ReadDraws, ReadsWhatTheTestWriterWrites) {
  // The values must be exact in the stored steps, or the final `==` fails: factor 0.25 is 2048 /
  // 8192, level -3.5 is -3500 / 1000 and pair value 0.5 is 16 / 32.
  KitDraws list;
  list.frames = {kIdentity, Matrix{0, 0, 1, 10, 0, 1, 0, 0, -1, 0, 0, -5}};
  list.transforms = {kIdentity};
  list.templates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  list.cut_sets = {{Cut{0, 0, 1, 1, 0.5f, 2}}};
  list.draws.push_back(
      {1, 1, 0, {1, 0.5f, 0.25f}, 0.125f, Template{0u, Box{1, 2, 3, 0, 1, 0}, std::array<float, 2>{0.5f, 1}, 0}});
  list.draws.push_back({0, 0, 4, {1, 1, 1}, -3.5f, Strip{0, {{0, 0, 0}, {4, 0, 0}, {4, 2, 1}}, 0.2f}});
  list.draws.push_back({0, 0, 2, {1, 1, 1}, 0, Slab{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0.5f, 1}});
  list.draws.push_back({1, 0, 5, {2, 2, 2}, 0, Path{0, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0.5, 0.03, 7, 0.25, 0.125}});
  // One vertex makes no whole triangle, so the decoder looks for no codes and the list must be
  // empty to compare equal.
  list.draws.push_back({0, 0, 0, {1, 1, 1}, 0, Mesh{{KitVertex{{1, 2, 3}, 0, 1, {1, 1, 1}, 0.5f}}, {}}});

  const auto decoded = read_draws(sample::write_draws(list));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, list);
}

// `read_draws` reads a body quickly first and again with texts only when the quick pass refuses. Over every
// cut of a list holding each kind of draw, and over many bytes changed in it, it gives what the checked pass
// alone gives: the same list or the same text.
TEST(ReadDraws, EveryCutOrChangedByteReadsAsTheCheckedPassAloneReads) {
  KitDraws list;
  list.frames = {kIdentity, Matrix{0, 0, 1, 10, 0, 1, 0, 0, -1, 0, 0, -5}};
  list.transforms = {kIdentity, kIdentity};
  list.templates = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
  list.cut_sets = {{Cut{0, 0, 1, 1, 0.5f, 2}}, {}};
  list.draws.push_back(
      {1, 1, 0, {1, 0.5f, 0.25f}, 0.125f, Template{0u, Box{1, 2, 3, 0, 1, 0}, std::array<float, 2>{0.5f, 1}, 1}});
  list.draws.push_back({0, 2, 4, {1, 1, 1}, -3.5f, Strip{1, {{0, 0, 0}, {4, 0, 0}, {4, 2, 1}}, 0.2f}});
  list.draws.push_back({1, 0, 1, {0.5f, 1, 2}, 1.5f, Quad{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, true}});
  list.draws.push_back({0, 0, 2, {1, 1, 1}, 0, Slab{0, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, 0.5f, 1}});
  list.draws.push_back({1, 0, 5, {2, 2, 2}, 0, Path{1, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 0.5, 0.03, 7, 0.25, 0.125}});
  list.draws.push_back({0,
                        1,
                        0,
                        {1, 1, 1},
                        0,
                        Mesh{{KitVertex{{1, 2, 3}, 0, 1, {1, 1, 1}, 0.5f}, KitVertex{{4, 5, 6}, 1, 0, {0, 2, 1}, -1},
                              KitVertex{{7, 8, 9}, 2, 2, {1, 0, 1}, 2}},
                             {3}}});
  const std::vector<std::uint8_t> bytes = sample::write_draws(list);
  // The loops below compare the two passes with each other, not with `list`, and the cuts stop
  // short of the full length, so the whole body is tested here.
  ASSERT_EQ(read_draws(bytes), list);

  // A failed `ASSERT_EQ` returns from this lambda and not from the test, so later cuts and rounds
  // still run, and `*checked` is not read when that pass gave an error.
  const auto same = [](std::span<const std::uint8_t> b) {
    const auto quick = read_draws(b);
    const auto checked = internal::read_draws_checked(b);
    ASSERT_EQ(quick.has_value(), checked.has_value());
    if (quick) {
      EXPECT_EQ(*quick, *checked);
    } else {
      EXPECT_EQ(quick.error(), checked.error());
    }
  };
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(fmt::format("cut to {} of {} bytes", cut, bytes.size()));
    same(std::span(bytes).first(cut));
  }
  std::uint32_t seed = 31337;
  const auto next = [&](std::uint32_t n) {
    // The arithmetic wraps at 2^32. Multiplier and increment are odd, so the lowest bit of `seed`
    // merely alternates; the shift keeps the low bits out of the remainder.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // The bounds at the end are 5 and 95 percent of the 3000 rounds. They fail the test if the
  // changes become so mild or so harsh that one outcome is hardly compared.
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> changed = bytes;
    // One to three writes a round, which may hit the same position or put back the byte already
    // there. A value such as 5 | 0x80 = 0x85, read as a varint byte, asks for another byte after
    // it.
    for (std::uint32_t k = 0, n = 1 + next(3); k < n; ++k) {
      // Mostly small values, which make counts and indices that point somewhere, and now and then any byte.
      changed[next(static_cast<std::uint32_t>(changed.size()))] =
          static_cast<std::uint8_t>(next(4) == 0 ? next(256) : next(8) | (next(3) == 0 ? 0x80 : 0));
    }
    SCOPED_TRACE(fmt::format("round {}", round));
    same(changed);
    if (!internal::read_draws_checked(changed)) ++refused;
  }
  // Both outcomes are met often.
  EXPECT_GT(refused, 150);
  EXPECT_LT(refused, 2850);
}

}  // namespace
}  // namespace ov_buildings::draws
