/*
 * Turns the paving file's bytes into a table and publishes that table once for a play world.
 * `load_paving` runs as a system: it sends one request, looks for the answer on later runs, and
 * passes the bytes to `decode_paving`. The outcome, good or bad, sets `ready`, after which the
 * system returns at once. `install` has to put the resource into the world before the schedule
 * runs.
 */
#include "ov_app/present/ground/paved.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/inflate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ov_app::paved {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'O', 'V', 'P', 'A', 'V', 'E', '1', '\n'};
constexpr std::size_t kRecord = 11;

// Reads without a bounds check, so the caller must make sure that at + 3 is inside the span. Each
// byte is widened before its shift, as a plain byte would become a signed int and could shift into
// the sign bit.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The bits are kept and read as two's complement: FD FF FF FF gives -3.
std::int32_t i32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(bytes, at));
}

void warn(std::string_view reason) {
  ov_base::log(ov_base::LogLevel::Warn, "ov_app::paved",
               "{}: {}; the streets paved alike (the world tool's paving step writes this file)", kPavingPath,
               reason);
}

}  // namespace

std::expected<PavingTable, std::string> decode_paving(std::span<const std::uint8_t> file) {
  if (file.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), file.begin())) {
    return std::unexpected("not a paving file (OVPAVE1)");
  }
  auto body = ov_platform::inflate::inflate_raw(file.subspan(kMagic.size()), kMostBody);
  if (!body) return std::unexpected("inflate: " + body.error());
  const std::span<const std::uint8_t> bytes = *body;
  // The count itself takes four bytes and must not be read from a shorter body.
  if (bytes.size() < 4) return std::unexpected("short");
  const std::uint32_t count = u32_at(bytes, 0);
  // In 64 bits: a u32 product would wrap and let a short body reserve room for billions of cells.
  if (static_cast<std::uint64_t>(bytes.size()) != 4 + kRecord * static_cast<std::uint64_t>(count)) {
    return std::unexpected(fmt::format("{} bytes for {} points", bytes.size(), count));
  }
  PavingTable table(count);
  // Records are applied in file order, which is what lets a later one replace an earlier one for
  // the same cell.
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + kRecord * i;
    table.set(i32_at(bytes, at), i32_at(bytes, at + 4), {bytes[at + 8], bytes[at + 9], bytes[at + 10]});
  }
  return table;
}

void load_paving(ov_ecs::ResMut<PavingSet> set_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  if (menus_only->value || set_param->ready) return;
  PavingSet& set = *set_param;
  if (!set.reader) {
    // A world without a data folder has no file to wait for.
    warn("not found");
    set.ready = true;
    return;
  }
  if (!set.requested) set.requested = set.reader->request(kPavingPath);
  for (ov_platform::assets::AssetReply& reply : set.reader->collect()) {
    // Only the answer to this system's own request counts.
    if (reply.number != *set.requested) continue;
    std::expected<PavingTable, std::string> table = std::unexpected(std::string{});
    if (!reply.result) {
      table = std::unexpected(ov_platform::assets::to_string(reply.result.error()));
    } else {
      table = decode_paving(*reply.result);
    }
    if (table) {
      // The table is published as a shared pointer to const, so its readers share one copy that
      // does not change.
      set.table = ov_platform::LaneAttachment::make(std::make_shared<const PavingTable>(std::move(*table)));
    } else {
      warn(table.error());
    }
    set.ready = true;
  }
  // Tested after the replies, so the frame that brings the answer no longer holds up settling.
  if (!set.ready) pending->add_one();
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  PavingSet set;
  set.reader = std::move(reader);
  world.insert_resource(std::move(set));
  schedule.add_systems(ov_ecs::system<load_paving>());
}

}  // namespace ov_app::paved
