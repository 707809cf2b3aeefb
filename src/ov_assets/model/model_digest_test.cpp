// Pins every field of loaded models bit for bit, so that work on the loader's speed cannot change what it
// gives: odd vertex counts (block tails), NaN, infinities, signed zeros and subnormals in every stream,
// placed and mirrored nodes, a singular node matrix, interleaved and normalised accessors, and a skin.
#include "ov_assets/model/model.hpp"

#include "ov_assets/internal/matrix.hpp"

#include "ov_assets/sample/glb_writer.hpp"
#include "ov_base/random.hpp"
#include "ov_base/testing/digest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A namespace of its own: the names here would clash with the other model tests in one unity source.
namespace ov_assets::model::digest_test {
namespace {

using nlohmann::json;
using ov_base::testing::Digest;
using sample::GlbWriter;

// The length goes in before the characters, so neighbouring texts cannot run together: "ab" then
// "c" gives another sequence than "a" then "bc". Each char is cast to an unsigned byte because the
// signedness of char differs between platforms, and the pinned numbers must not.
void add_text(Digest& d, const std::string& text) {
  d.word(text.size());
  for (const char c : text) d.byte(static_cast<std::uint8_t>(c));
}

// N is deduced as 2, 3 or 4 from the stream's element type. The digest receives the element count
// but not N, which the type fixes for each field.
template <std::size_t N>
void add_floats(Digest& d, const std::vector<std::array<float, N>>& values) {
  d.word(values.size());
  for (const auto& v : values) {
    for (const float f : v) d.number(f);
  }
}

// A matrix is always sixteen floats, so no length is written.
void add_matrix(Digest& d, const Mat4& m) {
  for (const float f : m) d.number(f);
}

// The presence mark keeps a missing index apart from index 0.
void add_index(Digest& d, const std::optional<std::uint64_t>& index) {
  d.present(index.has_value());
  if (index) d.word(*index);
}

// Feeds the model to the digest in one fixed order, with a count before each list of variable
// length and a presence mark before each optional. The order is part of the pinned numbers:
// moving, adding or dropping a step here changes them even when the loader gives the same model.
std::uint64_t digest_of(const Model& m) {
  Digest d;
  d.word(m.meshes.size());
  for (const ModelMesh& mesh : m.meshes) {
    add_index(d, mesh.material);
    add_text(d, mesh.name);
    add_floats(d, mesh.positions);
    add_floats(d, mesh.normals);
    add_floats(d, mesh.uvs);
    d.word(mesh.attributes.size());
    for (const VertexAttribute& a : mesh.attributes) {
      add_text(d, a.name);
      // Both the components and the value count are needed: six values may be three vertices of
      // two or two vertices of three.
      d.word(a.components);
      d.word(a.values.size());
      for (const float f : a.values) d.number(f);
    }
    d.word(mesh.indices.size());
    for (const std::uint32_t i : mesh.indices) d.word(i);
    d.present(mesh.colours.has_value());
    if (mesh.colours) add_floats(d, *mesh.colours);
    d.present(mesh.joints.has_value());
    if (mesh.joints) {
      // Joint indices are integers, so they go in as words and cannot share add_floats.
      d.word(mesh.joints->size());
      for (const auto& j : *mesh.joints) {
        for (const std::uint16_t k : j) d.word(k);
      }
    }
    d.present(mesh.weights.has_value());
    if (mesh.weights) add_floats(d, *mesh.weights);
    for (const float f : mesh.bounds_min) d.number(f);
    for (const float f : mesh.bounds_max) d.number(f);
  }
  d.word(m.materials.size());
  for (const ModelMaterial& mat : m.materials) {
    add_index(d, mat.base_texture);
    add_index(d, mat.normal_texture);
    add_text(d, mat.name);
    for (const float f : mat.base_colour) d.number(f);
    d.number(mat.alpha_cutoff);
    d.present(mat.double_sided);
    // The enumerator's number is what gets pinned, so renumbering AlphaMode changes the digests of
    // models with materials.
    d.word(static_cast<std::uint64_t>(mat.alpha_mode));
  }
  d.word(m.images.size());
  for (const EmbeddedImage& image : m.images) {
    add_text(d, image.name);
    add_text(d, image.mime_type);
    d.word(image.bytes.size());
    d.bytes(image.bytes);
  }
  d.word(m.parts.size());
  for (const auto& part : m.parts) {
    // With each part's size written, the parts {0, 1}, {2} and {0}, {1, 2} stay distinct although
    // they list the same meshes in the same order.
    d.word(part.size());
    for (const std::uint64_t mesh : part) d.word(mesh);
  }
  d.present(m.skin.has_value());
  if (m.skin) {
    d.word(m.skin->joints.size());
    for (const ModelJoint& j : m.skin->joints) {
      d.present(j.parent.has_value());
      if (j.parent) d.word(*j.parent);
      add_matrix(d, j.local);
      add_text(d, j.name);
    }
    // The three lists below hold one entry per joint, so the joint count written above also serves
    // for them and they carry no size of their own.
    for (const Mat4& ib : m.skin->inverse_bind) add_matrix(d, ib);
    for (const Mat4& ps : m.skin->parent_space) add_matrix(d, ps);
    for (const std::uint32_t o : m.skin->order) d.word(o);
  }
  return d.value();
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
constexpr float kHuge = std::numeric_limits<float>::max();

// Values in [-scale, scale), with a special value every so often: signed zeros, infinities, NaN, subnormals
// and values whose squares overflow.
std::vector<float> awkward_values(std::uint32_t seed, std::size_t count, float scale) {
  // These ten values fill picks 0 to 9 of the 64 possible ones, so about one value in six is
  // special. The list's order and length decide which values a seed gives, so editing it changes
  // the pinned digests.
  static constexpr float kSpecial[] = {0.0f, -0.0f, kInf, -kInf, kNaN, kTiny, -kTiny, kHuge, -kHuge, 1e-30f};
  std::vector<float> values(count);
  for (float& v : values) {
    // The seed is this function's own copy, so equal arguments give equal values on every call.
    // Pick 4 gives NaN, for example, while pick 10 or above leads to a second draw for an ordinary
    // number.
    const std::uint32_t pick = ov_base::mulberry32_index(seed, 64);
    v = pick < std::size(kSpecial) ? kSpecial[pick] : static_cast<float>(ov_base::mulberry32_jitter(seed, 0.0, scale));
  }
  return values;
}

// The same kind of draw without the special values, for streams that should hold ordinary finite
// numbers, such as uvs, weights and inverse bind matrices.
std::vector<float> smooth_values(std::uint32_t seed, std::size_t count, float scale) {
  std::vector<float> values(count);
  for (float& v : values) v = static_cast<float>(ov_base::mulberry32_jitter(seed, 0.0, scale));
  return values;
}

// A skinned body like the game's figures, 1237 vertices (no multiple of any block), joints in bytes.
GlbWriter skinned_model() {
  // 1237 is 154 blocks of eight with five left over, or 309 blocks of four with one left over, so
  // block loops of either size end in a tail.
  constexpr std::size_t kVertices = 1237;
  GlbWriter w;
  std::vector<std::int64_t> joints, indices;
  std::uint32_t seed = 11;
  // Joint indices stay below 8, the number of bones added further down. This loop and the next
  // draw from one seed, so swapping them would change both streams and the digest.
  for (std::size_t v = 0; v < kVertices * 4; ++v) joints.push_back(ov_base::mulberry32_index(seed, 8));
  for (std::size_t t = 0; t < kVertices * 3; ++t) indices.push_back(ov_base::mulberry32_index(seed, kVertices));
  const auto mesh = w.add_mesh({{{{"POSITION", w.add_floats("VEC3", awkward_values(1, kVertices * 3, 4.0f))},
                                  {"NORMAL", w.add_floats("VEC3", awkward_values(2, kVertices * 3, 1.0f))},
                                  {"TEXCOORD_0", w.add_floats("VEC2", smooth_values(3, kVertices * 2, 1.0f))},
                                  {"JOINTS_0", w.add_integers(sample::kUnsignedByte, "VEC4", joints)},
                                  {"WEIGHTS_0", w.add_floats("VEC4", smooth_values(4, kVertices * 4, 1.0f))},
                                  {"_WIND", w.add_floats("SCALAR", smooth_values(5, kVertices, 1.0f))}},
                                 w.add_integers(sample::kUnsignedInt, "SCALAR", indices)}},
                               "body");
  // Each bone names the next one as its child by number, before that node exists: bone 3 lists
  // node 4. This holds only while the bones are the first nodes added to the writer, so that bone
  // j is node j.
  std::vector<std::uint64_t> bones;
  for (int j = 0; j < 8; ++j) {
    // Apart from the first bones these quaternions are far from unit length (for j = 7 about
    // 1.72), so the digest also fixes what the loader makes of such rotations.
    json node = {{"name", "bone" + std::to_string(j)},
                 {"translation", {0, 0.1, 0.01 * j}},
                 {"rotation", {0.1, 0.2 * j, 0.0, 1.0}}};
    if (j + 1 < 8) node["children"] = {j + 1};
    bones.push_back(w.add_node(node));
  }
  // The node refers to skin 0, which is added two steps later. Its translation should leave no
  // trace in the positions, since a skinned mesh stays in its own space.
  const auto body = w.add_node({{"mesh", mesh}, {"skin", 0}, {"translation", {3, 4, 5}}});
  w.add_scene({bones[0], body});
  // Sixteen floats for each of the eight bones. All elements are random, the bottom row included,
  // so the digest shows any change to any element.
  w.add_skin(bones, smooth_values(6, 8 * 16, 2.0f));
  return w;
}

// One mesh placed under many node transforms, with interleaved, normalised and strided accessors, colours
// of three and four components, custom attributes, and primitives without indices, normals or uvs.
GlbWriter placed_model() {
  // 531 is divisible by three, so the primitives without indices form 177 whole triangles, and it
  // leaves three vertices over after 66 blocks of eight.
  constexpr std::size_t kVertices = 531;
  GlbWriter w;
  // The 32-byte stride is filled exactly: position in bytes 0 to 11, normal in 12 to 23, uv in 24
  // to 31. A reader that ignored the stride would take normals and uvs for positions.
  const auto interleaved = w.add_interleaved(32, kVertices,
                                             {{"VEC3", 0, awkward_values(21, kVertices * 3, 10.0f)},
                                              {"VEC3", 12, awkward_values(22, kVertices * 3, 1.0f)},
                                              {"VEC2", 24, smooth_values(23, kVertices * 2, 1.0f)}});
  std::vector<std::int64_t> shorts, bytes, indices;
  std::uint32_t seed = 31;
  for (std::size_t v = 0; v < kVertices * 3; ++v) shorts.push_back(ov_base::mulberry32_index(seed, 65536) - 32768);
  for (std::size_t v = 0; v < kVertices * 4; ++v) bytes.push_back(ov_base::mulberry32_index(seed, 256));
  for (std::size_t t = 0; t < 300; ++t) indices.push_back(ov_base::mulberry32_index(seed, kVertices));
  // The final true marks the integers as normalised, so a colour byte of 255 reads as 1.0 and not
  // as 255.
  const auto short_normals = w.add_integers(sample::kShort, "VEC3", shorts, true);
  const auto byte_colours = w.add_integers(sample::kUnsignedByte, "VEC4", bytes, true);
  // Three components per colour, while ModelMesh stores four, so the loader has to supply the
  // alpha here but not for the byte colours.
  const auto rgb = w.add_floats("VEC3", smooth_values(32, kVertices * 3, 1.0f));
  const auto tone = w.add_floats("VEC2", awkward_values(33, kVertices * 2, 3.0f));
  const auto short_indices = w.add_integers(sample::kUnsignedShort, "SCALAR", indices);
  // The first primitive has indices and every standard stream used here; the second lacks indices
  // and uvs; the third has positions alone and takes the default normals and uvs. Materials 0 and
  // 1 are added at the end of the function.
  const auto mesh = w.add_mesh(
      {{{{"POSITION", interleaved[0]}, {"NORMAL", interleaved[1]}, {"TEXCOORD_0", interleaved[2]}, {"COLOR_0", rgb}},
        short_indices,
        0},
       {{{"POSITION", interleaved[0]}, {"NORMAL", short_normals}, {"COLOR_0", byte_colours}, {"_TONE", tone}}},
       {{{"POSITION", interleaved[0]}}, {}, 1}});
  // This name and that of the second node below both follow the variant pattern, one given to a
  // mesh and one to a node, so the digest fixes which parts they lead to.
  const auto lone = w.add_mesh({{{{"POSITION", interleaved[0]}, {"NORMAL", short_normals}}}}, "v0_lod1");
  // In order: no transform; a mirror, as the scales 2, 0.5 and -1 multiply to -1; a rotation with
  // uneven scale; a singular matrix with y scaled to 0, which has no inverse for the normals; and
  // a column-major quarter turn about z that takes (1, 0, 0) to (5, 7, 7). Three nodes with three
  // primitives and two with one give eleven meshes.
  std::vector<std::uint64_t> nodes = {
      w.add_node({{"mesh", mesh}}),
      w.add_node({{"mesh", mesh}, {"name", "v0_lod0"}, {"translation", {1, -2, 3}}, {"scale", {2, 0.5, -1}}}),
      w.add_node({{"mesh", mesh}, {"rotation", {0.3, -0.4, 0.1, 0.8}}, {"scale", {1, 3, 1}}}),
      w.add_node({{"mesh", lone}, {"scale", {1, 0, 1}}}),
      w.add_node({{"mesh", lone}, {"matrix", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}}}),
  };
  // The parent is added last because it needs its children's indices. Its translation acts after
  // theirs: under the second node, (1, 1, 1) goes to (3, -1.5, 2) and then to (3.5, -1.25, 1.875).
  w.add_scene({w.add_node({{"children", nodes}, {"translation", {0.5, 0.25, -0.125}}})});
  w.add_material({{"name", "bark"}, {"alphaMode", "MASK"}});
  w.add_material({{"alphaMode", "BLEND"}, {"doubleSided", true}});
  return w;
}

// Bounds whose smallest or largest value is a zero of either sign, or NaN on a whole axis.
GlbWriter zero_bounds_model() {
  const std::vector<std::vector<float>> meshes = {
      {0.0f, -0.0f, kNaN, -0.0f, 0.0f, kNaN, 1.0f, 2.0f, kNaN},
      {1.0f, -1.0f, 5.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, 2.0f, -3.0f, -0.0f},
      {kNaN, kNaN, kNaN, -0.0f, 3.0f, -kInf, 0.0f, kInf, -0.0f},
      {kNaN, 0.0f, 1.0f},
  };
  GlbWriter w;
  std::vector<std::uint64_t> nodes;
  // One mesh and one node per list, in order, so the bounds test can match loaded mesh i with list
  // i. The nodes carry no transform, and the positions must arrive bit for bit: multiplying by an
  // identity matrix and adding its zeros would turn -0.0 into 0.0, and infinity times zero into
  // NaN.
  for (const auto& positions : meshes) {
    const auto mesh = w.add_mesh({{{{"POSITION", w.add_floats("VEC3", positions)}}}});
    nodes.push_back(w.add_node({{"mesh", mesh}}));
  }
  w.add_scene(nodes);
  return w;
}

// A mismatch says only that something in the named model changed, not which field. The pinned
// numbers depend on the fixtures and on digest_of as much as on the loader, so a change to any of
// them calls for new numbers.
TEST(LoadModelDigest, PinsEveryFieldOfLoadedModels) {
  struct Case {
    std::string_view name;
    GlbWriter writer;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"skinned", skinned_model(), 7114172024817762247u},
      {"placed", placed_model(), 7988374940365675009u},
      {"zero bounds", zero_bounds_model(), 15537622940481245652u},
  };
  for (const Case& c : cases) {
    const auto model = load_model(c.writer.glb());
    // The message is evaluated only on failure, which matters because error() may be read only
    // when no model is held. A failure here also ends the test, so the cases after it do not run.
    ASSERT_TRUE(model.has_value()) << c.name << ": " << model.error();
    EXPECT_EQ(digest_of(*model), c.digest) << c.name;
  }
}

// Every stream stored `offset` bytes into its view: data off its natural alignment reads as aligned data does.
GlbWriter offset_model(std::uint64_t offset) {
  // 37 vertices make four blocks of eight, one of four and a single one left over.
  constexpr std::size_t kVertices = 37;
  GlbWriter w;
  // Writes `offset` filler bytes, lets `put` append the data, and gives the accessor the same
  // offset. The filler is not zero, so a reader that ignored the offset would pick up visibly
  // different values.
  const auto at_offset = [&](std::uint32_t type, std::string_view kind, std::size_t count, auto put) {
    std::vector<std::uint8_t> bytes(offset, 0xEE);
    put(bytes);
    return w.add_accessor(w.add_view(bytes), type, kind, count, offset);
  };
  const auto floats = [&](std::string_view kind, std::size_t per, std::vector<float> values) {
    return at_offset(sample::kFloat, kind, values.size() / per, [&](std::vector<std::uint8_t>& bytes) {
      for (const float v : values) {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        // Bytes go out lowest first, the order glTF requires, whatever the host's own order: 1.0f,
        // with bits 0x3F800000, becomes 00 00 80 3F.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
      }
    });
  };
  // `elements` elements of `per` integers, each `width` bytes, drawn below `below`.
  const auto integers = [&](std::uint32_t type, std::string_view kind, std::size_t elements, std::size_t per,
                            std::size_t width, std::uint32_t below, std::uint32_t seed) {
    return at_offset(type, kind, elements, [&](std::vector<std::uint8_t>& bytes) {
      for (std::size_t i = 0; i < elements * per; ++i) {
        const std::uint32_t v = ov_base::mulberry32_index(seed, below);
        // Only the low `width` bytes are kept, so `below` must fit in them: at width 2, the value
        // 2 becomes 02 00.
        for (std::size_t b = 0; b < width; ++b) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
      }
    });
  };
  // The joints are 37 elements of four 2-byte integers below 3, drawn from seed 46; the indices
  // are 18 single 4-byte integers below the vertex count, six triangles in all.
  const auto mesh = w.add_mesh({{{{"POSITION", floats("VEC3", 3, awkward_values(41, kVertices * 3, 2.0f))},
                                  {"NORMAL", floats("VEC3", 3, awkward_values(42, kVertices * 3, 1.0f))},
                                  {"TEXCOORD_0", floats("VEC2", 2, smooth_values(43, kVertices * 2, 1.0f))},
                                  {"WEIGHTS_0", floats("VEC4", 4, smooth_values(44, kVertices * 4, 1.0f))},
                                  {"_WIND", floats("SCALAR", 1, smooth_values(45, kVertices, 1.0f))},
                                  {"JOINTS_0", integers(sample::kUnsignedShort, "VEC4", kVertices, 4, 2, 3, 46)}},
                                 integers(sample::kUnsignedInt, "SCALAR", 18, 1, 4, kVertices, 47)}});
  w.add_scene({w.add_node({{"mesh", mesh}})});
  return w;
}

TEST(LoadModelDigest, ReadsStreamsAtAnyByteOffsetAlike) {
  const auto aligned = load_model(offset_model(0).glb());
  ASSERT_TRUE(aligned.has_value()) << aligned.error();
  // Two empty models would also have equal digests, so the mesh and index counts are checked
  // before anything is compared.
  ASSERT_EQ(aligned->meshes.size(), 1u);
  EXPECT_EQ(aligned->meshes[0].indices.size(), 18u);
  // Offset 2 keeps 16-bit data on its natural alignment but not 32-bit data; 1, 3 and 5 put both
  // off it, 5 by more than one whole float.
  for (const std::uint64_t offset : {1, 2, 3, 5}) {
    const auto shifted = load_model(offset_model(offset).glb());
    ASSERT_TRUE(shifted.has_value()) << offset << ": " << shifted.error();
    EXPECT_EQ(digest_of(*shifted), digest_of(*aligned)) << "offset " << offset;
  }
}

// Points go through in blocks of eight and four with a one-at-a-time tail: every block length and tail gives
// the bits of the one-at-a-time transform, NaN, infinities and signed zeros included.
TEST(LoadModelDigest, TransformsPointsInBlocksAsOneAtATime) {
  // The y scale of 1e-20 brings tiny elements into the matrix, so a special value of 1e-30 gives
  // products near 1e-50, which lie below the smallest subnormal and round to zero.
  const Mat4 m = internal::multiply(internal::from_trs({1.5f, -2.0f, 3.0f}, {0.1f, 0.7f, -0.2f, 0.68f}, {1, 2, -1}),
                                    internal::from_trs({0, 0, 0}, {0, 0, 0, 1}, {3, 1e-20f, 1}));
  // The counts cover each mix of blocks: 3 is tail only, 7 is 4 + 3, 13 is 8 + 4 + 1 and 23 is 8 +
  // 8 + 4 + 3. The count is also the seed, so each size gets its own values.
  for (const std::size_t count : {1, 3, 4, 5, 7, 8, 11, 12, 13, 16, 20, 23}) {
    const std::vector<float> values = awkward_values(static_cast<std::uint32_t>(count), count * 3, 5.0f);
    std::vector<Vec3> points(count);
    for (std::size_t i = 0; i < count; ++i) points[i] = {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
    std::vector<Vec3> want;
    // The expected points must be computed first, because transform_points overwrites its input.
    for (const Vec3& p : points) want.push_back(internal::transform_point(m, p));
    internal::transform_points(m, points);
    for (std::size_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) {
        // Comparing bits and not floats lets a NaN equal itself and tells -0.0 from 0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(points[i][k]), std::bit_cast<std::uint32_t>(want[i][k]))
            << count << " points, point " << i << " axis " << k;
      }
    }
  }
}

// Of equal values the first reached bounds the box, so the sign of a zero bound is that of the first zero on
// its axis; an axis with no number is NaN at both ends.
TEST(LoadModelDigest, BoundsKeepTheFirstZeroReached) {
  const auto m = load_model(zero_bounds_model().glb());
  ASSERT_TRUE(m.has_value()) << m.error();
  // Each row is the smallest corner, then the largest. In the second mesh x runs 1, -0.0, 0.0, 2,
  // so the minimum is -0.0, the first zero met; y runs -1, 0.0, -0.0, -3, so the maximum is 0.0.
  // In the third, the leading NaN is skipped and x keeps -0.0 at both ends.
  const std::array<std::array<Vec3, 2>, 4> want = {{
      {{{0.0f, -0.0f, kNaN}, {1.0f, 2.0f, kNaN}}},
      {{{-0.0f, -3.0f, -0.0f}, {2.0f, 0.0f, 5.0f}}},
      {{{-0.0f, 3.0f, -kInf}, {-0.0f, kInf, -0.0f}}},
      {{{kNaN, 0.0f, 1.0f}, {kNaN, 0.0f, 1.0f}}},
  }};
  // The loop below indexes the loaded meshes by the expected count, so a wrong count has to stop
  // the test here.
  ASSERT_EQ(m->meshes.size(), want.size());
  // An axis without numbers must hold exactly the bits of kNaN, as any other NaN pattern fails
  // this comparison.
  const auto bits = [](const Vec3& v) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(v[0]), std::bit_cast<std::uint32_t>(v[1]),
                                        std::bit_cast<std::uint32_t>(v[2])};
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bits(m->meshes[i].bounds_min), bits(want[i][0])) << "mesh " << i;
    EXPECT_EQ(bits(m->meshes[i].bounds_max), bits(want[i][1])) << "mesh " << i;
  }
}

}  // namespace
}  // namespace ov_assets::model::digest_test
