// Any text given to the waterfall file's parser gives falls of seven finite numbers, no more than the
// text has lines.
#include "ov_app/present/water/falls.hpp"

#include "ov_base/utf8.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::span<const std::uint8_t>(data, size));
  const ov_app::falls::FallList list = ov_app::falls::parse_falls(text);
  if (list.size() > size / 13 + 1) std::abort();  // seven numbers and six gaps at the least
  for (const ov_world::Fall& f : list) {
    for (const double v : {f.x, f.z, f.direction_x, f.direction_z, f.top, f.bottom, f.width}) {
      if (!std::isfinite(v)) std::abort();
    }
  }
  return 0;
}
