// Any bytes given to the "png" lane's answer or request decoder decode or fail with a text; decoded pixels and
// file bytes are never more than the bytes held. The answer then goes through the game's own reading of it
// (`result_of_answer`, as the drain reads every job's answer): it fails with the decoder's text or the answer's
// own, or, past its size check, takes a picture exactly when its width × height pixels of four bytes are the
// pixels it holds.
#include "ov_app/files/image_decode.hpp"
#include "ov_app/files/png_lane.hpp"
#include "ov_app/frame/neighbours.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto answer = ov_app::neighbours::decode_png_answer(bytes);
  const ov_app::neighbours::PngPicture* picture = nullptr;
  const ov_app::neighbours::PngFailed* failed = nullptr;
  if (answer) {
    picture = std::get_if<ov_app::neighbours::PngPicture>(&*answer);
    failed = std::get_if<ov_app::neighbours::PngFailed>(&*answer);
    if (picture != nullptr && picture->pixels.size() > size) std::abort();
  } else if (answer.error().empty()) {
    std::abort();
  }
  // The drain's reading: the decoder's error, the answer's own failure, or the picture once its size agrees
  // with its pixels.
  const ov_app::files::image_decode::DecodeResult result = ov_app::files::image_decode::result_of_answer(bytes);
  const bool fits = picture != nullptr && picture->width >= 0 && picture->height >= 0 &&
                    std::uint64_t{4} * static_cast<std::uint64_t>(picture->width) *
                            static_cast<std::uint64_t>(picture->height) ==
                        picture->pixels.size();
  if (result.has_value() != fits) std::abort();
  if (result) {
    if (result->width != static_cast<std::uint32_t>(picture->width) ||
        result->height != static_cast<std::uint32_t>(picture->height) ||
        !std::ranges::equal(result->pixels.bytes(), picture->pixels)) {
      std::abort();
    }
  } else if (!answer) {
    if (result.error() != answer.error()) std::abort();
  } else if (failed != nullptr) {
    if (result.error() != failed->message) std::abort();
  } else if (result.error() != "picture size and pixels disagree") {
    std::abort();
  }
  const auto request = ov_app::files::png_lane::decode_png_request(bytes);
  if (request ? request->size() > size : request.error().empty()) std::abort();
  return 0;
}
