/*
 * Looks up kept snapshot bytes by name and builds the inputs and names they are kept under. The
 * table is compiled in from the .inc file as hex text; `recorded_hex` joins the pieces of one
 * name, and `recorded_snapshot` decodes them, while `hex_of` goes the other way. The name builders
 * in `recorded` make the lookup keys, so a change to a format string there loses the entries kept
 * under the old text. The record builders give fixed values that a test can compare with what it
 * decodes.
 */
#include "ov_sim/testing/recorded_snapshots.hpp"

#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/horse_events.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace ov_sim::testing {

namespace {

// Not constexpr: measuring this many long literals runs past the compiler's budget of constant-evaluation steps.
const RecordedSnapshot kRecorded[] = {
#include "ov_sim/testing/recorded_snapshots.inc"
};

// Takes lower-case hex digits only, as `hex_of` writes them: '7' gives 7 and 'f' gives 'f' - 'a' +
// 10 = 15. Nothing checks for other characters.
std::uint8_t nibble(char c) {
  return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

}  // namespace

// The table may be filled during start-up rather than at compile time, so don't read it from
// another file's static initializer.
std::span<const RecordedSnapshot> recorded_snapshots() { return kRecorded; }

std::optional<std::string> recorded_hex(std::string_view name) {
  std::optional<std::string> out;
  for (const RecordedSnapshot& piece : kRecorded) {
    // The optional stays empty until a piece matches, which keeps a name that isn't there apart
    // from one kept with no bytes. Pieces join in table order, so two entries sharing a name by
    // accident would run together.
    if (piece.name == name) out = out.value_or(std::string{}) + std::string(piece.hex);
  }
  return out;
}

ov_net::codec::Bytes recorded_snapshot(std::string_view name) {
  const std::optional<std::string> hex = recorded_hex(name);
  if (!hex) {
    // This failure doesn't stop the test: the caller goes on with empty bytes.
    ADD_FAILURE() << "no snapshot is kept as \"" << name << "\" in ov_sim/testing/recorded_snapshots.inc";
    return {};
  }
  ov_net::codec::Bytes out;
  out.reserve(hex->size() / 2);
  // Comparing `i + 1` avoids subtracting from a size of zero, so empty hex gives no bytes.
  for (std::size_t i = 0; i + 1 < hex->size(); i += 2) {
    // The first digit is the high half: "7f" gives 7 << 4 | 15 = 127.
    out.push_back(static_cast<std::uint8_t>(nibble((*hex)[i]) << 4 | nibble((*hex)[i + 1])));
  }
  return out;
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // The padding to two digits keeps the pairs aligned: 5 must become "05".
  for (const std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

namespace recorded {

std::string own_header_name(const OwnHeader& header) {
  // The masks print in decimal, so present 0b01 with changed 0b10 for stamp 7 is "own header/7 1
  // 2".
  return fmt::format("own header/{} {} {}", header.stamp, header.present, header.changed);
}

namespace {

net::replica::KeyedList list_of(std::uint32_t width,
                                std::initializer_list<std::pair<std::uint32_t, std::vector<std::int64_t>>> records) {
  net::replica::KeyedList list;
  list.width = width;
  for (const auto& [id, fields] : records) list.push(id, fields);
  return list;
}

}  // namespace

net::replica::KeyedList loot_base() {
  return list_of(6, {{1, {1, 1, 1, 1, 1, 1}}, {4, {0, 0, 0, 0, 0, 0}}, {8, {5, 5, 5, 5, 5, 5}}});
}

// Beside `loot_base`, record 1 is gone, 0 and 70000 are new, 4 differs in its last field and 8 in
// its fourth and sixth.
net::replica::KeyedList loot_now() {
  return list_of(6, {{0, {9, 0, 0, 0, 0, 0}}, {4, {0, 0, 0, 0, 0, 3}}, {8, {5, 5, 5, -7, 5, 9}}, {70000, {1, 2, 3, 4, 5, 6}}});
}

std::string own_record_name(std::string_view record) { return fmt::format("own record/{}", record); }

// Needs a prefix of its own: the same record text is also kept under `own_record_name`, and equal
// names would be joined.
std::string own_record_again_name(std::string_view record) {
  return fmt::format("own record written again/{}", record);
}

std::string bodies_name(std::string_view name) { return fmt::format("bodies/{}", name); }

// The product is a signed 32-bit one, so `id` must stay at or below 2147483.
net::replica::RemoteBodyRecord walking_body(std::uint32_t id) {
  return net::replica::RemoteBodyRecord{.id = id,
                                        .x = 1000 * static_cast<std::int32_t>(id),
                                        .y = 20,
                                        .z = -300,
                                        .vx = 150,
                                        .heading = 16384,
                                        .health = 80.0f,
                                        .health_max = 100.0f,
                                        .combat_code = 1,
                                        .state_time = 50,
                                        .flags = net::replica::kFlagOnGround,
                                        .kind = 0,
                                        .radius = 400};
}

const std::vector<BodyChanges>& body_changes() {
  using net::replica::RemoteBodyRecord;
  static const std::vector<BodyChanges> kChanges = [] {
    RemoteBodyRecord moved = walking_body(7);
    moved.x += 5;
    const auto one = [](std::string_view name, RemoteBodyRecord record, std::uint32_t group) {
      return BodyChanges{.name = name, .changes = {{record, 1u << group}}, .removals = {}};
    };
    return std::vector<BodyChanges>{
        one("a new being's flags", {.id = 12, .flags = net::replica::kFlagClimbValid}, net::replica::kGroupFlags),
        {.name = "5 arriving, 7 moving and removed, 9 leaving",
         .changes = {{walking_body(5), 0x3FF & ~(1u << 10)}, {moved, 1u << net::replica::kGroupPosition}},
         .removals = {7, 9}},
        one("flags above 0x3FFFF", {.id = 1, .flags = 0x40000}, net::replica::kGroupFlags),
        one("a social code of 257", {.id = 1, .social_code = 257}, net::replica::kGroupShape),
        one("a kind of 7", {.id = 1, .kind = 7}, net::replica::kGroupShape),
        one("a combat code of 15", {.id = 1, .combat_code = 15}, net::replica::kGroupCombat),
        one("a foe code of 16", {.id = 1, .foe_code = 16}, net::replica::kGroupCombat),
        one("a horse state of 5", {.id = 1, .horse_state = 5}, net::replica::kGroupHorse),
        one("a climb mode of 7", {.id = 1, .climb_mode = 7}, net::replica::kGroupClimb),
        one("an x of 1", {.id = 1, .x = 1}, net::replica::kGroupPosition),
    };
  }();
  return kChanges;
}

// Ids 1, 4, ... 40. Of these `busy_now` keeps 4, 10, 16, 22, 28, 34 and 40; the other seven leave.
std::vector<net::replica::RemoteBodyRecord> busy_base() {
  std::vector<net::replica::RemoteBodyRecord> base;
  for (std::uint32_t id = 1; id <= 40; id += 3) base.push_back(walking_body(id));
  return base;
}

std::vector<net::replica::RemoteBodyRecord> busy_now() {
  std::vector<net::replica::RemoteBodyRecord> now;
  for (std::uint32_t id = 2; id <= 60; id += 2) {
    net::replica::RemoteBodyRecord r = walking_body(id);
    r.state_time = 50 + 200;  // two ticks later, as the writer's baseline ages it
    // These are 6, 12, ... 60, none of them in `busy_base`, so the extreme values all belong to
    // arriving bodies.
    if (id % 3 == 0) {
      r.x = -2147483647;
      r.vz = -9000;
      r.combat_code = 10;
      r.foe_code = 14;
      r.flags = net::replica::kMaxFlags;
      r.horse_speed = -700;
      r.horse_sidestep = 0x9C;
      r.climb_x = -1;
      r.social_code = 256;
      r.opt_1 = 0xFFFFFFFF;
      r.pitch = 65535;
    }
    now.push_back(r);
  }
  return now;
}

std::string own_body_name(const OwnBody& body) { return fmt::format("own body/{} at {} {}", body.id, body.x, body.z); }

std::string event_name(std::uint32_t kind, std::uint32_t seed) { return fmt::format("event/kind {} seed {}", kind, seed); }

const std::vector<SecondTypeEvent>& second_type_events() {
  static const std::vector<SecondTypeEvent> kEvents{
      {"a horse's jump", events::Event(systems::horse::Jumped{.player = 70001})},
      {"a standing lowered", events::Event(systems::people::StandingLowered{
                                 .amount = 2.5, .body = 12, .place = 3, .kind = 2})},
  };
  return kEvents;
}

// Shares "event/" with `event_name`, so a name here mustn't read like "kind 26 seed 1".
std::string second_type_event_name(std::string_view name) { return fmt::format("event/{}", name); }

}  // namespace recorded

}  // namespace ov_sim::testing
