// Fuzzes the wire forms of the body and player components. The first byte picks the decoder (body,
// footing, climber, wounds, combat, gear, mortal state, aboard, reins); the rest is its input. A decoded value must encode to bytes that decode again
// to the same value, taking exactly those bytes.
#include "ov_base/fatal.hpp"
#include "ov_sim/component_wire.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

namespace wire = ov_sim::component_wire;

template <class Decode, class Encode>
void check(std::span<const std::uint8_t> bytes, Decode decode, Encode encode) {
  wire::Cursor c(bytes);
  const auto value = decode(c);
  if (!value) return;
  wire::Bytes encoded;
  encode(encoded, *value);
  wire::Cursor again_cursor(encoded);
  const auto again = decode(again_cursor);
  if (!again) ov_base::fatal("a re-encoded record does not decode");
  if (!again_cursor.empty()) ov_base::fatal("a re-encoded record leaves bytes");
  wire::Bytes twice;
  encode(twice, *again);
  if (twice != encoded) ov_base::fatal("a re-encoded record changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 9) {
    case 0: check(bytes, wire::decode_body, wire::encode_body); break;
    case 1: check(bytes, wire::decode_footing, wire::encode_footing); break;
    case 2: check(bytes, wire::decode_climber, wire::encode_climber); break;
    case 3: check(bytes, wire::decode_wounds, wire::encode_wounds); break;
    case 4: check(bytes, wire::decode_combat, wire::encode_combat); break;
    case 5: check(bytes, wire::decode_gear, wire::encode_gear); break;
    case 6: check(bytes, wire::decode_mortal, wire::encode_mortal); break;
    case 7: check(bytes, wire::decode_aboard, wire::encode_aboard); break;
    default: check(bytes, wire::decode_reins, wire::encode_reins); break;
  }
  return 0;
}
