// Fuzzes the people-plans lane's decoders. The first byte picks the decoder (even: answer, odd: request);
// the rest is its input. A decoded answer must encode to bytes that decode again to the same encoding.
#include "ov_base/fatal.hpp"
#include "ov_sim/plans.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  if (data[0] % 2 == 1) {
    (void)ov_sim::plans::decode_plan_request(bytes);
    return 0;
  }
  const auto answer = ov_sim::plans::decode_plan_answer(bytes);
  if (!answer) return 0;
  const auto encoded = ov_sim::plans::encode_plan_answer(*answer);
  const auto again = ov_sim::plans::decode_plan_answer(encoded);
  if (!again) ov_base::fatal("a re-encoded answer does not decode: {}", again.error());
  if (ov_sim::plans::encode_plan_answer(*again) != encoded) ov_base::fatal("a re-encoded answer changed");
  return 0;
}
