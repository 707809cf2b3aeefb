// Pins what the chunk file reader makes of a few typical files, bit for bit: every field of the decoded
// content (grids, placements after settling, cave, meshes, draw lists, colliders with their grid, props and
// insides) goes into a digest through the content's wire form, which writes each field as it is held.
// A change that alters any decoded value, or the order of anything, changes a digest.
#include "ov_base/testing/digest.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/chunk_wire.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ov_world::chunk_file {
namespace {

using sample::ChunkFile;

std::uint64_t digest_of(const chunk_data::ChunkRead& read) {
  ov_platform::wire::Writer out;
  chunk_wire::write_chunk_data(read.data, out);
  ov_base::testing::Digest d;
  d.bytes(out.bytes());
  d.present(read.problem.has_value());
  if (read.problem) d.bytes({reinterpret_cast<const std::uint8_t*>(read.problem->data()), read.problem->size()});
  return d.value();
}

// The typical chunk with its colliders in the plain-only section 8 (its shaped entries dropped).
ChunkFile with_plain_colliders(ChunkFile f) {
  std::vector<sample::FileCollider> plain;
  for (std::size_t n = 0; n < 300; ++n) {
    if (n % 4 == 3) continue;
    sample::PlainCollider p;
    p.x = static_cast<std::int32_t>((n * 977) % (64 * 256));
    p.z = static_cast<std::int32_t>((n * 613) % (64 * 256));
    p.r = 64 + n % 512;
    p.t = n % 5 == 0 ? 0 : 1 + n % 2048;
    p.flags = n % 3 | (n % 6 == 0 ? 1u << 9 : 0);
    p.base = static_cast<std::int32_t>(n * 37) - 4000;
    plain.push_back(p);
  }
  for (auto& [tag, bytes] : f.sections) {
    if (tag == 10) {
      tag = 8;
      bytes = sample::colliders_section(plain, false);
    }
  }
  return f;
}

// The body alone, as version 1 files hold it: no sections.
ChunkFile as_version_1(ChunkFile f) {
  f.version = 1;
  f.sections.clear();
  return f;
}

TEST(ChunkFileDigest, DecodedContentIsPinned) {
  struct Case {
    std::string name;
    ChunkFile file;
    ChunkCoord requested;
    bool problem;  // only a file exported for another chunk reads with one
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"typical", sample::typical_chunk({3, -2}), {3, -2}, false, 0xaeaf77c2ecb03cb2},
      {"typical read for another chunk", sample::typical_chunk({3, -2}), {7, 7}, true, 0x3abd821b9de0c2f9},
      {"typical far from the origin", sample::typical_chunk({-1200, 845}), {-1200, 845}, false, 0x6ea03f019fc032d9},
      {"colliders without shapes",
       with_plain_colliders(sample::typical_chunk({0, 1})),
       {0, 1},
       false,
       0x62cd07f027986dce},
      {"version 1", as_version_1(sample::typical_chunk({5, 5})), {5, 5}, false, 0x523e9e15a219e158},
  };
  for (const Case& c : cases) {
    const auto read = read_chunk_file(sample::write_chunk_file(c.file), c.requested);
    EXPECT_EQ(read.problem.has_value(), c.problem) << c.name << ": " << read.problem.value_or("");
    EXPECT_EQ(digest_of(read), c.digest) << c.name << ": 0x" << std::hex << digest_of(read);
  }
}

// Every chunk of the sample world the program is played in (the listed block with its cliff chunk and pond,
// then the arena), read as its files hold it: one digest over all of them, in the order the world writes them.
TEST(ChunkFileDigest, TheProgramSampleWorldsChunksArePinned) {
  const sample::SampleWorldOptions& options = sample::kProgramSampleWorld;
  std::vector<ChunkCoord> coords;
  for (std::int32_t j = -options.rings; j <= options.rings; ++j) {
    for (std::int32_t i = -options.rings; i <= options.rings; ++i) coords.push_back({i, j});
  }
  for (std::int32_t j = streaming::kArenaFirst; j <= streaming::kArenaLast; ++j) {
    for (std::int32_t i = streaming::kArenaFirst; i <= streaming::kArenaLast; ++i) coords.push_back({i, j});
  }
  ov_base::testing::Digest all;
  for (const ChunkCoord c : coords) {
    const auto read = read_chunk_file(sample::write_chunk_file(sample::sample_chunk_file(c, options)), c);
    ASSERT_FALSE(read.problem) << fmt::format("{}: {}", c, *read.problem);
    all.word(digest_of(read));
  }
  EXPECT_EQ(all.value(), 0x3815c9c6aa16d70au) << "0x" << std::hex << all.value();
}

}  // namespace
}  // namespace ov_world::chunk_file
