// Parts from outside: the input is a stream of frames, each a server message read as it arrived on the
// latest lane. Every `SnapshotPart` goes to one `Parts` buffer, which must agree with a plain model of the joining
// rules and never reach outside its slots. Parts that decode also encode back to the same part.
#include "ov_net/codec/messages.hpp"
#include "ov_net/frame.hpp"
#include "ov_net/parts.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>

using namespace ov_net;

namespace {

// The joining rules written as plainly as possible.
struct Model {
  bool has_current = false;
  std::uint32_t current = 0, second = 0, third = 0;
  std::uint8_t count = 0;
  bool complete = false;
  std::map<std::uint8_t, codec::Bytes> got;

  std::optional<codec::Bytes> accept(const codec::host::SnapshotPart& p) {
    if (has_current && p.number < current) return std::nullopt;
    if (has_current && p.number == current) {
      if (complete || p.count != count || p.second != second || got.contains(p.index)) return std::nullopt;
    } else {
      has_current = true;
      current = p.number;
      second = p.second;
      third = p.third;
      count = p.count;
      complete = false;
      got.clear();
    }
    if (p.index >= count) return std::nullopt;
    got[p.index] = p.bytes;
    if (got.size() < count) return std::nullopt;
    complete = true;
    codec::Bytes joined;
    for (const auto& [index, bytes] : got) joined.insert(joined.end(), bytes.begin(), bytes.end());
    return joined;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> stream(data, size);
  parts::Parts parts;
  Model model;
  std::uint64_t pos = 0;
  while (true) {
    const auto next = frame::read_frame(stream, pos);
    if (!next || !*next) break;
    const auto message = codec::decode_message(**next, frame::Lane::Latest);
    if (!message) continue;
    const auto* part = std::get_if<codec::host::SnapshotPart>(&*message);
    if (part == nullptr) continue;
    const auto back = codec::decode_message(ov_host::messages::server_bytes(*message), frame::Lane::Latest);
    if (!back || !(*back == *message)) std::abort();
    const auto joined = parts.accept(*part);
    const auto expected = model.accept(*part);
    if (joined.has_value() != expected.has_value()) std::abort();
    if (joined) {
      if (!std::equal(joined->bytes.begin(), joined->bytes.end(), expected->begin(), expected->end())) std::abort();
      if (joined->number != model.current || joined->second != model.second || joined->third != model.third) {
        std::abort();
      }
    }
  }
  return 0;
}
