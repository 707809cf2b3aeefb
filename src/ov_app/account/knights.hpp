// This file defines the knight record of the account service's answers (`KnightRecord`), its readers and the
// decoders of the knights list and of the one-knight answer (creating a knight, changing its looks). The
// reading rules are those of records.hpp.
#pragma once

#include "ov_app/account/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::account {

// A knight's skill levels.
struct Skills {
  std::uint32_t melee = 0;
  std::uint32_t ranged = 0;
  std::uint32_t nature = 0;
  std::uint32_t combat = 0;
  friend bool operator==(const Skills&, const Skills&) = default;
};

// One knight of the account.
struct KnightRecord {
  std::string id;
  std::string name;
  std::string title;
  std::uint32_t level = 0;
  std::optional<std::string> looks;      // the looks code; absent without "looks" or with a null "code"
  std::string created_at;
  std::optional<std::string> played_at;  // absent: never played
  std::optional<double> busy;            // present while in a game: seconds left (0 when not given)
  Skills skills;
  friend bool operator==(const KnightRecord&, const KnightRecord&) = default;
};

Read<KnightRecord> read_knight(json::Value value);
// The "looks" object: its "code" (a string, or null or missing for none).
Read<std::optional<std::string>> read_looks(json::Value value);
// The "busy" object: its "secondsLeft" (any number; missing gives 0).
Read<double> read_busy(json::Value value);

// An array of knights, in order.
Decoded<std::vector<KnightRecord>> decode_knights(const ov_platform::net::WebResponse& response);
// One knight.
Decoded<KnightRecord> decode_knight(const ov_platform::net::WebResponse& response);

}  // namespace ov_app::account
