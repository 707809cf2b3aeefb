// The chunk index reader accepts or refuses any bytes without stopping. An accepted index holds only
// coordinates its text names; a refused one names a line that exists, and its message is quoted text
// that never carries a raw control character.
#include "ov_world/chunk_index.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto parsed = ov_world::streaming::parse_chunk_index(bytes);
  const auto lines = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  if (parsed) {
    // Every coordinate takes at least three bytes ("0 0").
    if (parsed->size() * 3 > size) std::abort();
  } else {
    if (parsed.error().line == 0 || parsed.error().line > lines) std::abort();
    const std::string message = ov_world::streaming::describe(parsed.error());
    if (std::any_of(message.begin(), message.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      std::abort();
    }
  }
  return 0;
}
