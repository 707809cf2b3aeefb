#include "ov_world/cover/noise.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ov_world::cover {
namespace {

// The values below were worked out from the formulas by hand (an independent script), not by this code.

TEST(CoverHashes, MixesKeysAndHashesGiveTheWorkedValues) {
  EXPECT_EQ(mix(0x12345678u), 0x5B6A5F90u);
  EXPECT_EQ(mix(1u), 0x514E28B7u);  // a first shift of 16 would give another word
  EXPECT_EQ(mix(0u), 0u);
  EXPECT_DOUBLE_EQ(unit(0x12345678u), 0.35709187760949135);
  EXPECT_EQ(weight_mix(0x12345678u), 0xB05AAFC0u);
  EXPECT_EQ(lattice_key(3u, static_cast<std::uint32_t>(-2)), 0xA42DF119u);
  EXPECT_EQ(lattice_key(192u, static_cast<std::uint32_t>(-128)), 0x0B7C4640u);
  EXPECT_EQ(kind_hash("heather", 20261110u, 0x5B1Eu), 0x70E1576Bu);
  EXPECT_EQ(kind_hash("reed", 913u, 0x5B1Eu), 0xFF0BC41Du);
  EXPECT_EQ(candidate_hash(0u, 1u, 20261110u, 0x5B1Eu), 0x1CB06B01u);
  EXPECT_EQ(candidate_hash(5u, 47u, 913u, 0x5B1Eu), 0xBE7324BBu);
  EXPECT_DOUBLE_EQ(layer_hash(3u, static_cast<std::uint32_t>(-2), 0x1234u), 0.05050414055585861);
}

TEST(CoverNoises, BlendTheWorkedLatticeValues) {
  EXPECT_DOUBLE_EQ(scatter_noise(0xDEADBEEFu, 3.25, -1.75), 0.5704744867077807);
  EXPECT_DOUBLE_EQ(value_noise(0xDEADBEEFu, 3.25, -1.75), 0.5704744867077807);
  EXPECT_DOUBLE_EQ(scatter_noise(7u, 0.5, 0.5), 0.4523737945128232);
  EXPECT_DOUBLE_EQ(weight_noise(0xDEADBEEFu, 3.25, -1.75), 0.4588870398624749);
  EXPECT_DOUBLE_EQ(layer_noise(100.0, -37.0, 23.0, 0xABCDEF01u), 0.7240648752282747);
}

TEST(CoverNoises, LatticePointsReadTheirOwnHash) {
  // At whole coordinates the blend weights are 0, so the noise is the corner's hash value exactly.
  EXPECT_DOUBLE_EQ(scatter_noise(99u, 4.0, -3.0), unit(99u ^ lattice_key(4u, static_cast<std::uint32_t>(-3))));
  EXPECT_DOUBLE_EQ(
      weight_noise(99u, 4.0, -3.0),
      static_cast<double>(weight_mix(99u ^ (4u * 0x165667B1u) ^ (static_cast<std::uint32_t>(-3) * 0x27D4EB2Fu))) /
          4294967296.0);
}

TEST(CoverNoises, FarCoordinatesSaturateDifferentlyPerNoise) {
  // The plant weights keep the low 32 bits of an i64 floor; the scatter saturates at the i32 limit.
  EXPECT_EQ(weight_lattice(4294967296.0 + 5.0), 5u);
  EXPECT_EQ(lattice_i32(4294967296.0 + 5.0), 0x7FFFFFFFu);
  EXPECT_EQ(weight_lattice(std::numeric_limits<double>::quiet_NaN()), 0u);
}

TEST(CoverRamps, LinstepDividesByTheDoubleDifferenceAndMapsNanToZero) {
  EXPECT_DOUBLE_EQ(linstep(0.82, 1.02, 0.92), (0.92 - 0.82) / 0.20000000000000007);
  EXPECT_EQ(linstep(0.0, 1.0, std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(linstep(0.3, 0.7, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(sstep(0.3, 0.7, 0.5), 0.5);
}

}  // namespace
}  // namespace ov_world::cover
