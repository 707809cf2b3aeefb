/*
 * Tests the kept stage files at two levels: the byte format alone, then the folder and file checks
 * around real compiles. The folder tests call compile_stage_kept rather than compile_stage,
 * because the process's own store would answer a second compile before any file was read. Several
 * of them put a different but valid module under a stage's own text, so the words that come back
 * tell whether the file was read or the stage compiled.
 */
#include "ov_gpu/internal/stage_file.hpp"

#include "ov_gpu/internal/shader.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_gpu::internal {
namespace {

using ov_platform::testing::CapturingLogger;
using ov_platform::testing::ScratchDir;

// Stated again because the format's own constant is local to its source file.
constexpr std::uint32_t kSpirvMagic = 0x07230203u;

// The bytes of a whole file, unformatted; empty when it cannot be opened.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites the file in place, so an existing file keeps its mode and owner; the tests of file
// modes rely on this.
void write_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Covers the format without a disk or a compiler: the words after the magic one need no meaning
// here, as read_stage_file looks only at the first.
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
    // The text ends at 16 + 14 = 30 and the file at 46, so cuts at 34, 38 and 42 read back as one,
    // two and three words. A cut at 30 leaves no words and is refused.
    const bool whole_words = cut > text_end && (cut - text_end) % 4 == 0;
    EXPECT_EQ(read_stage_file(part, "void main() {}").has_value(), whole_words) << cut;
  }
  std::vector<std::uint8_t> other_format = bytes;
  // Byte 4 is the low byte of the format number, so this turns format 1 into 2.
  other_format[4] = 2;
  EXPECT_FALSE(read_stage_file(other_format, "void main() {}"));
  std::vector<std::uint8_t> not_spirv = bytes;
  // The first byte after the text is the low byte of the magic word, so 0x03 becomes 0x02.
  not_spirv[16 + std::strlen("void main() {}")] ^= 1;
  EXPECT_FALSE(read_stage_file(not_spirv, "void main() {}"));
  std::vector<std::uint8_t> huge_length = bytes;
  // Bytes 8 to 15 are the text length. The largest value must be refused by comparison, before it
  // is used as an offset.
  for (int i = 8; i < 16; ++i) huge_length[static_cast<std::size_t>(i)] = 0xFF;
  EXPECT_FALSE(read_stage_file(huge_length, "void main() {}"));
}

TEST(StageFile, AFolderKeepsACompiledStageForTheNextProcessAndMendsABadFile) {
  // The clock's count keeps runs from sharing a folder, as a file left by an earlier run would be
  // read instead of compiled.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("ov_stage_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::string glsl = "layout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(0.25); }\n";
  // Compiled without a folder, this is the reference for what the kept path must return.
  const auto plain = compile_stage_kept(glsl, ShaderStage::Fragment, {}, std::nullopt);
  ASSERT_TRUE(plain.has_value()) << plain.error();

  // The folder does not exist yet; keeping the stage creates it.
  const auto first = compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, *plain);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u) << "one file, no temporary left beside it";
  EXPECT_EQ(files[0].extension(), ".spv");

  // The file is what the next compile reads: words put in it come back without compiling.
  std::vector<std::uint8_t> bytes = file_bytes(files[0]);
  // The kept text is longer than glsl, since the version line and the macros stand before it. It
  // is taken from the file because a planted file must hold exactly that text to be accepted.
  std::uint64_t length = 0;
  std::memcpy(&length, bytes.data() + 8, 8);
  const std::string source(bytes.begin() + 16, bytes.begin() + 16 + static_cast<std::ptrdiff_t>(length));
  EXPECT_NE(source.find(glsl), std::string::npos);
  // A valid module (kept modules are validated), of another text.
  const auto marked = compile_stage_kept("layout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(0.5); }\n",
                                         ShaderStage::Fragment, {}, std::nullopt);
  ASSERT_TRUE(marked.has_value()) << marked.error();
  // If the two modules were equal, the read below could not be told from a compile.
  ASSERT_NE(*marked, *plain);
  write_bytes(files[0], stage_file_bytes(source, *marked));
  EXPECT_EQ(compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder), *marked);
  // The same text as another stage or entry is another file.
  EXPECT_NE(compile_stage_kept(glsl, ShaderStage::Fragment, "other", folder), *marked);

  // A file that is no longer whole is compiled again and written anew.
  write_bytes(files[0], std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20));
  EXPECT_EQ(compile_stage_kept(glsl, ShaderStage::Fragment, {}, folder), *plain);
  EXPECT_EQ(read_stage_file(file_bytes(files[0]), source), *plain);
  std::filesystem::remove_all(folder);
}

