// Any bytes given to the paving file's decoder decode or fail with a text; a table never holds more cells
// than the inflated body could carry.
#include "ov_app/present/ground/paved.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto table = ov_app::paved::decode_paving(std::span<const std::uint8_t>(data, size));
  if (table) {
    if (table->size() * 11 > ov_app::paved::kMostBody) std::abort();
  } else if (table.error().empty()) {
    std::abort();
  }
  return 0;
}
