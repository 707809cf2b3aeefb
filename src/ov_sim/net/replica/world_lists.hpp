// This file defines the world lists of a snapshot, sections 5 to 19: the shared state of the world that the
// replica's players see and touch (loot, chests, picked spots, boats, projectiles, graves, the trader, the foe
// camps, the waves and the run, open doors, persons' looks, discoveries), decoded as keyed lists
// (keyed_list.hpp) into `SnapshotState::lists` and written into the replica world's resources by
// `apply_world_lists` once the whole snapshot has decoded. Sections 8 and 9 (the wild animals and the beasts)
// stay in the state, where the view builders read them from the ring.
//
// Every field is an i64 in fixed units: millimetres for lengths, hundredths for speeds, thousandths for other
// fractions, angles as the low 16 bits of a turn, ticks for ages. The fields of each list are named below
// (kLoot*, kChest*, ...); docs/replication.md maps them onto the resources' fields.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_sim/net/replica/keyed_list.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace ov_sim::net::replica {

struct SnapshotState;
struct Replica;

// Section tags of the world lists.
inline constexpr std::uint8_t kSectionLoot = 5;
inline constexpr std::uint8_t kSectionChests = 6;
inline constexpr std::uint8_t kSectionPicked = 7;
inline constexpr std::uint8_t kSectionWild = 8;
inline constexpr std::uint8_t kSectionBeasts = 9;
inline constexpr std::uint8_t kSectionBoats = 10;
inline constexpr std::uint8_t kSectionProjectiles = 11;
inline constexpr std::uint8_t kSectionGraves = 12;
inline constexpr std::uint8_t kSectionTrader = 13;
inline constexpr std::uint8_t kSectionCampTotals = 14;
inline constexpr std::uint8_t kSectionCampValues = 15;
inline constexpr std::uint8_t kSectionOpenDoors = 16;
inline constexpr std::uint8_t kSectionLooks = 17;
inline constexpr std::uint8_t kSectionWaves = 18;
inline constexpr std::uint8_t kSectionFound = 19;

// The keyed lists are sections 5 to 18; list k is section k + 5.
inline constexpr std::size_t kWorldLists = 14;
inline constexpr std::size_t list_index(std::uint8_t section) { return std::size_t{section} - kSectionLoot; }

// The record width and rates of list k.
ListShape world_list_shape(std::size_t k);

// Section 5, loot: item kind, quantity, x, y, z (mm), age (ticks, +1 a tick).
inline constexpr std::size_t kLootKind = 0, kLootCount = 1, kLootX = 2, kLootY = 3, kLootZ = 4, kLootAge = 5;
// Section 6, chests: x, y, z (mm), heading (angle), tier 0 to 2, taken (flag).
inline constexpr std::size_t kChestX = 0, kChestY = 1, kChestZ = 2, kChestHeading = 3, kChestTier = 4,
                             kChestTaken = 5;
// Section 7, picked spots: the tick until which the spot stays picked.
inline constexpr std::size_t kPickedUntil = 0;
// Section 8, wild animals: x, y, z (mm), heading (angle), species, state, phase (1/3000 s, +100 a tick),
// speed (hundredths), the two flags.
inline constexpr std::size_t kWildX = 0, kWildY = 1, kWildZ = 2, kWildHeading = 3, kWildSpecies = 4,
                             kWildState = 5, kWildPhase = 6, kWildSpeed = 7, kWildFlagA = 8, kWildFlagB = 9;
// Section 9, beasts: the two ground points (mm), the 64-bit word, reach (thousandths), heading (angle), count
// (the beast's seed, a u32), byte, species, state.
inline constexpr std::size_t kBeastAX = 0, kBeastAZ = 1, kBeastBX = 2, kBeastBZ = 3, kBeastValue = 4,
                             kBeastReach = 5, kBeastHeading = 6, kBeastCount = 7, kBeastByte = 8,
                             kBeastSpecies = 9, kBeastState = 10;
// Section 10, boats by number: x, y, z (mm), heading, pitch, roll (angles), vx, vz, vy (hundredths), turn rate
// and stroke phase (thousandths), oars idle (flag), the two seats' sitters.
inline constexpr std::size_t kBoatX = 0, kBoatY = 1, kBoatZ = 2, kBoatHeading = 3, kBoatPitch = 4, kBoatRoll = 5,
                             kBoatVx = 6, kBoatVz = 7, kBoatVy = 8, kBoatTurn = 9, kBoatPhase = 10,
                             kBoatIdle = 11, kBoatSeat0 = 12, kBoatSeat1 = 13;