// The stage the KeptStages tests keep, read back and replace.
constexpr std::string_view kFill = R"(
layout(local_size_x = 1) in;
layout(std430, set = 0, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = 7u; }
)";

// The one stage file a folder holds.
std::filesystem::path only_file(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  // An EXPECT, as gtest's ASSERT macros return without a value and this function must return a
  // path.
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::filesystem::path() : files.front();
}

// Covers what the format's checks cannot see: the head, text, magic word and word count are all
// right, so only the SPIR-V validator can refuse the module.
TEST(KeptStages, APlantedModuleBehindAGoodHeadIsCompiledAgainSaidOnceAndReplaced) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "stages";
  const auto compiled = compile_stage_kept(kFill, ShaderStage::Compute, "", folder);
  ASSERT_TRUE(compiled.has_value()) << compiled.error();
  const std::filesystem::path file = only_file(folder);
  const std::vector<std::uint8_t> good = file_bytes(file);
  // The loop below subtracts the module's size from the file's, so the file must be the larger.
  ASSERT_GT(good.size(), compiled->size() * 4);

  // The same header and stage text, and the SPIR-V magic word, then words no module holds.
  std::vector<std::uint8_t> planted = good;
  // Starts one word into the module, leaving its magic word in place.
  for (std::size_t at = good.size() - compiled->size() * 4 + 4; at < planted.size(); ++at) {
    planted[at] = static_cast<std::uint8_t>(0xA5 ^ at);
  }
  write_bytes(file, planted);
  {
    CapturingLogger log;
    const auto again = compile_stage_kept(kFill, ShaderStage::Compute, "", folder);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *compiled);
    const std::vector<std::string> records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with("WARN ov_gpu::internal::shader: shader cache: " + file.string() +
                                       " holds no valid module ("))
        << records[0];
    EXPECT_TRUE(records[0].ends_with("); compiling the stage again")) << records[0];
  }
  // The same text compiles to the same words, so the whole file can be compared.
  EXPECT_EQ(file_bytes(file), good) << "the compiled stage is kept in its place";
  CapturingLogger log;
  EXPECT_EQ(compile_stage_kept(kFill, ShaderStage::Compute, "", folder), *compiled);
  EXPECT_TRUE(log.records().empty()) << "the rewritten file is taken without a word";
}

TEST(KeptStages, OnlyAFolderOfTheUsersThatOthersCannotWriteKeepsStages) {
  ScratchDir scratch;
  {  // A missing folder is made for the user alone.
    CapturingLogger log;
    // The parent is missing too, so both levels have to be made.
    const std::filesystem::path made = scratch.path() / "cache" / "stages";
    EXPECT_EQ(own_stage_folder(made), made);
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    // Only the last level is promised this mode; the parent follows the umask.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(log.records().empty());
  }
  // Only the write bits of group and others (022) decide: 0755 has neither, 0757 has 002, 0770 has
  // 020 and 0777 has both. Reading by others is allowed.
  const struct {
    const char* name;
    ::mode_t mode;
    bool kept;
  } cases[] = {
      {"mine", 0700, true},
      {"read by all", 0755, true},
      {"written by all", 0777, false},
      {"written by others", 0757, false},
      {"written by the group", 0770, false},
  };
  for (const auto& c : cases) {
    const std::filesystem::path folder = scratch.path() / c.name;
    std::filesystem::create_directory(folder);
    // Set after creation, because the mode a new folder gets depends on the umask.
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    CapturingLogger log;
    EXPECT_EQ(own_stage_folder(folder).has_value(), c.kept) << c.name;
    if (c.kept) {
      EXPECT_TRUE(log.records().empty()) << c.name;
    } else {
      EXPECT_EQ(log.records(),
                std::vector<std::string>{
                    fmt::format("WARN ov_gpu::internal::shader: shader cache: {} is not a folder of this user's that "
                                "only they can write (owner {}, mode {:o}); compiling without it",
                                folder.string(), ::geteuid(), c.mode)})
          << c.name;
    }
  }
  // Another user's folder, where this user may hand one over.
  const std::filesystem::path theirs = scratch.path() / "theirs";
  std::filesystem::create_directory(theirs);
  ::chmod(theirs.c_str(), 0700);
  // Giving a folder away usually needs privilege; where it fails, this case is skipped. The mode
  // is 0700, so the owner alone is the reason for refusal. A group of -1 leaves the group as it
  // is.
  if (::chown(theirs.c_str(), ::geteuid() + 1, static_cast<::gid_t>(-1)) == 0) {
    CapturingLogger log;
    EXPECT_EQ(own_stage_folder(theirs), std::nullopt);
    EXPECT_EQ(log.records().size(), 1u);
  }
  // A file where the folder should be.
  const std::filesystem::path file = scratch.path() / "file";
  // The mkdir inside fails but stat succeeds, so the refusal comes from the file type, not from a
  // missing path.
  std::ofstream(file) << "x";
  CapturingLogger log;
  EXPECT_EQ(own_stage_folder(file), std::nullopt);
  EXPECT_EQ(log.records().size(), 1u);
}

