// Any bytes given to the "png" lane's answer or request decoder decode or fail with a text; decoded pixels and
// file bytes are never more than the bytes held.
#include "ov_app/files/png_lane.hpp"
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
  const auto request = ov_app::files::png_lane::decode_png_request(std::span<const std::uint8_t>(data, size));
  if (request ? request->size() > size : request.error().empty()) std::abort();
  return 0;
}
