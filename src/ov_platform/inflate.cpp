#include "ov_platform/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace ov_platform::inflate {

namespace {

// Owns a zlib inflate stream.
class InflateStream {
 public:
  InflateStream() = default;
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() {
    if (ready_) inflateEnd(&stream_);
  }
  bool init() {
    ready_ = inflateInit2(&stream_, -15) == Z_OK;
    return ready_;
  }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

constexpr std::uint64_t kFirstChunk = 1u << 16;
// DEFLATE cannot expand its input by more than about 1032 to 1, so no more than this can be needed.
constexpr std::uint64_t kMaxRatio = 1032;

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate_raw(std::span<const std::uint8_t> input,
                                                                  std::uint64_t limit) {
  InflateStream owner;
  if (!owner.init()) return std::unexpected("cannot start the decompressor");
  z_stream& s = owner.get();

  std::vector<std::uint8_t> out;
  // Room for the whole output at once when the input could produce it; a header that declares far more
  // than its stream can give costs nothing.
  out.resize(std::min(limit, std::max(kFirstChunk, input.size() * kMaxRatio)));
  std::uint64_t produced = 0;
  std::uint64_t consumed = 0;
  std::uint8_t spare = 0;  // one byte past the limit: output landing here means the stream is too long

  for (;;) {
    if (produced == out.size() && out.size() < limit) out.resize(std::min(limit, out.size() * 2));
    const bool at_limit = produced == out.size();
    const std::uint64_t in_left = input.size() - consumed;
    s.next_in = const_cast<Bytef*>(input.data() + consumed);  // zlib does not write its input
    s.avail_in = static_cast<uInt>(std::min<std::uint64_t>(in_left, std::numeric_limits<uInt>::max()));
    if (at_limit) {
      s.next_out = &spare;
      s.avail_out = 1;
    } else {
      s.next_out = out.data() + produced;
      s.avail_out = static_cast<uInt>(std::min<std::uint64_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
    }
    const uInt in_before = s.avail_in;
    const uInt out_before = s.avail_out;
    const int rc = ::inflate(&s, Z_NO_FLUSH);
    consumed += in_before - s.avail_in;
    const uInt written = out_before - s.avail_out;
    if (at_limit && written > 0) return std::unexpected("more output than the declared size");
    if (!at_limit) produced += written;

    if (rc == Z_STREAM_END) break;
    if (rc == Z_DATA_ERROR) return std::unexpected(s.msg != nullptr ? std::string(s.msg) : std::string("damaged stream"));
    if (rc == Z_MEM_ERROR) return std::unexpected("out of memory");
    if (rc == Z_NEED_DICT) return std::unexpected("the stream asks for a dictionary");
    const bool progress = in_before != s.avail_in || written > 0;
    if (rc == Z_BUF_ERROR || !progress) {
      if (consumed == input.size()) return std::unexpected("the stream ends early");
      if (!progress) return std::unexpected("the stream makes no progress");
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace ov_platform::inflate
