// The PNG decoder refuses or accepts any bytes without reading past them or stopping; what it accepts has
// 4 × width × height bytes, and a decode paused after every batch gives the same pixels as one that runs
// through.
#include "ov_assets/image/png.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ov_assets::image;
  // A header claiming a picture of over 2^24 pixels makes `begin` ask for up to 1 GiB of untouched zero
  // pages; AddressSanitizer marks every one of them, which takes seconds and teaches the fuzzer nothing new
  // (the pixel limit has tests of its own).
  if (size >= 24) {
    const auto be32 = [&](std::size_t at) {
      return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
             data[at + 3];
    };
    if (std::uint64_t{be32(16)} * be32(20) > (std::uint64_t{1} << 24)) return 0;
  }
  const std::span<const std::uint8_t> bytes(data, size);
  const auto whole = decode_png(bytes);
  if (whole && whole->pixels.size() != std::size_t{4} * whole->width * whole->height) std::abort();

  auto job = PngDecode::begin({bytes.begin(), bytes.end()});
  if (job.has_value() != whole.has_value() && whole) std::abort();
  if (!job) return 0;
  for (int steps = 0;; ++steps) {
    const auto done = job->step([] { return true; });
    if (!done) {
      if (whole) std::abort();  // the same bytes cannot fail only when paused
      return 0;
    }
    if (*done) break;
    if (steps > (1 << 24)) std::abort();
  }
  if (!whole) std::abort();
  const auto paused = job->pixels();
  const auto straight = whole->pixels.bytes();
  if (!std::equal(paused.begin(), paused.end(), straight.begin(), straight.end())) std::abort();
  return 0;
}
