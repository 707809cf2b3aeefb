// The bank decoder refuses or accepts any bytes without reading past them or stopping; what it accepts has a
// rate, at least one take, every take inside its samples, at most the longest bank's frames, and samples in
// [-1, 1).
#include "ov_audio/bank.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_audio::bank;
  const auto bank = decode_bank(std::span<const std::uint8_t>(data, size));
  if (!bank) {
    if (bank.error().empty()) std::abort();
    return 0;
  }
  if (bank->takes.empty() || !(bank->rate > 0.0f)) std::abort();
  if (bank->samples.size() > kMaxFrames) std::abort();
  for (const Take& take : bank->takes) {
    if (std::uint64_t{take.start} + take.len > bank->samples.size()) std::abort();
  }
  for (const float v : bank->samples) {
    if (!(v >= -1.0f && v < 1.0f)) std::abort();
  }
  return 0;
}
