// A response header block from outside, through our decoder wrapper over nghttp3's QPACK decoder (dynamic
// table 0): it never crashes, and whatever it accepts stays within its limits and survives our own encoder.
#include "ov_base/fatal.hpp"
#include "ov_platform/net/wt/qpack.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace ov_platform::net::wt::qpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One decoder for the whole run, as a session keeps one: a block must leave it fit for the next.
  static Decoder decoder;
  static Encoder encoder;
  const auto headers = decoder.decode(0, std::span(data, size));
  if (!headers) return 0;
  if (headers->size() > kMaxFields) ov_base::fatal("qpack fuzz: {} fields", headers->size());
  (void)check_connect_response(*headers);
  (void)check_connect_request(*headers);
  const auto again = decoder.decode(0, encoder.encode(0, *headers));
  if (!again || *again != *headers) ov_base::fatal("qpack fuzz: a decoded block does not round trip");
  return 0;
}
