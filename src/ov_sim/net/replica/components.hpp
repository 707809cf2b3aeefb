// This file defines `REPLICATED_COMPONENTS`, the fixed table through which a replica world takes the local
// player's own components from a snapshot: fourteen rows, one per component type, each with the same four
// operations. The row order is part of the wire format: bit i of an own record's presence mask and byte range
// i of its payload belong to row i. The own horse's record is walked over five codecs instead (`kHorseRows`):
// the Body, Health and Footing rows, then `kHorseCodec` and `kReinsCodec`, which have no `encode`.
//
// The payload of each component is written and read by its codec in `ov_sim/component_wire.hpp`; this table
// only adds the entity side: look the component up, compare, insert or overwrite, remove.
//
// How a record is applied, row by row (the snapshot application does this):
//
//   bit clear                     -> remove
//   bit set, matches(bytes)       -> nothing: the component keeps its value and its change ticks
//   bit set, otherwise            -> decode(bytes); an error stops the snapshot
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/decode_error.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_sim::net::replica {

using ov_net::codec::Bytes;
using ov_net::codec::Cursor;
using ov_net::codec::Decoded;

// The four operations of one replicated component type.
struct ReplicatedCodec {
  // Appends the component's payload and returns true; returns false and appends nothing when the entity
  // lacks the component (or the world never registered the type). Null for Horse and Reins.
  bool (*encode)(const ov_ecs::EntityRef& entity, Bytes& out) = nullptr;
  // Reads one payload from the front of `in`. On success the entity holds the decoded value: overwritten in
  // place and marked changed when it had the component, inserted (with its hooks) when it did not. On failure
  // the entity is left as it was; `in` may have moved. Bytes after the payload are not looked at.
  Decoded<void> (*decode)(ov_ecs::EntityMut& entity, Cursor& in) = nullptr;
  // Removes the component when the entity has it.
  void (*remove)(ov_ecs::EntityMut& entity) = nullptr;
  // True exactly when the entity has the component and its value encodes to `bytes`. `scratch` is the
  // caller's, reused from call to call; its previous content is discarded.
  bool (*matches)(ov_ecs::EntityMut& entity, std::span<const std::uint8_t> bytes, Bytes& scratch) = nullptr;
};

// The rows, in wire order (row index = presence bit = range index).
enum class ReplicatedRow : std::uint8_t {
  Body = 0,
  Health = 1,
  Player = 2,
  Footing = 3,
  Combat = 4,
  Vitals = 5,
  Climber = 6,
  Wounds = 7,
  Social = 8,
  Rider = 9,
  Gear = 10,
  Indoors = 11,
  Mortal = 12,
  Aboard = 13,
};

inline constexpr std::size_t kReplicatedRowCount = 14;

// The local player's record: one row per replicated component type, in wire order.
extern const std::array<ReplicatedCodec, kReplicatedRowCount> REPLICATED_COMPONENTS;

// `ov_sim::riding::Horse` and `ov_sim::riding::Reins`: decode, remove and matches only.
extern const ReplicatedCodec kHorseCodec;
extern const ReplicatedCodec kReinsCodec;

inline constexpr std::size_t kHorseRowCount = 5;

// The own horse's record, in its bit order: Body, Health, Footing, Horse, Reins.
extern const std::array<ReplicatedCodec, kHorseRowCount> kHorseRows;

}  // namespace ov_sim::net::replica
