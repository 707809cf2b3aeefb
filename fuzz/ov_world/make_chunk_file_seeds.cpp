// Writes the chunk file reader's seed inputs, made by the test writer: make_chunk_file_seeds <seeds folder>
// writes <folder>/chunk_file_fuzz. Each seed is one form byte and then a body (form 0 or 2) or a whole file
// (form 1), as chunk_file_fuzz reads them.
#include "ov_world/sample/chunk_writer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ov_world::sample;

void write(const std::filesystem::path& path, std::uint8_t form, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(form));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_chunk_file_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "chunk_file_fuzz";
  const ChunkFile typical = typical_chunk({3, -2});
  write(dir / "typical_body", 0, write_body(typical));
  write(dir / "typical_file", 1, write_chunk_file(typical));
  // One body per section of the typical chunk, so each section reader starts from a small input.
  for (const auto& [tag, bytes] : typical.sections) {
    ChunkFile one = typical;
    one.sections = {{tag, bytes}};
    one.water.reset();
    one.ground_a.reset();
    one.ground_b.reset();
    write(dir / ("section_" + std::to_string(tag)), 0, write_body(one));
  }
  ChunkFile plain = typical;
  plain.sections.clear();
  plain.version = 1;
  write(dir / "version_1_body", 2, write_body(plain));
  ChunkFile colliders;
  colliders.sections = {
      {8, colliders_section(std::vector<FileCollider>{PlainCollider{.delta = 0, .flags = 0x3FF}}, false)}};
  write(dir / "plain_colliders", 0, write_body(colliders));
  return 0;
}
