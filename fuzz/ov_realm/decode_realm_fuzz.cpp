// Any bytes given to the realm decoder end in a record or an error text of one line: never a crash, a
// hang or an allocation past the format's limits. A decoded record is also walked along every link the
// checks promise and read through the people view (check_decoded_realm.hpp), so a link the checks let
// through that later code would index badly shows up here as an out-of-bounds read.
#include "check_decoded_realm.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/queries.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_decoded_realm(ov_realm::decode::decode_realm(std::span<const std::uint8_t>(data, size)));
  return 0;
}
