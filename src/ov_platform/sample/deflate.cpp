/*
 * Compresses a whole buffer in one zlib call and treats any failure as fatal.
 */
#include "ov_platform/sample/deflate.hpp"

#include "ov_base/fatal.hpp"

#include <zlib.h>

namespace ov_platform::sample {

std::vector<std::uint8_t> deflate_raw(std::span<const std::uint8_t> bytes) {
  z_stream s{};
  // The negative window size makes zlib leave out header and checksum; 15 means a 32 KiB window.
  if (deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) ov_base::fatal("deflateInit2 failed");
  // With room for the worst case, a single `Z_FINISH` call must reach the stream's end.
  std::vector<std::uint8_t> out(deflateBound(&s, static_cast<uLong>(bytes.size())) + 16);
  s.next_in = const_cast<Bytef*>(bytes.data());  // zlib does not write its input
  s.avail_in = static_cast<uInt>(bytes.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&s, Z_FINISH);
  if (rc != Z_STREAM_END) ov_base::fatal("deflate failed: {}", rc);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

}  // namespace ov_platform::sample
