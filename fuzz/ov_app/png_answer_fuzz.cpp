// Any bytes given to the "png" lane's answer decoder decode or fail with a text; decoded pixels are never
// more than the bytes held.
#include "ov_app/frame/neighbours.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto answer = ov_app::neighbours::decode_png_answer(std::span<const std::uint8_t>(data, size));
  if (answer) {
    if (const auto* picture = std::get_if<ov_app::neighbours::PngPicture>(&*answer)) {
      if (picture->pixels.size() > size) std::abort();
    }
  } else if (answer.error().empty()) {
    std::abort();
  }
  return 0;
}