TEST(KeptStages, AStageFileOthersCouldHavePlantedIsNotReadButCompiledAgain) {
  ScratchDir scratch;
  const std::filesystem::path folder = scratch.path() / "stages";
  // With a umask of 0 nothing is masked from the modes asked for, so the file's mode below is the
  // writer's own choice. The umask belongs to the whole process and is put back before the first
  // ASSERT, which could leave the test early.
  const mode_t umask_before = ::umask(0);
  const auto compiled = compile_stage_kept(kFill, ShaderStage::Compute, "", folder);
  ::umask(umask_before);
  ASSERT_TRUE(compiled.has_value()) << compiled.error();
  const std::filesystem::path file = only_file(folder);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u) << "written so that the reader takes it, whatever the umask";
  const std::vector<std::uint8_t> good = file_bytes(file);

  // A valid module of another text under this stage's header: taken when the file is the user's alone, so
  // what the cases below refuse is the file, not its bytes.
  const auto other = compile_stage_kept("layout(local_size_x = 1) in;\nvoid main() {}\n", ShaderStage::Compute, "",
                                        std::nullopt);
  ASSERT_TRUE(other.has_value()) << other.error();
  std::uint64_t length = 0;
  std::memcpy(&length, good.data() + 8, 8);
  const std::string source(good.begin() + 16, good.begin() + 16 + static_cast<std::ptrdiff_t>(length));
  const std::vector<std::uint8_t> planted = stage_file_bytes(source, *other);
  // Written in place, so the file keeps mode 0644 and passes the owner and mode check.
  write_bytes(file, planted);
  EXPECT_EQ(compile_stage_kept(kFill, ShaderStage::Compute, "", folder), *other);

  // Write permission for the group, for others, and for both.
  for (const ::mode_t mode : {0664, 0646, 0666}) {
    // Planted anew each round, because the round before replaced the file with the compiled stage.
    write_bytes(file, planted);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    CapturingLogger log;
    // The planted module is valid and was returned above, so getting the compiled words shows the
    // file was refused for its mode.
    EXPECT_EQ(compile_stage_kept(kFill, ShaderStage::Compute, "", folder), *compiled) << std::oct << mode;
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0],
              fmt::format("WARN ov_gpu::internal::shader: shader cache: {} is not a file of this user's that only "
                          "they can write (owner {}, mode {:o}); compiling the stage again",
                          file.string(), ::geteuid(), mode));
    EXPECT_EQ(file_bytes(file), good) << "replaced by the compiled stage";
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The stage is renamed into place as a new file, so the loose mode goes away with the old one.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
  }

  // A link to a file elsewhere is not followed.
  const std::filesystem::path elsewhere = scratch.path() / "elsewhere.spv";
  write_bytes(elsewhere, planted);
  std::filesystem::remove(file);
  // The target is this user's and holds an acceptable stage, so being a link is the only ground
  // for refusal.
  ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
  EXPECT_EQ(compile_stage_kept(kFill, ShaderStage::Compute, "", folder), *compiled);
  // Renaming over a link replaces the link itself, so the new stage does not end up in the file it
  // pointed to.
  EXPECT_EQ(file_bytes(elsewhere), planted);
}

}  // namespace
}  // namespace ov_gpu::internal
