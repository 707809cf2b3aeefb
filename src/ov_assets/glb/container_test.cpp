/*
 * Checks the container functions on files and documents that `sample::glb_container` and
 * `GlbWriter` build in memory. Most tests add views and accessors to a writer, parse its JSON
 * through `glb_of` and compare what the readers return; some then edit the parsed document to
 * reach states of their own. Errors are compared as whole texts, so rewording a message in the
 * readers fails here. Accessor and view numbers in those texts follow the order of the `add_`
 * calls, so a call inserted in between shifts them.
 */
#include "ov_assets/glb/container.hpp"

#include "ov_assets/sample/glb_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov_assets::glb {
namespace {

using sample::Chunk;
using sample::GlbWriter;
using sample::kBinChunk;
using sample::kJsonChunk;
using Bytes = std::vector<std::uint8_t>;

// The writer's document read back, with its BIN chunk (kept alive by the writer).
Glb glb_of(const GlbWriter& w) {
  auto document = read_document(w.json_text());
  // `EXPECT` rather than `ASSERT`, which cannot be used in a function that returns a value. After
  // a failure the test goes on with an empty document.
  EXPECT_TRUE(document.has_value());
  return Glb{document ? *std::move(document) : Document{}, w.bin()};
}

sample::ContainerOptions options_with(std::uint32_t magic, std::uint32_t version,
                                      std::optional<std::uint32_t> total_length = {}) {
  sample::ContainerOptions options;
  options.magic = magic;
  options.version = version;
  options.total_length = total_length;
  return options;
}

BufferView view_of(Index buffer, Index offset, Index length) {
  BufferView view;
  view.buffer = buffer;
  view.byte_offset = offset;
  view.byte_length = length;
  return view;
}

Accessor float_scalars(Index view) {
  Accessor accessor;
  accessor.buffer_view = view;
  accessor.component_type = sample::kFloat;
  accessor.kind = "SCALAR";
  return accessor;
}

// Success gives a text that no error uses, so a file that splits when it should not shows up as a
// plain mismatch.
std::string split_error(const Bytes& bytes) {
  const auto chunks = split_glb(bytes);
  return chunks ? std::string("(split)") : chunks.error();
}

TEST(SplitGlb, RefusesBrokenContainersWithTheirTexts) {
  // The prefixes cut from this file stop at successive checks: 3 bytes at the magic, 4 at the
  // version, 12 and 19 at the 20-byte minimum.
  const Bytes good = sample::glb_container({{kJsonChunk, sample::bytes_of("{}"), {}}});
  struct Case {
    std::string_view name;
    Bytes bytes;
    std::string_view error;
  };
  // The last case claims 0xFFFFFFFF bytes for a chunk type that is otherwise skipped. In 32-bit
  // arithmetic start + length would wrap to start - 1 and pass, so it covers the 64-bit sum as
  // well as the check on unknown chunks.
  const std::vector<Case> cases = {
      {"empty", {}, "not a glTF binary"},
      {"three bytes", Bytes(good.begin(), good.begin() + 3), "not a glTF binary"},
      {"wrong magic", sample::glb_container({}, options_with(0x46546C68, 2)), "not a glTF binary"},
      {"magic alone", Bytes(good.begin(), good.begin() + 4), "not glTF 2"},
      {"version 1", sample::glb_container({{kJsonChunk, sample::bytes_of("{}"), {}}}, options_with(0x46546C67, 1)),
       "not glTF 2"},
      {"header alone", Bytes(good.begin(), good.begin() + 12), "no JSON chunk"},
      {"19 bytes", Bytes(good.begin(), good.begin() + 19), "no JSON chunk"},
      {"only a BIN chunk", sample::glb_container({{kBinChunk, Bytes(4, 0), {}}}), "no JSON chunk"},
      {"JSON chunk longer than the bytes", sample::glb_container({{kJsonChunk, sample::bytes_of("{}"), 8}}),
       "chunk runs past the end"},
      {"unknown chunk longer than the bytes",
       sample::glb_container({{kJsonChunk, sample::bytes_of("{}"), {}}, {0x12345678, Bytes(4, 0), 0xFFFFFFFF}}),
       "chunk runs past the end"},
  };
  for (const Case& c : cases) EXPECT_EQ(split_error(c.bytes), c.error) << c.name;
}

TEST(SplitGlb, WalksChunksByPaddedLengthAndKeepsTheLastOfEachKind) {
  // Header length past the bytes still loads; a 5-byte JSON chunk is padded, so the next head is at +16.
  Bytes file = sample::glb_container({{kJsonChunk, sample::bytes_of("{}   "), {}},
                                      {0x5A5A5A5A, Bytes(3, 9), {}},
                                      {kBinChunk, Bytes{1, 2}, {}},
                                      {kBinChunk, Bytes{3, 4, 5}, {}}},
                                     options_with(0x46546C67, 2, 100000));
  // Confirms the test's own premise, that the writer padded 5 bytes to 8. The four bytes of this
  // type are equal, so looking at one of them is enough.
  ASSERT_EQ(file[12 + 16 + 4], 0x5A);  // the second head's type, 16 bytes after the first head
  file.insert(file.end(), {7, 7, 7, 7, 7, 7, 7});  // trailing bytes shorter than a head are ignored
  const auto chunks = split_glb(file);
  ASSERT_TRUE(chunks.has_value()) << chunks.error();
  // The two spaces after the braces belong to the stated length of 5 and stay, while the padding
  // behind them does not.
  EXPECT_EQ(std::string(chunks->json.begin(), chunks->json.end()), "{}   ");
  // The second BIN chunk replaces the first; the two are not joined.
  EXPECT_EQ(Bytes(chunks->bin.begin(), chunks->bin.end()), (Bytes{3, 4, 5}));

  const auto json_only = split_glb(sample::glb_container({{kJsonChunk, sample::bytes_of("{}"), {}}}));
  ASSERT_TRUE(json_only.has_value());
  // A missing BIN chunk is no error, unlike a missing JSON chunk.
  EXPECT_TRUE(json_only->bin.empty());
}

TEST(ReadFloats, ConvertsEveryComponentType) {
  struct Case {
    std::uint32_t type;
    bool normalized;
    // 64-bit signed, so that one table holds both -32768 and 4000000000.
    std::vector<std::int64_t> stored;
    std::vector<float> expected;
  };
  // The results are compared exactly, not within a tolerance. 4000000000 can be used because it is
  // 2^11 × 1953125, which a float holds without rounding. Its row sets the normalised flag to show
  // that the flag changes nothing for this type.
  const std::vector<Case> cases = {
      {sample::kByte, true, {-128, -127, 0, 127}, {-1.0f, -1.0f, 0.0f, 1.0f}},
      {sample::kByte, false, {-128, 127}, {-128.0f, 127.0f}},
      {sample::kUnsignedByte, true, {0, 255, 51}, {0.0f, 1.0f, 0.2f}},
      {sample::kUnsignedByte, false, {255}, {255.0f}},
      {sample::kShort, true, {-32768, 32767}, {-1.0f, 1.0f}},
      {sample::kShort, false, {-5}, {-5.0f}},
      {sample::kUnsignedShort, true, {65535, 0}, {1.0f, 0.0f}},
      {sample::kUnsignedShort, false, {65535}, {65535.0f}},
      {sample::kUnsignedInt, true, {7, 4000000000}, {7.0f, 4.0e9f}},
  };
  for (const Case& c : cases) {
    GlbWriter w;
    const auto accessor = w.add_integers(c.type, "SCALAR", c.stored, c.normalized);
    // The `Glb` here is a temporary, which is fine because the returned list owns its values; only
    // the writer has to live through the call.
    const auto floats = read_floats(glb_of(w), accessor);
    ASSERT_TRUE(floats.has_value()) << floats.error();
    EXPECT_EQ(floats->values, c.expected) << "type " << c.type << (c.normalized ? " normalised" : "");
    EXPECT_EQ(floats->components, 1u);
  }
}

TEST(ReadFloats, ReadsInterleavedViewsByStride) {
  GlbWriter w;
  const std::vector<float> normals = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  // The stride of 32 is the sum of one vertex's parts, 12 + 12 + 8. The accessor read below starts
  // at 12, so its elements lie at 12, 44 and 76.
  const auto accessors = w.add_interleaved(
      32, 3, {{"VEC3", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"VEC3", 12, normals}, {"VEC2", 24, {0, 0, 1, 0, 1, 1}}});
  const Glb glb = glb_of(w);
  const auto read = read_floats(glb, accessors[1]);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->values, normals);
  EXPECT_EQ(read->components, 3u);

