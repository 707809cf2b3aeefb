/*
 * Builds a small binary glTF model for each cover model name and writes it where baked_model_path
 * puts it. The name alone decides the picture's colour, so a name gives the same colour on each
 * run; the four blades are alike for all names. write_sample_cover gathers the names from the draw
 * kinds, takes out those the sample models cover, and passes the rest to sample_cover_model.
 */
#include "ov_app/sample/sample_cover.hpp"

#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_assets/paths.hpp"
#include "ov_assets/sample/glb_writer.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_base/fatal.hpp"
#include "ov_world/cover/draw_kinds.hpp"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <map>
#include <set>

namespace ov_app::sample {
namespace {

constexpr std::uint32_t kUnsignedShort = 5123;

// The picture's colour: a hash of the name picks one of a few greens, flowers a brighter tint.
std::array<std::uint8_t, 4> colour_of(std::string_view name) {
  // 32-bit FNV-1a: xor the byte in, then multiply, with the unsigned wrap-around part of the hash.
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // Stone is tested before flower, so a name holding both is grey; the hash is then unused.
  if (name.find("Stone") != std::string_view::npos) return {128, 124, 116, 255};
  if (name.find("Flower") != std::string_view::npos || name.find("flower") != std::string_view::npos) {
    constexpr std::array<std::array<std::uint8_t, 4>, 4> tints{
        {{220, 200, 60, 255}, {200, 90, 150, 255}, {235, 235, 225, 255}, {120, 110, 210, 255}}};
    return tints[h % tints.size()];
  }
  constexpr std::array<std::array<std::uint8_t, 4>, 4> greens{
      {{86, 128, 52, 255}, {104, 140, 60, 255}, {72, 110, 48, 255}, {120, 136, 66, 255}}};
  return greens[h % greens.size()];
}

}  // namespace

std::vector<std::uint8_t> sample_cover_model(std::string_view name) {
  ov_assets::sample::GlbWriter w;
  const std::array<std::uint8_t, 4> c = colour_of(name);
  std::vector<std::uint8_t> texels;
  for (int k = 0; k < 16; ++k) texels.insert(texels.end(), c.begin(), c.end());
  const std::uint64_t texture =
      w.add_basisu_texture(write_ktx2({.width = 4, .height = 4, .levels = {texels}}), "colour");
  w.add_material({{"name", "cover"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", texture}}}}}});
  std::vector<std::uint64_t> nodes;
  for (int n = 0; n < 4; ++n) {
    // Variant 3, for example: lean 0.12 and half width 0.09, so the blade is 0.18 m wide at the
    // base and 0.054 m at the tip, which stands 0.12 m along +z.
    const float lean = 0.04f * static_cast<float>(n);
    const float half = 0.06f + 0.01f * static_cast<float>(n);
    std::map<std::string, std::uint64_t> attributes{
        {"POSITION",
         w.add_floats("VEC3", {-half, 0, 0, half, 0, 0, half * 0.3f, 0.5f, lean, -half * 0.3f, 0.5f, lean})},
        {"NORMAL", w.add_floats("VEC3", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})},
        {"TEXCOORD_0", w.add_floats("VEC2", {0, 1, 1, 1, 1, 0, 0, 0})}};
    // Both triangles run counter-clockwise seen from +z, the side the normals point to.
    const std::uint64_t indices = w.add_integers(kUnsignedShort, "SCALAR", {0, 1, 2, 0, 2, 3});
    const std::uint64_t mesh = w.add_mesh({{attributes, indices, 0}}, fmt::format("v{}", n));
    nodes.push_back(w.add_node({{"mesh", mesh}, {"name", fmt::format("v{}_lod0", n)}}));
  }
  w.add_scene(nodes);
  return w.glb();
}

void write_sample_cover(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // The set keeps one entry a model, however many draw kinds share it.
  for (const ov_world::cover::DrawKind& row : ov_world::cover::draw_kinds()) names.insert(row.model);
  for (const std::string& placed : ov_assets::sample::sample_model_names()) names.erase(placed);  // the glowcaps
  for (const std::string& name : names) {
    const std::filesystem::path path = folder / ov_assets::baked_model_path(name).path;
    std::filesystem::create_directories(path.parent_path());
    const std::vector<std::uint8_t> bytes = sample_cover_model(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open is caught here too, as it stays failed through the write.
    if (!out) ov_base::fatal(fmt::format("cannot write {}", path.string()));
  }
}

}  // namespace ov_app::sample
