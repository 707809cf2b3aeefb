// The chunk-decode lane's result decoder over arbitrary bytes: no input crashes, reads out of bounds or
// allocates beyond what its bytes can hold. A message that decodes writes back to bytes that decode to the
// same bytes again (flag bytes other than 1 are the only thing writing normalises).
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_decode_lane.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ov_world;

namespace {

std::vector<std::uint8_t> encode(const chunk_data::ChunkRead& read) {
  ov_platform::wire::Writer out;
  chunk_decode_lane::write_chunk_read(read, out);
  return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = chunk_decode_lane::decode_chunk_read(std::span(data, size));
  if (!read) return 0;
  const auto once = encode(*read);
  if (once.size() != size) std::abort();  // every field is written back at its width
  const auto again = chunk_decode_lane::decode_chunk_read(once);
  if (!again || encode(*again) != once) std::abort();
  return 0;
}
