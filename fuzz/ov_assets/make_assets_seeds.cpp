// Writes the seed inputs of glb_fuzz, gltf_document_fuzz and png_fuzz, made by the test writers:
// make_assets_seeds <seeds folder> writes one folder per target.
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_assets/sample/png_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace ov_assets::sample;
using nlohmann::json;

// Creates the folders on the way, so the seeds folder need not exist. Binary mode matters on
// Windows, where text mode would turn each 0x0A byte into two.
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The plain case: one indexed triangle with a masked material. The normals and texture coordinates
// are normalized integers, so 127 and 65535 both stand for 1.
GlbWriter triangle() {
  GlbWriter w;
  const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  const auto normals = w.add_integers(kByte, "VEC3", {0, 127, 0, 0, 127, 0, 0, 127, 0}, true);
  const auto uvs = w.add_integers(kUnsignedShort, "VEC2", {0, 0, 65535, 0, 0, 65535}, true);
  const auto indices = w.add_integers(kUnsignedShort, "SCALAR", {0, 1, 2});
  // The last 0 names the material by its index, and the material is added only after the mesh; it
  // must stay the first one added.
  const auto mesh = w.add_mesh({{{{"POSITION", positions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}}, indices, 0}},
                               "v0_lod0");
  w.add_material({{"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.5, 1}}}}, {"alphaMode", "MASK"}});
  w.add_scene({w.add_node({{"mesh", mesh}, {"translation", {1, 2, 3}}, {"rotation", {0, 0, 0, 1}}})});
  return w;
}

// A triangle on a chain of three joints. Each vertex's weights add up to 1 and its joint numbers
// stay below 3; the second vertex is shared half and half by joints 1 and 0.
GlbWriter skinned() {
  GlbWriter w;
  const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  const auto joints = w.add_integers(kUnsignedByte, "VEC4", {0, 1, 0, 0, 1, 0, 0, 0, 2, 1, 0, 0});
  const auto weights = w.add_floats("VEC4", {1, 0, 0, 0, 0.5, 0.5, 0, 0, 1, 0, 0, 0});
  const auto colours = w.add_integers(kUnsignedByte, "VEC4", {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128}, true);
  const auto mesh = w.add_mesh(
      {{{{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}, {"COLOR_0", colours}}}});
  // Children are named by index before they exist: hip is node 0, knee 1 and foot 2, so these
  // calls must keep their order.
  const auto hip = w.add_node({{"name", "hip"}, {"translation", {0, 1, 0}}, {"children", {1}}});
  // A node placed by a matrix instead of separate parts. glTF stores it by columns, so the last
  // four numbers hold the translation 0, 1, 0.
  const auto knee = w.add_node({{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}}, {"children", {2}}});
  const auto foot = w.add_node({{"name", "foot"}, {"scale", {1, 1, 2}}});
  const auto body = w.add_node({{"mesh", mesh}, {"skin", 0}});
  w.add_scene({hip, body});
  std::vector<float> inverse_bind;
  // One identity matrix of 16 numbers for each joint, 48 in all; the count has to follow the joint
  // list below.
  for (int j = 0; j < 3; ++j) inverse_bind.insert(inverse_bind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  w.add_skin({hip, knee, foot}, inverse_bind);
  return w;
}

GlbWriter textured_interleaved() {
  GlbWriter w;
  // Each vertex takes 32 bytes: position at 0, normal at 12 and texture coordinates at 24, 12 + 12
  // + 8 with no gap.
  const auto accessors = w.add_interleaved(
      32, 3, {{"VEC3", 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"VEC3", 12, {0, 1, 0, 0, 1, 0, 0, 1, 0}},
              {"VEC2", 24, {0, 0, 1, 0, 0, 1}}});
  // glTF marks an application's own attributes with a leading underscore, and glb_fuzz checks that
  // the extra attributes it is given have one.
  const auto wind = w.add_floats("SCALAR", {0, 0.5, 1});
  const std::vector<std::uint8_t> ktx2 = {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  const auto texture = w.add_basisu_texture(ktx2);
  w.add_material({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}},
                  {"normalTexture", {{"index", texture}}}, {"doubleSided", true}, {"alphaMode", "BLEND"}});
  // The second primitive has positions alone, sharing the first one's accessor, so the loader also
  // meets a mesh without normals or texture coordinates.
  const auto mesh = w.add_mesh({{{{"POSITION", accessors[0]}, {"NORMAL", accessors[1]}, {"TEXCOORD_0", accessors[2]},
                                  {"_WIND", wind}}, {}, 0, 4},
                                {{{"POSITION", accessors[0]}}}});
  const auto child = w.add_node({{"mesh", mesh}, {"name", "v1_lod1"}});
  // The same child is listed twice, under a scale of -1 on x that mirrors the triangle and so
  // turns its winding round.
  w.add_scene({w.add_node({{"children", {child, child}}, {"scale", {-1, 1, 1}}})});
  return w;
}

// A chain of 64 nodes, so that walking the node tree goes deep.
GlbWriter deep_tree() {
  GlbWriter w;
  const auto positions = w.add_floats("VEC3", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  w.add_scene({w.add_chain(64, w.add_mesh({{{{"POSITION", positions}}}}))});
  return w;
}

// Each model gives two seeds of the same name: the whole container for the loader and its JSON
// alone, indented, for the document reader.
void write_glb_seeds(const std::filesystem::path& dir) {
  const std::vector<std::pair<std::string, GlbWriter>> models = {
      {"triangle", triangle()}, {"skinned", skinned()}, {"textured", textured_interleaved()}, {"deep", deep_tree()}};
  for (const auto& [name, w] : models) {
    write(dir / "glb_fuzz" / name, w.glb());
    write(dir / "gltf_document_fuzz" / name, bytes_of(w.json().dump(2)));
  }
  write(dir / "glb_fuzz" / "json_only", glb_container({{kJsonChunk, bytes_of("{}"), {}}}));
  // Texts the reader must refuse: a value followed by a NUL and more, and members missing a colon or comma.
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal, 21 bytes; as a plain C string it would end at
  // the NUL, after 11.
  write(dir / "gltf_document_fuzz" / "nul_tail", bytes_of("{\"scene\":0}\0garbage {"sv));
  write(dir / "gltf_document_fuzz" / "no_separators",
        bytes_of("{\"asset\":{\"version\":\"2.0\"},\n\"scene\" 0,\"nodes\":[{\"name\":\"a\" \"mesh\":0}],"
                 "\"scenes\":[{\"nodes\":[0 1]}]}"sv));
}

// Writes 26 images: 13 pairs of depth and colour type, each plain and interlaced.
void write_png_seeds(const std::filesystem::path& dir) {
  struct Form {
    std::string name;
    std::uint8_t depth;
    std::uint8_t type;
  };
  const std::vector<Form> forms = {{"grey1", 1, kGrey},        {"grey2", 2, kGrey},       {"grey4", 4, kGrey},
                                   {"grey8", 8, kGrey},        {"grey16", 16, kGrey},     {"rgb8", 8, kRgb},
                                   {"rgb16", 16, kRgb},        {"palette1", 1, kPalette}, {"palette8", 8, kPalette},
                                   {"grey_alpha8", 8, kGreyAlpha}, {"grey_alpha16", 16, kGreyAlpha},
                                   {"rgba8", 8, kRgba},        {"rgba16", 16, kRgba}};
  for (const Form& f : forms) {
    for (const bool adam7 : {false, true}) {
      // Seven pixels a row do not fill whole bytes at depths 1, 2 and 4, so the rows end in
      // padding bits.
      PngWriter w(7, 5, f.depth, f.type);
      w.adam7 = adam7;
      // The palette has two entries, so its samples stop at 1 even at depth 8; the others may use
      // the full depth, such as 15 at depth 4.
      const std::uint32_t top = f.type == kPalette ? 1u : (1u << f.depth) - 1;
      w.samples.resize(std::size_t{w.width} * w.height * w.channels());
      // 37 is odd, so the steps miss no value of a power of two before repeating. At depth 8 the
      // samples run 0, 37, 74 and so on, and the eighth wraps to 3.
      for (std::size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = static_cast<std::uint16_t>((i * 37) % (top + 1));
      if (f.type == kPalette) {
        w.palette = {{1, 2, 3}, {200, 100, 50}};
        // One alpha for two entries: a PNG may give fewer than the palette has, and the rest are
        // opaque.
        w.transparency = std::vector<std::uint8_t>{7};
      }
      // The transparent colour is three 16-bit numbers, high byte first: 0, 37, 74. That is the
      // first pixel made above, so the colour does match; the grey 37 below matches the second
      // pixel.
      if (f.type == kRgb && f.depth == 8) w.transparency = std::vector<std::uint8_t>{0, 0, 0, 37, 0, 74};
      if (f.type == kGrey && f.depth == 8) w.transparency = std::vector<std::uint8_t>{0, 37};
      write(dir / "png_fuzz" / (f.name + (adam7 ? "_adam7" : "")), w.bytes());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  write_glb_seeds(dir);
  write_png_seeds(dir);
  return 0;
}
