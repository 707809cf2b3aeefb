/*
 * Turns a leaderboard response into a BoardAnswer: read_board hands read_answer to the account
 * client's decoder, and read_answer passes the nested parts on to read_mine and read_rows, which
 * calls read_row for each item. The first value of a wrong type ends the whole reading, so no
 * partly filled answer gets out. Missing keys keep the defaults of the struct, and unknown keys
 * are skipped.
 */
#include "ov_app/screens/boards/answer.hpp"

#include "ov_app/account/knights.hpp"
#include "ov_app/account/records.hpp"

namespace ov_app::ui::screens::boards {
namespace {

using account::json::Kind;
using account::json::Member;
using account::json::Value;
using account::Read;
using account::ReadError;

Read<BoardRow> read_row(Value value) {
  if (value.kind() != Kind::Object) return std::unexpected(ReadError{});
  BoardRow row;
  for (const Member member : value.members()) {
    // Starts as success, so a key that no branch knows passes the check below and is ignored.
    Read<void> read;
    if (member.key == "knightId") {
      read = account::read_text(member.value, row.knightId);
    } else if (member.key == "name") {
      read = account::read_text(member.value, row.name);
    } else if (member.key == "title") {
      read = account::read_text(member.value, row.title);
    } else if (member.key == "looks") {
      // The result is itself optional: an object without a code gives no looks, which is not an
      // error, while null is one.
      auto looks = account::read_looks(member.value);
      if (!looks) return std::unexpected(looks.error());
      row.looks = std::move(*looks);
    } else if (member.key == "value") {
      // Unlike rank and level, which go through read_count, the value may have a fraction or be
      // negative.
      const auto number = member.value.number();
      if (!number) return std::unexpected(ReadError{});
      row.value = *number;
    } else if (member.key == "rank") {
      read = account::read_count(member.value, row.rank);
    } else if (member.key == "level") {
      read = account::read_count(member.value, row.level);
    }
    if (!read) return std::unexpected(read.error());
  }
  return row;
}

Read<BoardMine> read_mine(Value value) {
  if (value.kind() != Kind::Object) return std::unexpected(ReadError{});
  BoardMine mine;
  for (const Member member : value.members()) {
    if (member.key == "knightId") {
      if (!account::read_text(member.value, mine.knightId)) return std::unexpected(ReadError{});
    } else if (member.key == "rows") {
      // The same reader as for the top list, so one bad row here also fails the whole answer.
      auto rows = read_rows(member.value);
      if (!rows) return std::unexpected(rows.error());
      mine.rows = std::move(*rows);
    }
  }
  return mine;
}

Read<BoardAnswer> read_answer(Value value) {
  if (value.kind() != Kind::Object) return std::unexpected(ReadError{});
  BoardAnswer answer;
  for (const Member member : value.members()) {
    Read<void> read;
    if (member.key == "board") {
      read = account::read_text(member.value, answer.board);
    } else if (member.key == "period") {
      read = account::read_text(member.value, answer.period);
    } else if (member.key == "top") {
      auto rows = read_rows(member.value);
      if (!rows) return std::unexpected(rows.error());
      answer.top = std::move(*rows);
    } else if (member.key == "computedAt") {
      read = account::read_nullable_text(member.value, answer.computedAt);
    } else if (member.key == "mine") {
      // Null and a missing key both leave mine unset, while {} gives a BoardMine with no rows.
      if (member.value.is_null()) {
        answer.mine.reset();
      } else {
        auto mine = read_mine(member.value);
        if (!mine) return std::unexpected(mine.error());
        answer.mine = std::move(*mine);
      }
    }
    if (!read) return std::unexpected(read.error());
  }
  return answer;
}

}  // namespace

// Keeps the order of the array and does not sort by rank; an empty array gives an empty vector.
Read<std::vector<BoardRow>> read_rows(Value value) {
  if (value.kind() != Kind::Array) return std::unexpected(ReadError{});
  std::vector<BoardRow> rows;
  for (const Value item : value.items()) {
    auto row = read_row(item);
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::expected<BoardAnswer, account::ApiError> read_board(const ov_platform::net::WebResponse& response) {
  return account::decode_with(response, read_answer);
}

std::vector<BoardRow> clone_rows(const std::vector<BoardRow>& rows) { return rows; }

}  // namespace ov_app::ui::screens::boards
