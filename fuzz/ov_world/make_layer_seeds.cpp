// Writes the layer readers' seed inputs, made by the test writers: make_layer_seeds <seeds folder> writes
// <folder>/regions_fuzz, layer_text_fuzz, snow_line_fuzz and wood_shade_fuzz. Wood shade seeds carry the
// form byte wood_shade_fuzz reads first (1: a whole file).
#include "ov_world/sample/layer_writers.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ov_world;
using namespace ov_world::sample;

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The view only borrows the vector's bytes, which outlive the call.
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The form byte has to come first, ahead of everything the writer made, so it is inserted at the
// front of the function's own copy.
std::vector<std::uint8_t> with_form(std::uint8_t form, std::vector<std::uint8_t> bytes) {
  bytes.insert(bytes.begin(), form);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_layer_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];

  const auto regions = root / "regions_fuzz";
  write(regions / "halves", write_regions({.names = {"meadow", "moor"}, .rows = {"0011", "0011", "0011", "0011"}}));
  // 192 / 32 = 6, so six rows of six characters fill the map. The rows mix digits with letters of
  // both cases.
  write(regions / "all_codes",
        write_regions({.size = "192", .cell = "32", .seed = "-1", .names = {"fen", "snow", "dark", "rock", "redrock"},
                       .rows = {"0123az", "45ABYZ", "000000", "zzzzzz", "9bcdef", "ghijkl"}}));
  // A cell of 0 is one of the sizes that must not make the map's queries walk without end.
  write(regions / "no_rows", write_regions({.cell = "0", .names = {"lake"}}));
  write(regions / "bad_header", write_regions({.names = {"a"}, .rows = {"0"}, .header = "OVREGIONS 2"}));

  const auto text = root / "layer_text_fuzz";
  write(text / "glows", write_cave_glows({{1.5f, -20.0f, 300.25f, 0.8f}, {0, 0, 0, 1}}));
  write(text / "falls", write_falls({{0, 0, 1, 0, 136, 100, 6}, {-40.5, 12, 0.6, -0.8, 80, 20, 3}}) + "# 1 2 3 4 5 6 7\n");
  // The pairs reach both ends of the i32 range. The text added after them tries a decimal point, a
  // plus sign and a trailing word.
  write(text / "tiles", write_tile_index({{0, 0}, {-3, 4}, {2147483647, -2147483648}}) + "3.0 4\n+5 -6 x\n");

  const auto snow = root / "snow_line_fuzz";
  write(snow / "ramp", write_snow_line({.cell = 100, .side = 2, .heights = {1000, 1000, 1200, 1200}}));
  // Nine heights fill the side of 3, so the size agrees and only the cell of 0 is unusual.
  write(snow / "cell_zero", write_snow_line({.cell = 0, .origin_x = -50, .side = 3, .heights = {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  // Side 0 needs 0 * 0 = 0 heights, so the grid is empty yet consistent.
  write(snow / "empty", write_snow_line({.side = 0}));

  const auto shade = root / "wood_shade_fuzz";
  std::vector<std::uint16_t> values(64);
  // The 64 values fill a side of 8, and the last, 63 * 1021 = 64323, still fits 16 bits, so the
  // values rise without wrapping.
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<std::uint16_t>(k * 1021);
  write(shade / "grid", with_form(1, write_wood_shade({.cell = 4, .origin_x = -10, .origin_z = 16, .side = 8, .values = values})));
  write(shade / "odd_byte", with_form(1, write_wood_shade({.cell = 0, .side = 2, .values = {1, 2, 3, 4}, .extra_bytes = 1})));
  // A side of 5 calls for 25 values; the 30 given make the count disagree with the side.
  write(shade / "count", with_form(1, write_wood_shade({.side = 5, .values = std::vector<std::uint16_t>(30)})));
  // The leading 0 is already the form byte, so this seed does not go through with_form.
  write(shade / "wrapped_body", std::vector<std::uint8_t>{0, 2, 3, 0, 0, 255, 255, 0, 128, 1, 0});
  return 0;
}