  // The view must hold offset + (count - 1) × stride + element: 12 + 64 + 12 = 88 bytes; one less fails.
  Glb short_view = glb;
  // Only the view is shortened. The BIN bytes are the same, so the accessor's range check has to
  // catch it, not the view's check against the chunk.
  short_view.document.buffer_views[0].byte_length = 87;
  EXPECT_EQ(read_floats(short_view, accessors[1]).error(), "accessor 1 runs past its view");
  short_view.document.buffer_views[0].byte_length = 88;
  EXPECT_TRUE(read_floats(short_view, accessors[1]).has_value());
}

TEST(ReadFloats, AccessorWithoutViewGivesZerosAndCountZeroGivesNothing) {
  GlbWriter w;
  const auto zeros = w.add_accessor(std::nullopt, sample::kFloat, "VEC3", 4);
  const auto view = w.add_view(Bytes(8, 0));
  // Offset 1000 lies far outside the 8-byte view, yet it is accepted because there are no elements
  // to read.
  const auto empty = w.add_accessor(view, sample::kFloat, "VEC4", 0, 1000);
  const Glb glb = glb_of(w);
  // Four elements of VEC3 make 12 values.
  EXPECT_EQ(read_floats(glb, zeros)->values, std::vector<float>(12, 0.0f));
  EXPECT_TRUE(read_floats(glb, empty)->values.empty());
  // The empty accessor's view is still checked against the BIN chunk.
  Glb cut = glb;
  cut.document.buffer_views[view].byte_length = 1000;
  EXPECT_EQ(read_floats(cut, empty).error(), "buffer view 0 runs past the BIN chunk");
}

