/*
 * Builds the mist's fixed puff table and turns bank and part counts into what the mist pass draws.
 */
#include "ov_render/face/weather/mist.hpp"

#include "ov_base/random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_render::mist {

// The seed is fixed, so repeated calls give the same table. The square root spreads the puffs
// evenly over a disc instead of crowding its centre.
std::array<Vec4, kBanks * kPuffs> puff_table() {
  std::array<Vec4, kBanks * kPuffs> table{};
  std::uint32_t state = kPuffSeed;
  const auto next = [&] { return static_cast<double>(ov_base::xorshift32_next(state)) / 4294967296.0; };
  for (Vec4& puff : table) {
    const double u1 = next();
    const double u2 = next();
    const double u3 = next();
    const double u4 = next();
    puff = {static_cast<float>(2.0 * std::numbers::pi * u1), static_cast<float>(std::sqrt(u2)), static_cast<float>(u3),
            static_cast<float>(u4)};
  }
  return table;
}

void set_counts(MistState& state, std::uint32_t banks, std::uint32_t parts) {
  state.banks = std::min(banks, kBanks);
  state.parts = std::min(parts, kParts);
}

bool has_mist(const MistState& state) { return state.banks > 0 || state.parts > 0; }

// Parts come after the banks' vertices, so the bank range is drawn in full however few banks there
// are.
std::uint32_t mist_vertices(const MistState& state) { return 6 * state.parts + kBankVertices; }

}  // namespace ov_render::mist
