// This file defines the file in which the game keeps the rules of the worlds it made, `account-worlds.txt` in
// the user data folder. The service's world records carry no rules (a world is made with them, and the lists
// give back its name, role and members only), so a game of an account's world played on this device in a
// later run, or after signing out and in, plays by the rules kept here, found by the account's id and the
// world's. The file holds a header line, then one line a world, in key order, each ending in a line feed:
//
//   ombrevel world rules 1
//   account-7 w-night preset=normal,enemyHealth=150,...,timeOfDay=night,...,sword=true,bow=true,magic=true
//
// The rules are the world options token (account/options_text.hpp). An id is 1 to 128 bytes of printable
// ASCII without a space (`keepable_id`); a world whose ids are not is kept for the run only.
#pragma once

#include "ov_sim/kept_place.hpp"
#include "ov_sim/options.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::account {

inline constexpr std::string_view kKeptRulesFile = "account-worlds.txt";
inline constexpr std::string_view kKeptRulesHeader = "ombrevel world rules 1";
// The most worlds a read takes: a few accounts' worlds on one device, with room to spare; a longer file was
// not written by the game.
inline constexpr std::size_t kMostKeptRules = 256;
// The longest id kept, in bytes: the service's ids are far shorter.
inline constexpr std::size_t kLongestKeptId = ov_sim::kept_place::kLongestKeptId;

// The rules of the worlds made here, by (account id, world id).
using KeptRules = std::map<std::pair<std::string, std::string>, ov_sim::WorldOptions>;

// What a read of the file gives: every world whose line reads, and a text for each line that does not (the
// line's number from 1, then why), in file order.
struct KeptRulesRead {
  KeptRules rules;
  std::vector<std::string> faults;
};

// True for an id the file can hold: 1 to `kLongestKeptId` bytes, each printable ASCII other than the space, as
// the kept places hold theirs.
using ov_sim::kept_place::keepable_id;

// Reads the file's bytes. Empty bytes read as no worlds without a fault; bytes that do not begin with the
// header line read as none, with the one fault "no header: none of the worlds' rules read". A world's line
// past the first `kMostKeptRules`, or of a world listed already, is left out with its fault.
KeptRulesRead parse_kept_rules(std::string_view bytes);

// The file's text for `rules`, whose ids must all be keepable.
std::string kept_rules_text(const KeptRules& rules);

}  // namespace ov_app::account
