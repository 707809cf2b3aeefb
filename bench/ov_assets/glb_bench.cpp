// Speed of the asset readers against their floors, each in one run:
// - `read_document` on a 1 MB JSON chunk, against a SAX pass over the same text that builds nothing
//   (target: within 2×);
// - `load_model` on an 8 MB skinned GLB, against copying its bytes into a fresh vector (target: within 4×), and
//   on the same data as a static mesh under a turned node;
// - `decode_png` on a 2048 × 2048 RGBA picture, in MB/s of output.
#include "ov_assets/glb/document.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_assets/sample/png_writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ov_assets;
using nlohmann::json;

// A document of about 1 MB with every record kind, shaped like a large baked model's.
std::string big_document() {
  // Only the writer's JSON is used. The records are pushed by hand and no binary data goes with
  // them.
  sample::GlbWriter w;
  auto& j = w.json();
  // The first push_back turns a null entry into an array, so none of the lists needs creating
  // beforehand.
  for (int i = 0; i < 3300; ++i) {
    j["accessors"].push_back({{"bufferView", i}, {"componentType", 5126}, {"count", 1000 + i}, {"type", "VEC3"},
                              {"byteOffset", 0}, {"min", {-1.5, -2.25, 0}}, {"max", {1.5, 2.25, 3.125}}});
    j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 12 * i}, {"byteLength", 12000 + i}, {"target", 34962}});
  }
  // Five nodes share each of the 400 meshes. The modulo keeps child indices in range: node 1999
  // lists 0 and 1. The links therefore run in a circle, which suits reading records but not
  // walking a tree.
  for (int i = 0; i < 2000; ++i) {
    j["nodes"].push_back({{"name", fmt::format("node_{}", i)}, {"mesh", i % 400},
                          {"translation", {0.25 * i, 1.5, -3.75}}, {"rotation", {0, 0.70710677, 0, 0.70710677}},
                          {"scale", {1, 1, 1}}, {"children", {(i + 1) % 2000, (i + 2) % 2000}}});
  }
  for (int i = 0; i < 400; ++i) {
    // i = 17 gives the name v1_lod2. The accessor indices reach at most 399 + 4 = 403, well inside
    // the 3300 made above.
    j["meshes"].push_back({{"name", fmt::format("v{}_lod{}", i % 8, i / 8)},
                           {"primitives",
                            {{{"attributes", {{"POSITION", i}, {"NORMAL", i + 1}, {"TEXCOORD_0", i + 2}, {"_WIND", i + 3}}},
                              {"indices", i + 4}, {"material", i % 20}, {"mode", 4}}}}});
  }
  for (int i = 0; i < 20; ++i) {
    j["materials"].push_back({{"name", fmt::format("m{}", i)},
                              {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}},
                                                        {"baseColorTexture", {{"index", i}}}, {"metallicFactor", 0}}},
                              {"alphaMode", "MASK"}, {"alphaCutoff", 0.5}, {"doubleSided", true}});
    // The image index stands only inside the extension, so a reader has to look there to find a
    // texture's source.
    j["textures"].push_back({{"extensions", {{"KHR_texture_basisu", {{"source", i}}}}}});
    j["images"].push_back({{"name", fmt::format("i{}", i)}, {"mimeType", "image/ktx2"}, {"bufferView", i}});
  }
  // Parentheses, not braces: 64 joints that all name node 3, rather than the two values 64 and 3.
  j["skins"].push_back({{"joints", std::vector<int>(64, 3)}, {"inverseBindMatrices", 7}});
  j["scenes"].push_back({{"nodes", {0}}});
  return j.dump();
}

