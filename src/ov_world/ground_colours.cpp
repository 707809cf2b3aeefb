/*
 * Holds two fixed tables and the lookups over them. `region_ground_tint` finds a region's terms
 * and adds them, weighted, to sums owned by the caller, who calls it once for each region that
 * touches a ground point. `flower_colour` is a plain lookup by plant name. Neither function keeps
 * state between calls, and both fall back to a default for a name that has no row.
 */
#include "ov_world/ground_colours.hpp"

#include "ov_base/numeric.hpp"

#include <cstddef>

namespace ov_world::ground {

namespace {

// The terms of one region. Only tint A depends on the shading value; the others are added as they
// stand.
struct GroundTerms {
  std::array<float, 3> grass;
  std::array<float, 3> tint_a;
  std::array<float, 3> target;  // tint A's factors at full lean
  double shift;                 // g: how far below 0.92 the lean starts
  // Stays at 1 on all channels except in the moor row.
  std::array<float, 3> tint_b;
  // Above 0 only for redrock and gorgefloor.
  float red;
};

struct GroundRow {
  std::string_view name;
  GroundTerms terms;
};

// Its target is 1 on each channel, so the lean changes nothing, whatever the shading value.
constexpr GroundTerms kNeutral{{0.066f, 0.155f, 0.036f}, {1, 1, 1}, {1, 1, 1}, 0.0, {1, 1, 1}, 0.0f};

constexpr GroundTerms kFen{{0.055f, 0.13f, 0.035f}, {0.94f, 1.5f, 1.04f}, {0.52f, 0.6f, 0.55f}, 0.28, {1, 1, 1}, 0};
constexpr GroundTerms kSnow{{0.05f, 0.12f, 0.035f}, {0.96f, 1.02f, 1}, {1, 0.95f, 0.9f}, 0.2, {1, 1, 1}, 0};
constexpr GroundTerms kShore{{0.066f, 0.155f, 0.036f}, {0.96f, 1.3f, 0.96f}, {1.2f, 1.08f, 0.78f}, 0.2, {1, 1, 1}, 0};

// The array's length follows from the rows, so adding a region takes one new line. Names must stay
// unique, since the first match wins.
constexpr std::array kGroundRows = {
    GroundRow{"fen", kFen},
    GroundRow{"drowned", kFen},
    GroundRow{"ice", kSnow},
    GroundRow{"snow", kSnow},
    GroundRow{"moor", {{0.072f, 0.13f, 0.036f}, {1, 1.42f, 1}, {1, 0.66f, 0.48f}, 0.3, {1.22f, 1, 0.74f}, 0}},
    GroundRow{"rock", {{0.066f, 0.155f, 0.036f}, {1, 1, 0.92f}, {1.05f, 0.95f, 0.85f}, 0.3, {1, 1, 1}, 0}},
    GroundRow{"downs", {{0.066f, 0.155f, 0.036f}, {0.96f, 1.52f, 0.96f}, {1.08f, 1.12f, 0.8f}, 0.22, {1, 1, 1}, 0}},
    GroundRow{"shore", kShore},
    GroundRow{"water", kShore},
    GroundRow{"pines", {{0.066f, 0.155f, 0.036f}, {1, 1.1f, 0.86f}, {1.18f, 1.1f, 0.75f}, 0.2, {1, 1, 1}, 0}},
    GroundRow{"meadow", {{0.066f, 0.155f, 0.036f}, {1.12f, 1.06f, 0.82f}, {1.35f, 1.22f, 0.7f}, 0.3, {1, 1, 1}, 0}},
    GroundRow{"fields", {{0.066f, 0.155f, 0.036f}, {1.1f, 1.05f, 0.82f}, {1.3f, 1.18f, 0.7f}, 0.25, {1, 1, 1}, 0}},
    GroundRow{"blossom", {{0.085f, 0.19f, 0.042f}, {1.12f, 1.06f, 0.82f}, {1.35f, 1.22f, 0.7f}, 0.3, {1, 1, 1}, 0}},
    GroundRow{"forest", {{0.085f, 0.19f, 0.042f}, {1, 1, 1}, {1, 1, 1}, 0.0, {1, 1, 1}, 0}},
    GroundRow{"autumn", {{0.075f, 0.13f, 0.03f}, {1, 1, 1}, {1, 1, 1}, 0.0, {1, 1, 1}, 0}},
    GroundRow{"redrock", {{0.066f, 0.155f, 0.036f}, {1.08f, 1, 0.78f}, {1.5f, 0.85f, 0.55f}, 0.35, {1, 1, 1}, 0.3f}},
    GroundRow{"gorgefloor", {{0.07f, 0.15f, 0.035f}, {1, 1.45f, 0.94f}, {1.45f, 0.82f, 0.55f}, 0.3, {1, 1, 1}, 0.62f}},
};

struct FlowerRow {
  std::string_view plant;
  std::array<float, 3> colour;
};

constexpr std::array<float, 3> kBlue{0.3f, 0.17f, 0.52f};
constexpr std::array<float, 3> kWhite{0.72f, 0.72f, 0.64f};
constexpr std::array<float, 3> kYellow{0.72f, 0.52f, 0.08f};
constexpr std::array<float, 3> kOtherFlower{0.58f, 0.1f, 0.07f};

constexpr std::array kFlowerRows = {
    FlowerRow{"iris", kBlue},         FlowerRow{"lupin", kBlue},        FlowerRow{"bluebell", kBlue},
    FlowerRow{"harebell", kBlue},     FlowerRow{"yarrow", kWhite},      FlowerRow{"clover", kWhite},
    FlowerRow{"oxeyeDaisy", kWhite},  FlowerRow{"hawkweed", kYellow},   FlowerRow{"buttercup", kYellow},
    FlowerRow{"cranesbill", {0.55f, 0.22f, 0.45f}},
};

// The reference points into constant tables that live as long as the program, so callers may hold
// on to it.
const GroundTerms& terms_of(std::string_view name) {
  for (const GroundRow& row : kGroundRows) {
    if (row.name == name) return row.terms;
  }
  return kNeutral;
}

}  // namespace

// The weights are not normalised here: the sums come out as averages only if the caller's weights
// for a point add up to 1.
void region_ground_tint(GroundTintSums& sums, std::string_view name, float weight) {
  const GroundTerms& t = terms_of(name);
  // The lean runs over a window 0.16 wide that starts at 0.92 minus the shift. For fen, with a
  // shift of 0.28, it starts at 0.64 and is complete at 0.80.
  const double lean = ov_base::clamp((sums.v - (0.92 - t.shift)) / 0.16, 0.0, 1.0);
  const auto s = static_cast<float>(lean * lean * (3.0 - 2.0 * lean));
  for (std::size_t c = 0; c < 3; ++c) {
    // With s at 0 the factor is 1 and tint A is added unchanged; with s at 1 it is multiplied by
    // the whole target. Fen's red then goes from 0.94 to 0.94 × 0.52 = 0.4888.
    sums.tint_a[c] += weight * (t.tint_a[c] * (1.0f + s * (t.target[c] - 1.0f)));
    sums.tint_b[c] += weight * t.tint_b[c];
    sums.grass[c] += weight * t.grass[c];
  }
  sums.red += weight * t.red;
}

// The comparison is case-sensitive, so "oxeyeDaisy" is found and "oxeyedaisy" gets the default.
std::array<float, 3> flower_colour(std::string_view plant) {
  for (const FlowerRow& row : kFlowerRows) {
    if (row.plant == plant) return row.colour;
  }
  return kOtherFlower;
}

}  // namespace ov_world::ground