TEST(ReadFloats, RefusesWithTheirTexts) {
  GlbWriter w;
  // Makes view 0, 16 bytes long, which several of the broken accessors below share. The numbers in
  // the trailing comments are accessor indices, and this one is 0.
  const auto good = w.add_floats("VEC2", {1, 2, 3, 4});
  w.add_accessor(0, sample::kFloat, "MAT3", 1);                        // 1
  w.add_accessor(0, 5124, "SCALAR", 1);                                // 2: INT is not a glTF type
  w.add_accessor(7, sample::kFloat, "SCALAR", 1);                      // 3
  w.add_accessor(0, sample::kFloat, "VEC2", 2, 4);                     // 4: one float past the view
  w.add_accessor(std::nullopt, sample::kFloat, "MAT4", 1u << 22);      // 5: 2^26 values: the limit itself
  w.add_accessor(std::nullopt, sample::kFloat, "MAT4", (1u << 22) + 1);          // 6
  w.add_accessor(std::nullopt, sample::kFloat, "VEC4", std::uint64_t{1} << 62);  // 7: count × 4 overflows
  // Refused by the limit on values, before the view is looked at.
  w.add_accessor(0, sample::kFloat, "SCALAR", std::uint64_t{1} << 60, 0);        // 8
  // With stride 4 the second element starts at 4 + (2^64 - 4), which wraps to 0 and would end at
  // 4, well inside the view. Only the overflow check refuses it.
  w.add_accessor(0, sample::kFloat, "SCALAR", 2, std::uint64_t{0} - 4);          // 9: offset overflows
  Glb glb = glb_of(w);
  // Added after parsing, these become views 1 and 2, and the accessors on them 10 and 11. The
  // second view ends at 2^64 - 1 + 2, which wraps to 1.
  glb.document.buffer_views.push_back(view_of(1, 0, 0));
  glb.document.buffer_views.push_back(view_of(0, std::uint64_t{0} - 1, 2));
  glb.document.accessors.push_back(float_scalars(1));
  glb.document.accessors.push_back(float_scalars(2));
  // Shows that view 0 itself reads well, so the failures on it below come from the accessors.
  ASSERT_TRUE(read_floats(glb, good).has_value());
  // 5 is left out because it must succeed. 12 is one past the last accessor.
  const std::vector<std::pair<Index, std::string_view>> cases = {
      {1, "accessor type MAT3 not read"},
      {2, "component type 5124 not read"},
      {3, "no buffer view 7"},
      {4, "accessor 4 runs past its view"},
      {6, "accessor 6 runs past its view"},
      {7, "accessor 7 runs past its view"},
      {8, "accessor 8 runs past its view"},
      {9, "accessor 9 runs past its view"},
      {10, "only the BIN chunk's buffer is read"},
      {11, "buffer view 2 runs past the BIN chunk"},
      {12, "no accessor 12"},
  };
  for (const auto& [accessor, error] : cases) {
    const auto read = read_floats(glb, accessor);
    EXPECT_EQ(read ? std::string("(read)") : read.error(), error) << "accessor " << accessor;
  }
  // Reading exactly the limit is allowed. This really allocates 2^26 floats, 256 MiB, so the test
  // needs that much memory.
  EXPECT_EQ(read_floats(glb, 5)->values.size(), std::size_t{1} << 26);
}

