#include "ov_gpu/internal/stage_file.hpp"

#include "ov_gpu/internal/shader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ov_gpu::internal {
namespace {

constexpr std::uint32_t kSpirvMagic = 0x07230203u;

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(StageFile, ReadsBackOnlyTheWholeFileOfItsOwnText) {
  const std::vector<std::uint32_t> spirv{kSpirvMagic, 0x00010600u, 7u, 9u};
  const std::vector<std::uint8_t> bytes = stage_file_bytes("void main() {}", spirv);
  EXPECT_EQ(read_stage_file(bytes, "void main() {}"), spirv);
  EXPECT_FALSE(read_stage_file(bytes, "void main() { }")) << "another text of the same length";
  EXPECT_FALSE(read_stage_file(bytes, "void main() {}\n"));
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // Cut after whole words the module is shorter but still a module: only the magic word's loss shows.
    const std::size_t text_end = 16 + std::strlen("void main() {}");
    const bool whole_words = cut > text_end && (cut - text_end) % 4 == 0;
    EXPECT_EQ(read_stage_file(part, "void main() {}").has_value(), whole_words) << cut;
  }
  std::vector<std::uint8_t> other_format = bytes;
  other_format[4] = 2;
  EXPECT_FALSE(read_stage_file(other_format, "void main() {}"));
  std::vector<std::uint8_t> not_spirv = bytes;
  not_spirv[16 + std::strlen("void main() {}")] ^= 1;
  EXPECT_FALSE(read_stage_file(not_spirv, "void main() {}"));
  std::vector<std::uint8_t> huge_length = bytes;
  for (int i = 8; i < 16; ++i) huge_length[static_cast<std::size_t>(i)] = 0xFF;
  EXPECT_FALSE(read_stage_file(huge_length, "void main() {}"));
}

TEST(StageFile, AFolderKeepsACompiledStageForTheNextProcessAndMendsABadFile) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("ov_stage_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string glsl = "layout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(0.25); }\n";
  const auto plain = compile_stage_kept(glsl, ShaderStage::Fragment, {}, std::nullopt);
  ASSERT_TRUE(plain.has_value()) << plain.error();

  const auto first = compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, *plain);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u) << "one file, no temporary left beside it";
  EXPECT_EQ(files[0].extension(), ".spv");

  // The file is what the next compile reads: words put in it come back without compiling.
  std::vector<std::uint8_t> bytes = file_bytes(files[0]);
  std::uint64_t length = 0;
  std::memcpy(&length, bytes.data() + 8, 8);
  const std::string source(bytes.begin() + 16, bytes.begin() + 16 + static_cast<std::ptrdiff_t>(length));
  EXPECT_NE(source.find(glsl), std::string::npos);
  const std::vector<std::uint32_t> marked{kSpirvMagic, 1u, 2u, 3u};
  write_bytes(files[0], stage_file_bytes(source, marked));
  EXPECT_EQ(compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder), marked);
  // The same text as another stage or entry is another file.
  EXPECT_NE(compile_stage_kept(glsl, ShaderStage::Fragment, "other", folder), marked);

  // A file that is no longer whole is compiled again and written anew.
  write_bytes(files[0], std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20));
  EXPECT_EQ(compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder), *plain);
  EXPECT_EQ(read_stage_file(file_bytes(files[0]), source), *plain);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ov_gpu::internal
