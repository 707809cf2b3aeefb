// This file defines `FeedState`, the play world's record of the realm files, the game to build and the chunks
// fed to the simulation, which the play feed (play/feed.hpp) keeps and the presenters read the chosen realm
// from. It keeps the feed's namespace, where its users name it.
#pragma once

#include "ov_platform/assets.hpp"
#include "ov_realm/realm.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/save.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::play::feed {

// A knight kept from an earlier run of the world a local game plays: where he wakes, and the realm file (its
// hash text) that spot belongs to. Another realm file, a newer game's, may have other ground there.
struct KeptKnight {
  std::string realm;
  ov_sim::save::Wake wake;
  friend bool operator==(const KeptKnight&, const KeptKnight&) = default;
};

// Resource of the play world: the realm files and the game to build. (The world builder's and the new-game
// set-up's description of the same record, with request slots, a keyed table and three flags, names these
// fields: the slots are the two requests, the table the fed chunks, the flags `built`, `new_game` and
// `menus_only`, and the selected slot the realm of the options' type.)
struct FeedState {
  std::optional<std::uint64_t> exploration_request;  // "chunks/realm.bin" while in flight
  std::optional<std::uint64_t> waves_request;        // "arena/realm.bin" while in flight
  ov_platform::assets::Assets assets;
  std::optional<std::string> exploration_hash;  // 16 lowercase hex digits of the file's FNV-1a hash
  std::optional<std::string> waves_hash;
  std::shared_ptr<const ov_realm::Realm> waves_realm;
  std::set<ov_world::ChunkCoord> fed;  // the chunks whose content is in the simulation, by (i, j)
  std::shared_ptr<const ov_realm::Realm> exploration_realm;
  ov_sim::WorldOptions options;  // the game to build; its type chooses the realm
  std::uint32_t member_id = 0;   // the player's member id online; 0 asks for a local game
  // The looks of the knight a local game's player plays, as chosen; none: drawn from the player's id.
  std::optional<ov_rules::looks::Looks> knight_looks;
  // The name of the knight a local game's player plays, as the account names him; empty: none known.
  std::string knight_name;
  // Where a local game's knight was left in an earlier run; none: he starts at the realm's start.
  std::optional<KeptKnight> kept_knight;
  bool exploration_requested = false;
  bool waves_requested = false;
  bool built = false;
  bool new_game = true;
  bool menus_only = false;  // the copy the game step compares with `ov_world::MenusOnly`; the feed ignores it
  // The game built last has its knight back at his kept spot: the wake puts him down there, and the settling
  // sets only his horses onto the ground (it would set him on a roof over the room he was left in).
  bool knight_kept = false;

  // Bookkeeping of the chunk walk: the index generation walked last, whether everything must be walked again
  // (after a build, or frames in which the feed stood still), and the walk's reused list.
  std::uint64_t walked_generation = 0;
  bool walk_all = true;
  std::vector<std::pair<ov_world::ChunkCoord, std::shared_ptr<const ov_world::chunk_data::ChunkData>>> walk_list;

  explicit FeedState(ov_platform::assets::Assets reader) : assets(std::move(reader)) {}

  // The realm of the options' type, when it has been read.
  const std::shared_ptr<const ov_realm::Realm>& chosen_realm() const;
  // Whether the realm of the options' type has been read: the game's source is ready.
  bool source_ready() const { return chosen_realm() != nullptr; }
};

}  // namespace ov_app::play::feed
