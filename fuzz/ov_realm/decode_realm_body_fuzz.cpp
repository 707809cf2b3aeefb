// The realm decoder on any inflated body: the input is wrapped into a realm file (stored DEFLATE blocks,
// so every input byte reaches the section readers unchanged) and decoded. A decoded record is walked along
// every link the checks promise and read through the people view (check_decoded_realm.hpp), so a link they
// let through shows up as an out-of-bounds read. The seeds folder keeps bodies that once stopped the check.
#include "check_decoded_realm.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> stored_realm_file(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> file = {'O', 'V', 'R', 'M', 1, 0, 0, 0};
  const auto size = static_cast<std::uint32_t>(body.size());
  for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
  file.insert(file.end(), 4, 0);
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(body.size() - at, 65535);
    const bool last = at + n == body.size();
    file.push_back(last ? 1 : 0);
    file.push_back(static_cast<std::uint8_t>(n & 0xFF));
    file.push_back(static_cast<std::uint8_t>(n >> 8));
    file.push_back(static_cast<std::uint8_t>(~n & 0xFF));
    file.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
    file.insert(file.end(), body.begin() + static_cast<std::ptrdiff_t>(at), body.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < body.size());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = stored_realm_file(std::span<const std::uint8_t>(data, size));
  check_decoded_realm(ov_realm::decode::decode_realm(file));
  return 0;
}
