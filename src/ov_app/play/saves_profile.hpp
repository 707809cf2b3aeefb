// This file defines the player's profile and its file `profile.txt`: the saved knights (at most 5 read) and
// worlds (at most 3 read), the knight and world played last and the next free id. `Saves` holds the profile
// with the storage's start-up read and the writes in flight; `poll` finishes the read and reaps the writes,
// `save_looks` writes the file back when a barber changed the played knight's looks in a local game.
//
//   ombrevel profile 1
//   next 3
//   last 1 2
//   knight 1 Sir Aldric
//   looks 1 AQIDBAUGBwgJCgsMDQ4PEBESEw chosen
//   world 2 preset=normal,... The Marches
//
// Every failure is a warning under the saves' target; nothing reaches the player.
#pragma once

#include "ov_app/files/blob.hpp"
#include "ov_app/play/saves_places.hpp"
#include "ov_audio/voices.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/options.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_ecs {
class World;
}  // namespace ov_ecs

namespace ov_app::play::saves {

inline constexpr std::string_view kProfileFile = "profile.txt";
inline constexpr std::string_view kProfileHeader = "ombrevel profile 1";
inline constexpr std::size_t kMostKnights = 5;
inline constexpr std::size_t kMostWorlds = 3;

struct SavedKnight {
  std::string name{};
  std::uint32_t id = 0;
  ov_rules::looks::Looks looks{};
  bool chosen = false;  // picked by the player rather than drawn from the id
  friend bool operator==(const SavedKnight&, const SavedKnight&) = default;
};

struct SavedWorld {
  std::string name{};
  ov_sim::WorldOptions options{};
  std::uint32_t id = 0;
  friend bool operator==(const SavedWorld&, const SavedWorld&) = default;
};

struct Profile {
  std::vector<SavedKnight> knights;  // file order
  std::vector<SavedWorld> worlds;    // file order
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last;  // knight id, world id
  std::uint32_t next = 0;
  friend bool operator==(const Profile&, const Profile&) = default;
};

// The profile with the storage it is read from and written to.
struct Saves {
  std::optional<ov_platform::storage::Storage> storage;
  Profile profile;
  std::vector<blob::WriteBlob> writes;  // oldest first
  std::optional<blob::ReadBlob> read;   // the start-up read, until its answer is taken
  ov_audio::voices::VoiceLooks voices;  // the voice looks the profile's knight speaks with, by simulation id
  PlaceSaves places;                    // where each knight was left in each world (saves_places.hpp)
};

// A knight with the looks drawn from its id written in decimal, not chosen.
SavedKnight new_knight(std::uint32_t id, std::string_view name);

// Reads the file's bytes. A text not starting with the header gives an empty profile and, unless the text is
// empty, the warning "profile.txt doesn't read: no knights or worlds".
Profile parse_profile(std::string_view bytes);

// The file's text: every line ends with a line feed.
std::string profile_text(const Profile& profile);

// Sets the looks of the first knight of `id`; true when they changed. `chosen` is left alone.
bool set_knight_looks(std::vector<SavedKnight>& knights, std::uint32_t id, const ov_rules::looks::Looks& looks);

// True while the write runs; a finished failure logs "saving profile.txt: {error}".
bool write_done(blob::WriteBlob& write);

// Takes the start-up read once it has finished (a failure logs "reading profile.txt: {error}"; an absent file
// leaves the profile empty) and keeps only the writes still running; the kept places likewise (`poll_places`).
void poll(Saves& saves);

// The voice look of a knight's looks: (folk << 24) | (age << 16) | (voice << 8) | frame.
std::uint32_t voice_code(const ov_rules::looks::Looks& looks);

// Once a frame after the ticks: for a local game whose last pair names a saved knight and world, a barber's
// looks change (kind 53 for `player`) is stored in the profile and written, unless the start-up read is still
// outstanding; without one, looks that drifted from the saved knight's are put back on the player. Either way
// the player's voice look follows.
void save_looks(Saves& saves, bool local_game, ov_ecs::World& sim, std::uint32_t player,
                std::span<const ov_sim::events::Event> events);

}  // namespace ov_app::play::saves
