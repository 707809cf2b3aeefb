// The kit-draws decoders refuse or accept any bytes without reading past them, and what they accept keeps
// its value through the other codings: compact body -> list -> compact body -> list, and list -> wire form
// -> list. Values are compared through their wire bytes so that NaN fields compare equal.
#include "ov_buildings/draws.hpp"
#include "ov_buildings/draws_wire.hpp"
#include "ov_buildings/sample/draws_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

std::vector<std::uint8_t> wire_bytes(const ov_buildings::draws::KitDraws& list) {
  ov_platform::wire::Writer out;
  ov_buildings::draws::write_kit_draws(list, out);
  return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  if (const auto list = ov_buildings::draws::read_draws(bytes)) {
    const std::vector<std::uint8_t> wire = wire_bytes(*list);
    const auto again = ov_buildings::draws::read_draws(ov_buildings::sample::write_draws(*list));
    if (!again || wire_bytes(*again) != wire) std::abort();
    ov_platform::wire::Reader in(wire);
    const auto back = ov_buildings::draws::read_kit_draws(in);
    if (!back || !in.at_end() || wire_bytes(*back) != wire) std::abort();
  }

  // The same bytes taken as a wire form: whatever it accepts writes back to the bytes it consumed.
  ov_platform::wire::Reader in(bytes);
  if (const auto list = ov_buildings::draws::read_kit_draws(in)) {
    const std::vector<std::uint8_t> wire = wire_bytes(*list);
    if (wire.size() != in.pos()) std::abort();
  }
  return 0;
}
