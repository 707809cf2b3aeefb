// This file defines the test-only writing half of the snapshot's world lists (sections 5 to 19), which the
// snapshot writer (snapshot_writer.hpp) and the fuzz seeds use:
//
//   WorldListRecords now = capture_world_lists(host.world, base.cells);   // the host's lists in wire units
//   write_world_list_sections(out, base, now, tick_delta);                // sections 5 to 19 against the base
//
// `capture_world_lists` reads the same resources `apply_world_lists` writes, in the same units, so the
// capture of a replica after an apply equals the capture of its host (what the determinism hash compares).
//
// Traps of the format:
// - Lists are sent as changes: a base record advanced by the list's rates that equals the new one is not sent.
// - Section 19's ranges only grow: `cells` keeps the host's discovered cells in the order they were first sent.
// - Sections 8 and 9 (wild animals and beasts) are captured from the host's `Wildlife` and `Beasts`; a replica
//   keeps them in its snapshot states only.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/world_lists.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_host::snapshot {

using ov_sim::net::replica::KeyedList;
using ov_sim::net::replica::ListShape;

// A world's lists as the snapshot carries them.
struct WorldListRecords {
  std::array<ov_sim::net::replica::KeyedList, ov_sim::net::replica::kWorldLists> lists{};
  std::array<std::vector<std::uint32_t>, 3> ranges{};  // discovered cells, found landmarks, known sites
};

// The lists of `world` in wire units. The cells of `known_cells` keep their order; newly set bits follow,
// ascending.
WorldListRecords capture_world_lists(const ov_ecs::World& world, std::span<const std::uint32_t> known_cells = {});

// Appends one list section's body (after its tag): `now` as a change against `base` advanced by `shape`'s
// rates over `tick_delta` ticks.
void write_keyed_list(ov_net::codec::Bytes& out, const ov_sim::net::replica::KeyedList& base, ov_sim::net::replica::ListShape shape, std::uint32_t tick_delta,
                      const ov_sim::net::replica::KeyedList& now);

// Appends one of section 19's ranges: `now`, of which the receiver knows the first `known` ids.
void write_id_range(ov_net::codec::Bytes& out, std::size_t known, std::span<const std::uint32_t> now);

// Appends sections 5 to 19, tags included, of `now` against `base`; a list equal to its base advanced by its
// rates is left out (the reader rebuilds it so), and section 19 only when a range grew.
void write_world_list_sections(ov_net::codec::Bytes& out, const WorldListRecords& base, const WorldListRecords& now,
                               std::uint32_t tick_delta);

// Adds a world's lists in wire units to the FNV-1a 64 `hash`, in section order: sections 5 to 7 of the world,
// `wild` and `beasts` for sections 8 and 9, sections 10 to 18 of the world, then the discovery grid, found
// landmarks and discovered places.
void hash_world_lists(std::uint64_t& hash, const ov_ecs::World& world, const ov_sim::net::replica::KeyedList& wild, const ov_sim::net::replica::KeyedList& beasts);

// Appends `list`'s ids and fields to `hash` (FNV-1a 64 over their little-endian bytes).
void hash_keyed_list(std::uint64_t& hash, const KeyedList& list);

}  // namespace ov_host::snapshot
