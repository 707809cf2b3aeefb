// The take list grammar alone: any text is refused with one of its texts or read into takes that each end
// inside the frames; the first 8 bytes of the input are the frame count, the rest the list.
#include "ov_audio/bank.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_audio::bank;
  if (size < 8) return 0;
  std::uint64_t frames = 0;
  std::memcpy(&frames, data, 8);
  frames >>= 30;  // up to 2^34 frames, past the 32-bit numbers
  const std::string_view list(reinterpret_cast<const char*>(data + 8), size - 8);
  const auto takes = parse_takes(list, frames);
  if (!takes) {
    const std::string_view e = takes.error();
    if (e != kNoLength && e != kPastEnd && e != kEmptyNumber && e != kBadDigit && e != kTooLarge) std::abort();
    return 0;
  }
  if (takes->empty()) std::abort();
  for (const Take& take : *takes) {
    if (std::uint64_t{take.start} + take.len > frames) std::abort();
  }
  return 0;
}
