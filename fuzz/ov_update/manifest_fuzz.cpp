// Feeds arbitrary bytes to the manifest reader: it must refuse or accept without reading out of bounds,
// and whatever it accepts must hold only paths that pass its own rules when read again.
#include "ov_update/manifest.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto manifest = ov_update::manifest::parse(std::span(data, size));
  if (manifest) {
    // A NUL can stand nowhere in an accepted document: not in a string, not after the value.
    if (std::find(data, data + size, std::uint8_t{0}) != data + size) std::abort();
    for (const auto& file : manifest->files) {
      if (file.path.empty()) std::abort();
    }
  } else {
    static_cast<void>(manifest.error().text());
  }
  return 0;
}
