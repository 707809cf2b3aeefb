// The far trees reader refuses or accepts any bytes without reading past them, allocating beyond what the
// body can fill or stopping, and every tree it accepts names a model of the list. The first input byte picks
// the form of the rest: odd, a whole file as it is; even, a body deflated behind a sound header.
#include "ov_world/far_trees.hpp"
#include "ov_world/sample/far_writers.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::vector<std::uint8_t> file = (data[0] & 1) ? std::vector<std::uint8_t>(rest.begin(), rest.end())
                                                       : ov_world::sample::wrap_far_body("OVFT", 1, rest);
  const auto read = ov_world::far_trees::read_far_trees(file);
  if (!read) return 0;
  for (const auto& [key, trees] : read->tiles) {
    for (const auto& tree : trees) {
      if (tree.model >= read->model_names.size()) std::abort();
    }
  }
  return 0;
}
