// Any bytes given to the KTX2 reader give a picture or a text, for every device mode; a picture's levels
// hold no more bytes than the file did and number at most 15.
#include "ov_app/textures/transcode.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    const auto picture = ov_app::textures::transcode_ktx2(std::span<const std::uint8_t>(data, size), mode & 1, mode);
    if (!picture) {
      if (picture.error().empty()) std::abort();
      continue;
    }
    std::size_t total = 0;
    for (const auto& level : picture->levels) total += level.size();
    if (picture->levels.empty() || picture->levels.size() > 15 || total > size) std::abort();
  }
  return 0;
}
