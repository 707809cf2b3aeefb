// This file defines the paving presenter: `load_paving` reads the world's paving file "chunks/paving.bin" once
// per play world, decodes it into a `PavingTable` (the look of each paved metre: wear, moss, stone) and
// publishes it in `PavingSet`, from where the terrain presenter hands it to every ground-mesh job. The file is
// optional: without it, or when it is damaged, every paved vertex looks alike and one warning says why.
//
// The paving file: the 8 bytes "OVPAVE1\n", then a raw DEFLATE stream (no zlib or gzip wrapper) that inflates
// to at most 64 MiB: a u32 count N, then N records of 11 bytes (x: i32, z: i32 in whole world metres; wear,
// moss, stone: u8), little-endian, exactly 4 + 11 N bytes. A cell given twice keeps the later record.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/ground_inputs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::paved {

inline constexpr std::string_view kPavingPath = "chunks/paving.bin";
// The most bytes the body may inflate to; bounds what a damaged file can claim.
inline constexpr std::uint64_t kMostBody = 64ull << 20;

using ov_world::ground::PavingTable;

// Resource: the paving file's read and its decoded table.
struct PavingSet {
  std::optional<std::uint64_t> requested;           // the read's request number, once asked for
  std::optional<ov_platform::assets::Assets> reader;  // over the data folder; none in worlds without files
  std::shared_ptr<const ov_platform::LaneAttachment> table;  // the published `PavingTable`, or none
  bool ready = false;  // the file was read and decoded, or failed; final for the play world
};

// The table of a paving file's bytes, or the one-line reason they are none: "not a paving file (OVPAVE1)",
// "inflate: " and the decompressor's text, "short", or "26 bytes for 3 points" (body length, count).
std::expected<PavingTable, std::string> decode_paving(std::span<const std::uint8_t> file);

// Asks for the file once, decodes its answer (a failure is one warning and no table) and sets `ready`; adds 1
// to the settle counter while not ready. Does nothing while the play world only backs the menus.
void load_paving(ov_ecs::ResMut<PavingSet> set, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Puts `PavingSet` with `reader` into the world and `load_paving` into the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::paved
