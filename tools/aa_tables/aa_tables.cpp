// aa_tables: rebuilds the two lookup pictures of the morphological anti-aliasing from their construction
// (`ov_render/passes/post/lookup_tables.hpp`) and writes, into the folder given (the renderer's
// `src/ov_render/core`, where the post chain's targets embed them),
// "smaa_area.png" (160 × 560 RGB), "smaa_search.png" (66 × 33 grey) and "smaa_lookup.inc", the two files'
// bytes as arrays the renderer embeds.
//
//   aa_tables src/ov_render/core
#include "ov_render/passes/post/lookup_tables.hpp"
#include "support/png_file.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

void put_array(std::string& out, std::string_view name, const std::vector<std::uint8_t>& bytes) {
  out += fmt::format("inline constexpr unsigned char {}[{}] = {{", name, bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += i % 20 == 0 ? "\n    " : " ";
    out += fmt::format("{},", bytes[i]);
  }
  out += "\n};\n";
}

bool write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: aa_tables <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using namespace ov_render::post;
  const std::vector<std::uint8_t> area = ov_tools::encode_png(kAreaWidth, kAreaHeight, 3, area_table());
  const std::vector<std::uint8_t> search = ov_tools::encode_png(kSearchWidth, kSearchHeight, 1, search_table());
  if (area.empty() || search.empty()) {
    std::fprintf(stderr, "aa_tables: could not encode the pictures\n");
    return 1;
  }
  std::string inc =
      "// Written by tools/aa_tables from ov_render/passes/post/lookup_tables.cpp: the PNG files smaa_area.png and\n"
      "// smaa_search.png beside this file. Do not edit; run the tool again.\n"
      "#pragma once\n\n"
      "namespace ov_render::post {\n\n";
  put_array(inc, "kSmaaAreaPng", area);
  inc += "\n";
  put_array(inc, "kSmaaSearchPng", search);
  inc += "\n}  // namespace ov_render::post\n";
  const auto bytes_of = [](const std::vector<std::uint8_t>& v) {
    return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
  };
  if (!write_file(folder / "smaa_area.png", bytes_of(area)) || !write_file(folder / "smaa_search.png", bytes_of(search)) ||
      !write_file(folder / "smaa_lookup.inc", inc)) {
    std::fprintf(stderr, "aa_tables: could not write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("aa_tables: %zu and %zu bytes\n", area.size(), search.size());
  return 0;
}
