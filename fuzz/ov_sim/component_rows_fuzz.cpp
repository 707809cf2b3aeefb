// Fuzzes the replicated component table as the snapshot application drives it: the first byte picks a row
// of `REPLICATED_COMPONENTS` (0 to 13), the own horse's Horse (14) or Reins (15); the rest is one payload. A
// refused payload must leave the entity without the component; an accepted one must re-encode to bytes that
// match it, that decode taking exactly those bytes into a second entity, and that match there too.
#include "ov_base/fatal.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/net/replica/components.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using ov_sim::net::replica::Bytes;
using ov_sim::net::replica::Cursor;
using ov_sim::net::replica::ReplicatedCodec;

const ReplicatedCodec& pick(std::uint8_t byte) {
  const std::size_t k = byte % (ov_sim::net::replica::kReplicatedRowCount + 2);
  if (k < ov_sim::net::replica::kReplicatedRowCount) return ov_sim::net::replica::REPLICATED_COMPONENTS[k];
  return k == ov_sim::net::replica::kReplicatedRowCount ? ov_sim::net::replica::kHorseCodec
                                                        : ov_sim::net::replica::kReinsCodec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ReplicatedCodec& row = pick(data[0]);
  const std::span<const std::uint8_t> payload(data + 1, size - 1);
  ov_ecs::World world;
  ov_ecs::EntityMut first(world, world.spawn(ov_sim::components::Id{1}));
  ov_ecs::EntityMut second(world, world.spawn(ov_sim::components::Id{2}));
  Bytes scratch;
  if (row.matches(first, payload, scratch)) ov_base::fatal("an entity without the component matches");
  Cursor in(payload);
  if (!row.decode(first, in)) {
    if (row.matches(first, payload, scratch) || !scratch.empty()) ov_base::fatal("a refused payload left a component");
    return 0;
  }
  // `matches` leaves the entity's encoding in its scratch.
  row.matches(first, {}, scratch);
  const Bytes encoded = scratch;
  // The writer uses the shortest forms, so it never needs more bytes than the payload took.
  if (encoded.size() > payload.size() - in.remaining) ov_base::fatal("a decoded value encodes longer than its payload");
  if (!row.matches(first, encoded, scratch)) ov_base::fatal("a decoded value does not match its own encoding");
  Cursor again(encoded);
  if (!row.decode(second, again)) ov_base::fatal("a re-encoded value does not decode");
  if (!again.empty()) ov_base::fatal("a re-encoded value leaves bytes");
  if (!row.matches(second, encoded, scratch)) ov_base::fatal("a re-encoded value decodes to another value");
  row.remove(second);
  if (row.matches(second, encoded, scratch)) ov_base::fatal("a removed component still matches");
  return 0;
}
