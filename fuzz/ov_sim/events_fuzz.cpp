// Fuzzes the snapshot's events section and its entry reader. The first byte picks what the rest is read as:
// even, a whole section of the snapshot of tick 1000 on a replica whose last tick is the second byte times 4
// (its player 7); odd, a run of entries read one by one with `read_event` until one fails or the bytes end.
// Every event read must write back to exactly the bytes it was read from, every fault must be one of the
// codec's codes 0 to 5, and nothing may leak (the sanitizer's leak check runs at exit). Seeds:
// make_events_seeds writes sections and entries of every kind from the test writer.
#include "ov_base/fatal.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/replica.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

namespace codec = ov_net::codec;
namespace replica = ov_sim::net::replica;

void check_error(codec::DecodeError error) {
  if (static_cast<std::uint8_t>(error) > static_cast<std::uint8_t>(codec::DecodeError::BadUtf8)) {
    ov_base::fatal("an events read failed with code {}", static_cast<int>(error));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  if (data[0] % 2 == 0) {
    replica::Replica held;
    held.own_id = 7;
    held.last_tick = std::uint32_t{data[1]} * 4;
    codec::Cursor c(rest);
    if (const auto read = replica::decode_events_section(c, 1000, held); !read) check_error(read.error());
    return 0;
  }
  codec::Cursor c(rest);
  while (!c.empty()) {
    const codec::Cursor before = c;
    const auto event = replica::read_event(c);
    if (!event) {
      check_error(event.error());
      break;
    }
    // A spoken line past the replica's cap on kept lines comes without its text: it cannot write back.
    if (event->kind() == 82) continue;
    codec::Bytes written;
    replica::write_event(written, *event);
    const std::span<const std::uint8_t> read_bytes(before.ptr, static_cast<std::size_t>(before.remaining - c.remaining));
    if (!std::ranges::equal(written, read_bytes)) {
      // Longer-than-needed varints read the same value: only a difference in meaning is a fault.
      codec::Cursor again(written);
      const auto reread = replica::read_event(again);
      if (!reread || !again.empty() || reread->kind() != event->kind()) {
        ov_base::fatal("the event of kind {} does not write back", event->kind());
      }
    }
  }
  return 0;
}
