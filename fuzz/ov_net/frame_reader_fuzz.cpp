// The reliable stream from outside: cutting it into frames never crashes or reads past the buffer, gives the
// same frames however the stream is split into chunks, and each frame written again reads back the same.
#include "ov_net/frame.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace ov_net;

namespace {

struct Outcome {
  std::vector<codec::Bytes> frames;
  std::optional<codec::DecodeError> error;
};

Outcome read_all(std::span<const std::uint8_t> stream, std::size_t chunk) {
  Outcome outcome;
  frame::FrameReader reader;
  for (std::size_t at = 0; at < stream.size() && !outcome.error; at += chunk) {
    reader.append(stream.subspan(at, std::min(chunk, stream.size() - at)));
    while (true) {
      const auto next = reader.next();
      if (!next) {
        outcome.error = next.error();
        break;
      }
      if (!*next) break;
      if ((*next)->size() > frame::kMaxFrameLen) std::abort();
      outcome.frames.emplace_back((*next)->begin(), (*next)->end());
    }
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  const Outcome whole = read_all(stream, stream.size() + 1);
  const Outcome pieces = read_all(stream, chunk);
  if (whole.frames != pieces.frames || whole.error != pieces.error) std::abort();
  if (whole.error && *whole.error != codec::DecodeError::BadVarint && *whole.error != codec::DecodeError::FrameTooLong) {
    std::abort();
  }
  codec::Bytes written;
  for (const codec::Bytes& f : whole.frames) {
    if (!frame::write_frame(f, written)) std::abort();
  }
  const Outcome again = read_all(written, written.size() + 1);
  if (again.frames != whole.frames || again.error) std::abort();
  return 0;
}