// Section 11, projectiles: kind, owner, shot count, x, y, z (mm), vx, vy, vz (hundredths), power
// (thousandths), roofed (low byte).
inline constexpr std::size_t kShotKind = 0, kShotOwner = 1, kShotCount = 2, kShotX = 3, kShotY = 4, kShotZ = 5,
                             kShotVx = 6, kShotVy = 7, kShotVz = 8, kShotPower = 9, kShotRoofed = 10;
// Section 12, graves by serial: x, y, z (mm), heading, marker (low byte), person, seed, funeral (1 gathering,
// 2 ceremony begun, else none), the funeral's tick.
inline constexpr std::size_t kGraveX = 0, kGraveY = 1, kGraveZ = 2, kGraveHeading = 3, kGraveMarker = 4,
                             kGravePerson = 5, kGraveSeed = 6, kGraveFuneral = 7, kGraveSince = 8;
// Section 13, the trader (first record): x, z (mm), heading, open (flag), stock, ware count (0 to 4), four
// wares as item kind + 1.
inline constexpr std::size_t kTraderX = 0, kTraderZ = 1, kTraderHeading = 2, kTraderOpen = 3, kTraderStock = 4,
                             kTraderWareCount = 5, kTraderWares = 6;
// Section 14 (first record): camps cleared, camp foes killed.
inline constexpr std::size_t kCampsCleared = 0, kCampsKilled = 1;
// Section 15, by camp index: the foes the camp still has while active, plus one; 0 while not active.
inline constexpr std::size_t kCampRemaining = 0;
// Section 17, looks by simulation id: the 17 looks fields, then the helmet flag.
inline constexpr std::size_t kLooksHelmet = 17;
// Section 18 (first record): wave, in wave (flag), next wave in (thousandths), to spawn, alive; the run's
// ending (1 victory, 2 defeat, else none) and its seconds left (thousandths), outcome (1, 2, else none), kills,
// time (thousandths), restarts, last result (1, 2, else none) with its wave, kills and time (thousandths).
inline constexpr std::size_t kWaveNumber = 0, kWaveActive = 1, kWaveNextIn = 2, kWaveToSpawn = 3,
                             kWaveAlive = 4, kRunEnding = 5, kRunEndingIn = 6, kRunOutcome = 7, kRunKills = 8,
                             kRunTime = 9, kRunRestarts = 10, kRunLast = 11, kRunLastWave = 12,
                             kRunLastKills = 13, kRunLastTime = 14;

// Wire units to world values.
double angle_of_units(std::int64_t field);  // low 16 bits of a turn, into (−π, π]
inline double millimetres(std::int64_t field) { return static_cast<double>(field) / 1000.0; }
inline double hundredths(std::int64_t field) { return static_cast<double>(field) / 100.0; }
inline double thousandths(std::int64_t field) { return static_cast<double>(field) / 1000.0; }
inline std::uint32_t low_u32(std::int64_t field) { return static_cast<std::uint32_t>(field); }

// Reads list section `section` (5 to 18) into `state`'s list against `baseline`'s.
ov_net::codec::Decoded<void> decode_world_list(ov_net::codec::Cursor& c, std::uint8_t section,
                                               const SnapshotState& baseline, SnapshotState& state,
                                               std::uint32_t tick_delta, Replica& replica);

// Reads section 19's three ranges into `replica.new_ids` and `state.totals`.
ov_net::codec::Decoded<void> decode_found_ranges(ov_net::codec::Cursor& c, SnapshotState& state, Replica& replica);

// Rebuilds every list section that `seen` (bit k for section k) lacks from the baseline, advanced by its rates.
void carry_absent_lists(std::uint32_t seen, const SnapshotState& baseline, SnapshotState& state,
                        std::uint32_t tick_delta, Replica& replica);

// Writes the decoded `lists` (sections 5 to 18) and section 19's `new_ids` into `world`'s resources.
// `found_ids` mirrors `world_data::Found::found` and `rumoured` as sorted sets, so that a long range of ids is
// merged without scanning the list for each; a set is rebuilt when it no longer matches its list's length.
void apply_world_lists(ov_ecs::World& world, std::span<const KeyedList, kWorldLists> lists,
                       std::span<const std::vector<std::uint32_t>, 3> new_ids,
                       std::array<std::set<std::uint32_t>, 2>& found_ids);

}  // namespace ov_sim::net::replica
