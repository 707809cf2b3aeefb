// The reliable stream from outside: cutting it into frames never crashes or reads past the buffer, gives the
// same frames however the stream is split into chunks (evenly or at uneven cut points), and each frame
// written again reads back the same.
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

// Reads the stream in chunks whose sizes follow `sizes` round and round (each 1 or more).
Outcome read_cut(std::span<const std::uint8_t> stream, std::span<const std::size_t> sizes) {
  Outcome outcome;
  frame::FrameReader reader;
  std::size_t turn = 0;
  for (std::size_t at = 0; at < stream.size() && !outcome.error;) {
    const std::size_t chunk = std::min(sizes[turn++ % sizes.size()], stream.size() - at);
    reader.append(stream.subspan(at, chunk));
    at += chunk;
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

Outcome read_all(std::span<const std::uint8_t> stream, std::size_t chunk) {
  const std::size_t sizes[] = {chunk};
  return read_cut(stream, sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose where the stream is cut: chunks of these sizes in turn, from one byte up.
  const std::size_t sizes[] = {1u + data[0] % 64, 1u + data[1], 1u + data[2] % 8, 1u + data[3] * 67u};
  const std::span<const std::uint8_t> stream(data + 4, size - 4);
  const Outcome whole = read_all(stream, stream.size() + 1);
  const Outcome pieces = read_all(stream, sizes[0]);
  if (whole.frames != pieces.frames || whole.error != pieces.error) std::abort();
  // A stream cut anywhere gives the frames one whole append gives, and the same end.
  const Outcome cut = read_cut(stream, sizes);
  if (whole.frames != cut.frames || whole.error != cut.error) std::abort();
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