TEST(ReadFloats, StrideZeroRepeatsTheFirstElement) {
  GlbWriter w;
  const auto view = w.add_view(Bytes{0, 0, 0x80, 0x3F}, 0);  // one float 1.0, stride 0
  const auto accessor = w.add_accessor(view, sample::kFloat, "SCALAR", 5);
  // The range check passes because 4 × 0 + 0 + 4 = 4 bytes is all the view needs. A stated stride
  // of 0 is kept as 0 and not taken to mean packed.
  EXPECT_EQ(read_floats(glb_of(w), accessor)->values, std::vector<float>(5, 1.0f));
}

TEST(ReadIntegers, ZeroExtendsSignedTypesAndRefusesNormalisedAndFloat) {
  GlbWriter w;
  // One accessor for each component width, 2, 1 and 4 bytes, since `read_integers` treats each
  // width separately. The -1 values would come out as 4294967295 if signs were extended.
  const auto shorts = w.add_integers(sample::kShort, "SCALAR", {-1, 2});
  const auto bytes = w.add_integers(sample::kByte, "VEC2", {-1, 5});
  const auto ints = w.add_integers(sample::kUnsignedInt, "SCALAR", {4000000000});
  const auto normalised = w.add_integers(sample::kUnsignedByte, "SCALAR", {1}, true);
  const auto floats = w.add_floats("SCALAR", {1});
  const auto no_view = w.add_accessor(std::nullopt, sample::kUnsignedShort, "VEC4", 2);
  const Glb glb = glb_of(w);
  EXPECT_EQ(*read_integers(glb, shorts), (std::vector<std::uint32_t>{65535, 2}));
  EXPECT_EQ(*read_integers(glb, bytes), (std::vector<std::uint32_t>{255, 5}));
  EXPECT_EQ(*read_integers(glb, ints), (std::vector<std::uint32_t>{4000000000u}));
  // Two elements of VEC4 without a view give 8 zeros, as in the float reader.
  EXPECT_EQ(*read_integers(glb, no_view), std::vector<std::uint32_t>(8, 0));
  EXPECT_EQ(read_integers(glb, normalised).error(), "accessor 3 is not plain integers");
  EXPECT_EQ(read_integers(glb, floats).error(), "accessor 4 is not plain integers");
  EXPECT_EQ(read_integers(glb, 99).error(), "no accessor 99");
}

}  // namespace
}  // namespace ov_assets::glb
