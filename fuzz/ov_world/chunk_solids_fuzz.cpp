// The chunk solids' wire reader over arbitrary bytes: no input crashes, reads out of bounds or allocates
// beyond what its bytes can hold; solids that read write back to exactly the bytes they took, up to flag
// bytes other than 1, and read again to the same record.
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/solids_wire.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace ov_world;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov_platform::wire::Reader in(std::span(data, size));
  const auto solids = solids_wire::read_chunk_solids(in);
  if (!solids) return 0;
  ov_platform::wire::Writer out;
  solids_wire::write_chunk_solids(**solids, out);
  if (out.size() != in.pos()) std::abort();
  ov_platform::wire::Reader again(out.bytes());
  const auto back = solids_wire::read_chunk_solids(again);
  if (!back || !again.at_end()) std::abort();
  ov_platform::wire::Writer twice;
  solids_wire::write_chunk_solids(**back, twice);
  if (twice.bytes() != out.bytes()) std::abort();
  return 0;
}
