// Peer bytes of the WebTransport session's own HTTP/3 layer: the first byte picks a reader (varints, frames,
// SETTINGS, the WebTransport stream signal, a datagram's session prefix, capsules and close capsules, a
// control stream, a CONNECT stream), the rest is its input. No reader may crash, read past its buffer or
// move its position past the end; what our writers make reads back the same.
#include "ov_base/fatal.hpp"
#include "ov_platform/net/wt/h3.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace ov_platform::net::wt::h3;

namespace {

void require(bool ok, const char* what) {
  if (!ok) ov_base::fatal("h3 fuzz: {}", what);
}

void varints(View in) {
  std::size_t pos = 0;
  while (const auto value = read_varint(in, pos)) {
    require(pos <= in.size(), "varint past the end");
    Bytes out;
    write_varint(*value, out);
    std::size_t again = 0;
    require(read_varint(out, again) == value && again == out.size(), "varint round trip");
  }
}

void frames(View in) {
  std::size_t pos = 0;
  for (;;) {
    const auto frame = read_frame(in, pos);
    if (!frame || !*frame) break;
    require(pos <= in.size(), "frame past the end");
    require((*frame)->payload.size() <= kMaxFramePayload, "frame over the limit");
  }
}

void settings(View in) {
  const auto decoded = decode_settings(in);
  if (!decoded) return;
  const auto again = decode_settings(encode_settings(*decoded));
  require(again && *again == *decoded, "settings round trip");
  (void)check_peer_settings(*decoded, true);
}

void signal(View in) {
  std::size_t pos = 0;
  const auto session = read_bidi_signal(in, pos);
  require(pos <= in.size(), "signal past the end");
  if (session && *session) {
    Bytes out;
    write_bidi_signal(**session, out);
    std::size_t again = 0;
    require(read_bidi_signal(out, again) == session, "signal round trip");
  }
}

void datagram(View in) {
  const auto read = read_datagram(in);
  if (!read) return;
  require(read->session_id % 4 == 0, "a session that is no client stream");
  require(read->payload.data() + read->payload.size() == in.data() + in.size(), "payload not at the end");
}

void capsules(View in) {
  std::size_t pos = 0;
  for (;;) {
    const auto capsule = read_capsule(in, pos);
    if (!capsule || !*capsule) break;
    require(pos <= in.size(), "capsule past the end");
    if ((*capsule)->type == kCloseSessionCapsule) (void)decode_close_session((*capsule)->value);
  }
}

// A stream fed in pieces whose sizes come from the input itself.
template <class Feed>
void pieces(View in, Feed feed) {
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t size = std::min<std::size_t>(1 + in[at] % 17, in.size() - at - 1);
    if (!feed(in.subspan(at + 1, size))) return;
    at += 1 + size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const View in(data + 1, size - 1);
  switch (data[0] % 8) {
    case 0: varints(in); break;
    case 1: frames(in); break;
    case 2: settings(in); break;
    case 3: signal(in); break;
    case 4: datagram(in); break;
    case 5: capsules(in); break;
    case 6: {
      UniStreams streams(data[0] & 0x80);
      pieces(in, [&](View piece) { return streams.on_data(piece.empty() ? 2 : piece[0] % 4 * 4 + 2, piece).has_value(); });
      break;
    }
    case 7: {
      ConnectStream stream;
      pieces(in, [&](View piece) { return stream.on_data(piece).has_value(); });
      break;
    }
  }
  return 0;
}
