// Any text given to the rivers file's reader gives rivers of at least two points whose four lists are
// equally long, with the distances running from 0 at one end; nothing is read past a line.
#include "ov_app/present/water/water.hpp"
#include "ov_base/utf8.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::span<const std::uint8_t>(data, size));
  for (const ov_app::water::River& river : ov_app::water::parse_rivers(text)) {
    const std::size_t n = river.x.size();
    if (n < 2 || river.z.size() != n || river.distance.size() != n || river.half_width.size() != n) std::abort();
    const bool finite = std::isfinite(river.distance.front()) && std::isfinite(river.distance.back());
    if (finite && river.distance.front() != 0.0 && river.distance.back() != 0.0) std::abort();
  }
  return 0;
}