// The handler for the floor pass. nlohmann's sax_parse calls one of these members per token and
// goes on while they return true, so the parser still scans the text and converts the numbers but
// stores no values. The member signatures are fixed by the library.
struct NoopSax {
  using Json = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(Json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  // Returning false ends the parse, and sax_parse then returns false as well.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// The text is built once, outside the timed loop. The document is local to the loop body, so each
// iteration also pays for destroying it.
void BM_ReadDocument(benchmark::State& state) {
  const std::string text = big_document();
  for (auto _ : state) {
    auto document = glb::read_document(text);
    if (!document) state.SkipWithError(document.error().text().c_str());
    benchmark::DoNotOptimize(document);
  }
  // Both JSON benchmarks count the bytes of the same text, so their throughputs can be compared
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["json_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

// Uses the result of sax_parse only to keep the pass from being optimised away.
void BM_NoopSaxPass(benchmark::State& state) {
  const std::string text = big_document();
  for (auto _ : state) {
    NoopSax sax;
    benchmark::DoNotOptimize(json::sax_parse(text.begin(), text.end(), &sax));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NoopSaxPass)->Unit(benchmark::kMillisecond);

// A skinned model of about 8 MB: 140,000 vertices with positions, normals, uvs, joints and weights. With
// `placed`, the same data as a static mesh under a turned, scaled and moved node, whose positions and
// normals go through the node's matrices.
std::vector<std::uint8_t> big_skinned_model(bool placed = false) {
  // Each vertex takes 12 + 12 + 8 + 4 + 16 = 52 bytes, 7.28 MB in all, and the 210,000 four-byte
  // indices add 0.84 MB.
  constexpr int kVertices = 140000;
  sample::GlbWriter w;
  std::vector<float> positions, normals, uvs, weights;
  std::vector<std::int64_t> joints, indices;
  for (int v = 0; v < kVertices; ++v) {
    const float f = static_cast<float>(v) * 0.001f;
    positions.insert(positions.end(), {f, f * 0.5f, -f});
    normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
    uvs.insert(uvs.end(), {f, 1.0f - f});
    // The weights sum to 1, and the fourth joint has weight 0, so three bones move each vertex.
    weights.insert(weights.end(), {0.5f, 0.25f, 0.25f, 0.0f});
    joints.insert(joints.end(), {v % 32, (v + 1) % 32, (v + 2) % 32, 0});
  }
  // A sliding strip of triangles: (0, 1, 2), (1, 2, 3) and so on, 419,994 indices in all. The
  // resize below keeps the first 210,000, a multiple of three, so it cuts between triangles and
  // leaves 70,000 of them.
  for (int t = 0; t + 2 < kVertices; t += 1) indices.insert(indices.end(), {t, t + 1, t + 2});
  indices.resize(kVertices * 3 / 2);
  const auto mesh = w.add_mesh({{{{"POSITION", w.add_floats("VEC3", positions)},
                                  {"NORMAL", w.add_floats("VEC3", normals)},
                                  {"TEXCOORD_0", w.add_floats("VEC2", uvs)},
                                  {"JOINTS_0", w.add_integers(sample::kUnsignedByte, "VEC4", joints)},
                                  {"WEIGHTS_0", w.add_floats("VEC4", weights)}},
                                 w.add_integers(sample::kUnsignedInt, "SCALAR", indices)}});
  std::vector<std::uint64_t> bones;
  // Each bone names its child as node j + 1, which holds only while the bones are the first nodes
  // added to the writer. Adding another node before this loop would shift the chain. The last
  // bone, 31, gets no child.
  for (int j = 0; j < 32; ++j) {
    json node = {{"name", fmt::format("bone{}", j)}, {"translation", {0, 0.1, 0}}};
    if (j + 1 < 32) node["children"] = {j + 1};
    bones.push_back(w.add_node(node));
  }
  // Skin 0 is named here before add_skin runs below, so that skin has to be the first one added.
  // The placed body has no skin, yet the skin, joints and weights still go into the file, which
  // keeps both variants about the same size. The uneven scale means normals need a different
  // matrix from positions.
  const auto body = placed ? w.add_node({{"mesh", mesh},
                                         {"translation", {1.5, -2, 3}},
                                         {"rotation", {0.1, 0.7, -0.2, 0.68}},
                                         {"scale", {1, 2, 1}}})
                           : w.add_node({{"mesh", mesh}, {"skin", 0}});
  // Only the root bone is listed, since the others are reached through its children.
  w.add_scene({bones[0], body});
  std::vector<float> inverse_bind;
  // One identity matrix of 16 floats per bone, 512 floats in all, in the same order as the bones.
  for (int j = 0; j < 32; ++j) inverse_bind.insert(inverse_bind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  w.add_skin(bones, inverse_bind);
  return w.glb();
}

// Building the file stays outside the loop. Freeing the loaded model falls inside it, as each
// result dies at the end of its iteration.
void BM_LoadSkinnedModel(benchmark::State& state) {
  const auto file = big_skinned_model();
  for (auto _ : state) {
    auto model = model::load_model(file);
    if (!model) state.SkipWithError(model.error().c_str());
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadSkinnedModel)->Unit(benchmark::kMillisecond);

// Differs from the skinned case only in the body node, so the gap between the two times shows what
// the node's transform costs against the skin.
void BM_LoadPlacedModel(benchmark::State& state) {
  const auto file = big_skinned_model(true);
  for (auto _ : state) {
    auto model = model::load_model(file);
    if (!model) state.SkipWithError(model.error().c_str());
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_LoadPlacedModel)->Unit(benchmark::kMillisecond);

// The floor includes allocating and freeing the vector, as a loader that returns its own buffers
// must do too.
void BM_CopyModelBytes(benchmark::State& state) {
  const auto file = big_skinned_model();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(file.begin(), file.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_CopyModelBytes)->Unit(benchmark::kMillisecond);

void BM_DecodePng2048Rgba(benchmark::State& state) {
  sample::PngWriter w(2048, 2048, 8, sample::kRgba);
  // One 16-bit entry per channel, 16,777,216 in all, though the picture has 8 bits per channel.
  w.samples.resize(std::size_t{2048} * 2048 * 4);
  for (std::size_t i = 0; i < w.samples.size(); ++i) {
    const std::size_t pixel = i / 4;
    // A gradient with slight noise, so that rows are neither constant nor random. Pixel 2049 (x =
    // 1, y = 1), channel 2, gives 1 + 3 + 100 + 1 = 105. The mask keeps the value within 8 bits.
    w.samples[i] = static_cast<std::uint16_t>((pixel % 2048 + (pixel / 2048) * 3 + (i % 4) * 50 + (pixel * 7919 >> 12) % 5) & 255);
  }
  // Encoding happens once here, so the loop times decoding alone.
  const auto file = w.bytes();
  for (auto _ : state) {
    auto image = image::decode_png(file);
    if (!image) state.SkipWithError(image.error().c_str());
    benchmark::DoNotOptimize(image);
  }
  // Throughput in bytes of RGBA output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048 * 2048 * 4);
  state.counters["png_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodePng2048Rgba)->Unit(benchmark::kMillisecond);

}  // namespace
