// This file defines the leaderboard answer of the account service (`BoardAnswer`: the top rows and the
// asking player's own part) and its decoder `read_board`, which the leaderboards screen hands to its request
// for the successful (2xx) answer. Any reading failure is "bad_answer" with the answer's status; the JSON
// reader and its rules are the account client's (ov_app/account/json.hpp).
#pragma once

#include "ov_app/account/errors.hpp"
#include "ov_app/account/helpers.hpp"
#include "ov_app/account/json.hpp"
#include "ov_platform/net/web.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::ui::screens::boards {

// One ranked knight.
struct BoardRow {
  std::string knightId;
  std::string name;
  std::string title;
  std::optional<std::string> looks;  // the looks code, when given (the screen judges it)
  double value = 0;                  // any JSON number
  std::uint32_t rank = 0;
  std::uint32_t level = 0;
  friend bool operator==(const BoardRow&, const BoardRow&) = default;
};

// The part of the board about the asking player's knight.
struct BoardMine {
  std::string knightId;
  std::vector<BoardRow> rows;
  friend bool operator==(const BoardMine&, const BoardMine&) = default;
};

struct BoardAnswer {
  std::string board;
  std::string period;
  std::vector<BoardRow> top;
  std::optional<std::string> computedAt;
  std::optional<BoardMine> mine;
  friend bool operator==(const BoardAnswer&, const BoardAnswer&) = default;
};

// The answer of a successful leaderboard request.
std::expected<BoardAnswer, account::ApiError> read_board(const ov_platform::net::WebResponse& response);

// An array of row objects.
account::Read<std::vector<BoardRow>> read_rows(account::json::Value value);

// A field-by-field copy of rows.
std::vector<BoardRow> clone_rows(const std::vector<BoardRow>& rows);

}  // namespace ov_app::ui::screens::boards
