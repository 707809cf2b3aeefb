// This file defines the sky's processor side: `SkyTables` (the 128 × 128 RGBA8 cloud noise the sky pass
// samples, each channel equalised to a flat histogram, and the five coverage lists that turn a wanted cloud
// cover into a threshold), built once per process by `tables`; `sample_noise`, the bilinear wrapping read
// of that noise; and `update`, the cloud cover at one world position as the sky shader shapes it (without
// its finer billows and puffs), its life cycle computed from the same cell hashes as the shader's life map.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_render::sky {

inline constexpr std::uint32_t kNoiseSize = 128;
inline constexpr std::size_t kCoverageSamples = 4096;
inline constexpr double kScaleWide = 28000.0;
inline constexpr double kScaleBody = 13000.0;
inline constexpr double kLifeCell = 2300.0;
inline constexpr float kLifeMean = 0.34f;
inline constexpr float kLifeShape = 0.6f;

struct SkyTables {
  std::vector<std::uint8_t> noise;  // 128 × 128 texels of red, green, blue, alpha; rows of 512 bytes
  // Per heap share f = i / 4: 4096 cloud values sorted ascending.
  std::array<std::vector<float>, 5> coverage;
};

// Builds the tables (a few million noise evaluations and two sorts); `tables` keeps the one of the process.
SkyTables build_tables();

// The process's tables, built by the first caller of any thread.
const SkyTables& tables();

// The noise sampled bilinearly with wrap-around at (x / scale, z / scale); channels in 0..1.
std::array<float, 4> sample_noise(double x, double z, double scale);
// The same over a given noise table at texture coordinates (u, v).
std::array<float, 4> sample_table(const std::vector<std::uint8_t>& noise, double u, double v);

// What the sky presenter sets for the clouds (the view's `cloud_form`, drift, life clock and seed).
struct SkyParameters {
  float threshold = 0.5f;  // t: the cloud shape's lower edge
  float softness = 0.1f;   // w
  float weather = 0.5f;    // m: heap share
  std::array<float, 2> drift{};  // metres the cloud field moved in x and z
  float life_clock = 0.0f;       // seconds
  std::array<float, 2> life_seed{};  // two whole numbers a and b
};

// The life cell of a coordinate: floor(q / 2300 − 0.5), saturating (NaN gives 0).
std::int32_t life_cell(double q);
// The life seed of the parameters: u32(a) | u32(b) << 16, each saturating.
std::uint32_t life_seed(const SkyParameters& parameters);
// A life cell's cycle period in seconds (300..660).
double life_period(std::uint32_t cx, std::uint32_t cz, std::uint32_t seed);
// A life cell's life at a clock: its cycle's strength (0 for a cycle value below 0.25) rising and falling
// over the cycle.
double cell_life(std::uint32_t cx, std::uint32_t cz, std::uint32_t seed, double clock);

// The cloud cover in 0..1 at world position (x, z); 0 when the threshold is above 1.5.
float update(const SkyParameters& parameters, double x, double z);

}  // namespace ov_render::sky
