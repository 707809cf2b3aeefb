/*
 * Checks the mesh reader and the sRGB conversion against fixed results. Reader tests lay out a
 * section as bytes, by hand or through the sample writer, run a cursor over it and compare the
 * decoded mesh or the exact error text. After a successful read they also check that the cursor is
 * at its end, a test the reader leaves to its caller.
 */
#include "ov_world/chunk_mesh.hpp"

#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace ov_world::chunk_data {
namespace {

using sample::ChunkBytes;
using sample::FileMesh;

// The colour table's bits, the same on every processor: glibc's `powf` gave these with and without FMA.
TEST(SrgbToLinear, EveryByteGivesTheBitsOfTheFormulaOnEveryProcessor) {
  struct Case {
    std::uint8_t byte;
    std::uint32_t bits;
  };
  // Bytes 10 and 11 sit on either side of the formula's switch: 10 / 255 = 0.0392 takes the
  // straight part, 11 / 255 = 0.0431 the power.
  const Case cases[] = {{0, 0x00000000},   {10, 0x3b46eb61},  {11, 0x3b5b518d},
                        {128, 0x3e5d0a8b}, {200, 0x3f13dc51}, {255, 0x3f800000}};
  for (const Case& c : cases) EXPECT_EQ(std::bit_cast<std::uint32_t>(srgb_to_linear(c.byte)), c.bits) << int{c.byte};
  // FNV-1a over all 256 entries' bits in byte order.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (int b = 0; b < 256; ++b) {
    // An entry's 32 bits go in as one step, not byte by byte, so the expected hash fits this
    // variant alone.
    hash = (hash ^ std::bit_cast<std::uint32_t>(srgb_to_linear(static_cast<std::uint8_t>(b)))) * 0x100000001b3u;
  }
  EXPECT_EQ(hash, 0x4084fa6fcf013b1cu);
}

TEST(ChunkMesh, EmptyMeshTakesFourBytes) {
  const std::vector<std::uint8_t> bytes = {0, 0, 0, 0};
  chunk_file::ChunkCursor in(bytes);
  const auto mesh = read_chunk_mesh(in);
  ASSERT_TRUE(mesh.has_value()) << mesh.error();
  EXPECT_EQ(*mesh, ChunkMesh{});
  EXPECT_TRUE(in.at_end());
}

TEST(ChunkMesh, ReadsRunningVertexSumsAcrossTrianglesAndEveryOptionalList) {
  FileMesh file;
  // In 1/256 units: 256 reads back as 1, −2560 as −10. The fourth vertex opens the second triangle
  // and its delta still counts from the third.
  file.vertices = {{256, 512, -256}, {512, 512, -256}, {512, 768, 0}, {512, 768, 0}, {0, 0, 0}, {-2560, 1, 7}};
  file.triangle_bytes = std::vector<std::uint8_t>{4, 9};
  file.vertex_values = std::vector<std::int8_t>{64, -64, 32, 0, 1, -128};
  file.vertex_colours = std::vector<std::array<std::uint8_t, 3>>(6, {10, 255, 0});
  const auto bytes = sample::mesh_section(file);
  chunk_file::ChunkCursor in(bytes);
  const auto mesh = read_chunk_mesh(in);
  ASSERT_TRUE(mesh.has_value()) << mesh.error();
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(mesh->positions.size(), 6u);
  EXPECT_EQ(mesh->positions[0], (std::array<float, 3>{1, 2, -1}));
  EXPECT_EQ(mesh->positions[3], (std::array<float, 3>{2, 3, 0}));  // same as the vertex before: zero deltas
  EXPECT_EQ(mesh->positions[5], (std::array<float, 3>{-10, 1.0f / 256, 7.0f / 256}));
  EXPECT_EQ(mesh->triangle_bytes, (std::vector<std::uint8_t>{4, 9}));
  EXPECT_EQ(mesh->vertex_values, (std::vector<float>{1, -1, 0.5f, 0, 1.0f / 64, -2}));
  ASSERT_EQ(mesh->vertex_colours.size(), 6u);
  EXPECT_FLOAT_EQ(mesh->vertex_colours[0][0], (10.0f / 255.0f) / 12.92f);
  EXPECT_EQ(mesh->vertex_colours[0][1], 1.0f);
  EXPECT_EQ(mesh->vertex_colours[0][2], 0.0f);
}

TEST(ChunkMesh, RefusesATriangleCountTheSectionCannotHold) {
  ChunkBytes b;
  // 17 / 9 leaves room for 1 triangle, so a count of 2 is refused before any delta is read.
  b.varint(2).raw(std::vector<std::uint8_t>(17, 0));
  chunk_file::ChunkCursor in(b.bytes());
  EXPECT_EQ(read_chunk_mesh(in).error(), "2 triangles: more than the section holds");

  ChunkBytes cut;
  // One count byte, nine deltas and the flag make 11 bytes, so the missing byte is noticed at
  // offset 11.
  cut.varint(1).raw(std::vector<std::uint8_t>(9, 0)).u8(1);  // triangle bytes flagged but missing
  chunk_file::ChunkCursor in2(cut.bytes());
  EXPECT_EQ(read_chunk_mesh(in2).error(), "truncated at byte 11");
}

}  // namespace
}  // namespace ov_world::chunk_data
