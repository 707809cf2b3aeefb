#include "ov_realm/waystones.hpp"

#include <cstddef>

namespace ov_realm {

namespace {

// Whether `index` is in `known`. Blocks of 16 are compared without branching, so the compiler turns each
// block into a few vector compares; a player may know hundreds of waystones.
bool is_known(std::span<const std::uint32_t> known, std::uint32_t index) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= known.size(); i += kBlock) {
    unsigned hits = 0;
    for (std::size_t k = 0; k < kBlock; ++k) hits |= known[i + k] == index ? 1u : 0u;
    if (hits != 0) return true;
  }
  for (; i < known.size(); ++i) {
    if (known[i] == index) return true;
  }
  return false;
}

}  // namespace

std::optional<std::uint32_t> nearest_listed_spot(const Realm* realm, std::span<const std::uint32_t> known, double x,
                                                 double z) {
  if (realm == nullptr) return std::nullopt;
  double best = kWaystoneReach * kWaystoneReach;
  std::optional<std::uint32_t> nearest;
  for (std::size_t i = 0; i < realm->discovery_sites.size(); ++i) {
    const Point3& at = realm->discovery_sites[i].position;
    const double dx = x - at.x;
    const double dz = z - at.z;
    const double d2 = dx * dx + dz * dz;
    // Only waystones within the best reach so far are looked up, and a tie goes to the later one.
    if (d2 <= best && is_known(known, static_cast<std::uint32_t>(i))) {
      nearest = static_cast<std::uint32_t>(i);
      best = d2;
    }
  }
  return nearest;
}

}  // namespace ov_realm
