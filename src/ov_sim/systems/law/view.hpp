// This file defines the law view: `law_view`, the read-only summary of one player's reckoning with the law
// that the application shows in its law HUD, its "You owe" panel and its shop prices, and the two rules the
// view's fields are made of and that the trade screens share: `town_at` (the town a point lies in) and
// `price_factor` (how much dearer a disliked or notorious player pays there).
//
// The application calls `law_view` on the main thread between ticks with the simulation world and its
// player's id, keeps the record and replaces it on the next call. The view reads the world and changes
// nothing; every text in the record is an owned copy.
//
// Names: a "town" here is a realm place (`ov_realm::RealmPlace`) by its index, and a town's "law region" the
// law's town of that place (`Law::town_of_place`). The player's bounties are `LawRecord::wanted`, the
// region standing `LawRecord::standing`, the fine demand the `follower` a watchman left after stopping the
// player, the cell stay `custody`, the confiscation `held_goods`, the lock work `errand`, the notes the keys
// the player holds (`marks`) and the "Seen!" tick `last_deed`. The notoriety test is the law's own
// `is_wanted_at` (reckoning.hpp) and a person's short name its `first_name` (labels.hpp).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/law/state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::law::view {

// A town where the player owes at least 1 gold.
struct WantedTown {
  std::string name;         // the town's name; empty past the realm's texts
  std::uint32_t town = 0;   // realm place index
  double bounty = 0.0;      // gold owed, rounded to a whole number (half away from zero)
  friend bool operator==(const WantedTown&, const WantedTown&) = default;
};

// One player's standing with the law, as the HUD shows it. Options are absent when the player is not in that
// situation; the `here_*` values mean something only while `here_name` is present, the `demand_*` ones only
// while `demand_by` is, the `cell_*` ones only while `cell_label` is, and so on.
struct LawView {
  std::optional<double> lock_progress;  // 0..1 of the lock (or the watch's chest) the player works; no lower cap
  std::vector<WantedTown> wanted;       // highest rounded bounty first; equal ones by town index, lowest first
  std::vector<std::string> notes;       // per key held, in key order: "{text} ({town name})"

  std::optional<std::string> here_name;  // the town the player stands in
  double here_standing = 0.0;            // the people's standing there, to one decimal (0 without an entry)
  double here_bounty = 0.0;              // gold owed there, rounded to a whole number
  std::uint32_t here_town = 0;           // realm place index

  std::optional<std::string> demand_by;  // short name of the watchman who demands a fine
  std::string demand_town_name;
  std::int64_t demand_until = 0;        // tick until which the demand stands
  std::uint32_t demand_by_person = 0;   // realm person index of that watchman
  std::uint32_t demand_fine = 0;        // the bounty there rounded up, 1 .. 4294967295
  std::int32_t demand_stolen = 0;       // stolen things from that town the player carries
  bool demand_affordable = false;       // the player's gold covers the fine

  std::optional<std::string> cell_label;   // the cell's place name while a cell stay lasts
  std::optional<std::string> cell_escort;  // on the way: the escort's short name, or "" walking alone; absent inside
  double cell_sentence_hours = 0.0;
  double cell_hours_left = 0.0;  // sentence less hours served, at least 0, to one decimal
  bool cell_asleep = false;      // the player waits the sentence out on the straw
  bool cell_door_open = false;   // the cell has a door and it stands open

  std::optional<std::string> kept_town_name;  // the town whose watch keeps the player's things; absent in a cell
  std::int32_t kept_things = 0;               // count of the things kept
  std::int32_t kept_gold = 0;

  std::optional<std::string> hunt_town_name;  // the town whose watch hunts the player
  std::uint32_t hunt_seers = 0;               // watchmen taking part in the hunt
  bool hunt_seen_now = false;                 // the watch saw the player within the last 2 s
  bool hunt_fighting = false;                 // the player fought the watch
  bool hunt_yielded = false;

  std::optional<std::string> body_name;  // short name of the dead body the player stands at (within 1.9 m)
  bool body_flag = false;                // that body has been searched already

  std::int64_t seen_tick = kLongAgo;  // tick of the player's last witnessed deed
  double price_factor = 1.0;          // on shop prices in the town here; 1.0 outside towns
  std::optional<bool> watched;        // whether the watch has the player in sight (absent before any check)

  friend bool operator==(const LawView&, const LawView&) = default;
};

// The player's law view; none without a realm, or when `player` names no living being with a body and gear.
// A world without `Law`, `OpenDoors` or `Fights` stops the program with the missing-resource message.
std::optional<LawView> law_view(const ov_ecs::World& world, std::uint32_t player);

// The town the point lies in: of the realm places whose circle strictly holds it, the one whose centre is
// nearest (squared ground distance), the earlier of equals; none outside every place.
std::optional<std::uint32_t> town_at(const ov_realm::Realm& realm, double x, double z);

// The factor on prices for `player` in `town` (none: 1.0): 1 + 0.75 × f / 25, where f is the negated smaller
// of the people's standing there and the player's standing with its law region (0 for a missing entry, a side
// that is not a number left out), within 0..25; times 1.25 when the law counts the player notorious there;
// rounded to hundredths, halves up (1.00 .. 2.19).
double price_factor(const Law& law, const people::People& people, std::uint32_t player,
                    std::optional<std::uint32_t> town);

}  // namespace ov_sim::systems::law::view
