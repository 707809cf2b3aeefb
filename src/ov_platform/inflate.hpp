// This file defines the raw DEFLATE decompressor that the realm and chunk readers share: zlib without a
// wrapper, with a limit on the output size.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::inflate {

// Inflates a raw DEFLATE stream (no zlib or gzip wrapper) to at most `limit` bytes. Bytes after the end of
// the stream are ignored. Fails, with a description of the failure, when the stream is damaged, ends early
// or would produce more than `limit` bytes. The output buffer grows with the output, so a large `limit`
// costs memory only when the stream really produces that much.
std::expected<std::vector<std::uint8_t>, std::string> inflate_raw(std::span<const std::uint8_t> input,
                                                                  std::uint64_t limit);

// The most output a raw DEFLATE stream of `input_size` bytes can produce.
std::uint64_t most_output(std::uint64_t input_size);

// How far an inflate into a caller's buffer has got, for a reader on another thread that starts on the
// first bytes while the rest are inflated. The writer publishes after every step and finishes once; the
// reader waits for the bytes it needs. Bytes below a published count are written and never written again.
class Progress {
 public:
  void publish(std::uint64_t produced);
  void finish();
  // Waits until at least `end` bytes are out or the inflate has finished; returns the bytes out then,
  // which are below `end` only when the inflate finished short of it (or failed).
  std::uint64_t wait_for(std::uint64_t end) const;

 private:
  static constexpr std::uint64_t kDone = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> bytes_{0};
};

// Inflates like `inflate_raw` with `out.size()` as the limit, into `out`, and returns the bytes produced;
// the same failures with the same texts. With `progress`, publishes each step's output and finishes it
// whatever the outcome.
std::expected<std::uint64_t, std::string> inflate_raw_into(std::span<const std::uint8_t> input,
                                                           std::span<std::uint8_t> out, Progress* progress = nullptr);

}  // namespace ov_platform::inflate
