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

// The inflate loop that both entry points share. `room(produced)` returns where output may go next (empty
// when the limit is reached); `reached(produced)` hears of every step's output.
template <class Room, class Reached>
std::expected<std::uint64_t, std::string> run(std::span<const std::uint8_t> input, Room&& room, Reached&& reached) {
  InflateStream owner;
  if (!owner.init()) return std::unexpected("cannot start the decompressor");
  z_stream& s = owner.get();
  std::uint64_t produced = 0;
  std::uint64_t consumed = 0;
  std::uint8_t spare = 0;  // one byte past the limit: output landing here means the stream is too long

  for (;;) {
    const std::span<std::uint8_t> free = room(produced);
    const bool at_limit = free.empty();
    const std::uint64_t in_left = input.size() - consumed;
    s.next_in = const_cast<Bytef*>(input.data() + consumed);  // zlib does not write its input
    s.avail_in = static_cast<uInt>(std::min<std::uint64_t>(in_left, std::numeric_limits<uInt>::max()));
    if (at_limit) {
      s.next_out = &spare;
      s.avail_out = 1;
    } else {
      s.next_out = free.data();
      s.avail_out = static_cast<uInt>(std::min<std::uint64_t>(free.size(), std::numeric_limits<uInt>::max()));
    }
    const uInt in_before = s.avail_in;
    const uInt out_before = s.avail_out;
    const int rc = ::inflate(&s, Z_NO_FLUSH);
    consumed += in_before - s.avail_in;
    const uInt written = out_before - s.avail_out;
    if (at_limit && written > 0) return std::unexpected("more output than the declared size");
    if (!at_limit) {
      produced += written;
      reached(produced);
    }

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
  return produced;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> inflate_raw(std::span<const std::uint8_t> input,
                                                                  std::uint64_t limit) {
  std::vector<std::uint8_t> out;
  // Room for the whole output at once when the input could produce it; a header that declares far more
  // than its stream can give costs nothing.
  out.resize(std::min(limit, std::max(kFirstChunk, input.size() * kMaxRatio)));
  auto room = [&](std::uint64_t produced) {
    if (produced == out.size() && out.size() < limit) out.resize(std::min(limit, out.size() * 2));
    return std::span<std::uint8_t>(out).subspan(produced);
  };
  auto produced = run(input, room, [](std::uint64_t) {});
  if (!produced) return std::unexpected(std::move(produced.error()));
  out.resize(*produced);
  return out;
}

std::uint64_t most_output(std::uint64_t input_size) { return input_size * kMaxRatio; }

std::expected<std::uint64_t, std::string> inflate_raw_into(std::span<const std::uint8_t> input,
                                                           std::span<std::uint8_t> out, Progress* progress) {
  // Steps of at most this much output, so a reader of the progress can start on the first bytes early.
  constexpr std::uint64_t kStep = std::uint64_t{1} << 20;
  auto room = [&](std::uint64_t produced) {
    return out.subspan(produced, std::min<std::uint64_t>(kStep, out.size() - produced));
  };
  auto reached = [&](std::uint64_t produced) {
    if (progress != nullptr) progress->publish(produced);
  };
  auto produced = run(input, room, reached);
  if (progress != nullptr) progress->finish();
  return produced;
}

void Progress::publish(std::uint64_t produced) {
  bytes_.store(produced, std::memory_order_release);
  bytes_.notify_all();
}

void Progress::finish() {
  bytes_.fetch_or(kDone, std::memory_order_release);
  bytes_.notify_all();
}

std::uint64_t Progress::wait_for(std::uint64_t end) const {
  std::uint64_t now = bytes_.load(std::memory_order_acquire);
  while ((now & ~kDone) < end && (now & kDone) == 0) {
    bytes_.wait(now, std::memory_order_acquire);
    now = bytes_.load(std::memory_order_acquire);
  }
  return now & ~kDone;
}

}  // namespace ov_platform::inflate
