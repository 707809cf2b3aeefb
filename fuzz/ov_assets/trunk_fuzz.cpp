// Any bytes given as a model file load or fail with a text, and the trunk outlines of what loads hold
// together: none without wind weights, else one per variant, each of 4 to 1,024 slices.
#include "ov_assets/trunk/trunk.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = ov_assets::trunk::parse_model_file(std::span<const std::uint8_t>(data, size));
  if (!parsed) {
    if (parsed.error().empty()) std::abort();
    return 0;
  }
  if (!parsed->trunks.empty() && parsed->trunks.size() != parsed->model.variant_count) std::abort();
  for (const auto& outline : parsed->trunks) {
    if (outline == nullptr) continue;
    if (outline->size() < ov_assets::trunk::kLeastSlices || outline->size() > ov_assets::trunk::kMostSlices) {
      std::abort();
    }
  }
  return 0;
}
