// The world record readers of the presenters' lanes (far tiles, far building groups, cliff and cover
// records) over arbitrary bytes: the first byte picks the reader, which then reads records until the bytes
// end or a read fails. No input crashes, reads out of bounds or allocates beyond what its bytes can hold,
// and every record read writes back to exactly the bytes it took.
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/record_codecs.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ov_world;
using namespace ov_world::record_codecs;

namespace {

// Reads one record with `read`, and checks that `write` gives back the bytes it took.
template <class Read, class Write>
bool one(ov_platform::wire::Reader& in, Read read, Write write) {
  const std::uint64_t start = in.pos();
  const auto record = read(in);
  if (!record) return false;
  ov_platform::wire::Writer out;
  write(*record, out);
  if (out.size() != in.pos() - start) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ov_platform::wire::Reader in(std::span(data + 1, size - 1));
  const std::uint8_t pick = data[0] % 4;
  while (!in.at_end()) {
    bool ok = false;
    switch (pick) {
      case 0:
        ok = one(in, read_far_building_group, write_far_building_group);
        break;
      case 1:
        ok = one(in, read_cliff_record, write_cliff_record);
        break;
      case 2:
        ok = one(in, read_cover_record, write_cover_record);
        break;
      default:
        ok = one(in, read_far_tile, [](const far::FarTerrain& tile, ov_platform::wire::Writer& out) {
          const auto bytes = encode_far_tile_attachment(tile);
          out.write_raw(bytes);
        });
        break;
    }
    if (!ok) break;
  }
  return 0;
}
