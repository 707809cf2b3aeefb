// This file defines the law's records the presentation reads without the law's systems: the crime kinds
// (`CrimeKind`) with the words the interface shows for them, "long ago" for the ticks of a new record
// (`kLongAgo`), and `LawView`, one player's standing with the law as the law HUD, the "You owe" panel and the
// shop prices show it. The law's state is systems/law/state.hpp; the view is made by `law_view`
// (systems/law/view.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_sim::systems::law {

// What a player did, as the law counts it. The words are what the interface shows for each.
enum class CrimeKind : std::uint8_t {
  Trespassing = 0,
  BreakingIn = 1,
  PickingALock = 2,
  Theft = 3,  // goods taken from a household
  ThreateningTheWatch = 4,
  Assault = 5,
  StrikingTheWatch = 6,
  Murder = 7,
  RobbingTheDead = 8,
  StealingAHorse = 9,
  KillingTheirBeasts = 10,
  BreakingOut = 11,
  LettingAPrisonerOut = 12,
  None = 255,
};

inline constexpr std::size_t kCrimeKindCount = 13;
inline constexpr std::array<std::string_view, kCrimeKindCount> kCrimeWords = {
    "trespassing",           "breaking in",      "picking a lock",       "theft",
    "threatening the watch", "assault",          "striking the watch",   "murder",
    "robbing the dead",      "stealing a horse", "killing their beasts", "breaking out of the cell",
    "letting a prisoner out"};

// The words the interface shows for `kind`; a kind past the table stops the program.
std::string_view crime_word(CrimeKind kind);

// "Long ago" for the ticks of a new record.
inline constexpr std::int64_t kLongAgo = -1'000'000'000;

}  // namespace ov_sim::systems::law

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

}  // namespace ov_sim::systems::law::view
