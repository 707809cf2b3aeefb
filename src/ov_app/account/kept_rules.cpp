/*
 * Reads and writes a text of world rules, one world a line, keyed by account id and world id. Each
 * line read passes the field split, the id check, the rules reader, the count limit and the
 * duplicate check in that order; the first to fail adds a fault, and reading goes on with the next
 * line. The writer puts out the same form in the map's key order.
 */
#include "ov_app/account/kept_rules.hpp"

#include "ov_app/account/options_text.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::account {
namespace {

// The three fields of a world's line, or none when it does not hold exactly three separated by single spaces.
struct Fields {
  // Views into the line given to fields_of, so they last as long as the file's bytes do.
  std::string_view account, world, rules;
};
std::optional<Fields> fields_of(std::string_view line) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) return std::nullopt;
  const Fields f{line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
  // Catches doubled or outer spaces that still leave two separators: "a  r" splits into "a", ""
  // and "r".
  if (f.account.empty() || f.world.empty() || f.rules.empty()) return std::nullopt;
  return f;
}

}  // namespace

KeptRulesRead parse_kept_rules(std::string_view bytes) {
  KeptRulesRead out;
  if (bytes.empty()) return out;
  const std::vector<std::string_view> lines = ov_base::split_lines(bytes);
  if (lines.empty() || lines.front() != kKeptRulesHeader) {
    out.faults.emplace_back("no header: none of the worlds' rules read");
    return out;
  }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const std::size_t number = n + 1;
    if (line.empty()) continue;
    const std::optional<Fields> f = fields_of(line);
    if (!f) {
      out.faults.push_back(fmt::format("line {}: not an account, a world and its rules", number));
      continue;
    }
    // The same test guards kept_rules_text, so whatever is read here can be written again.
    if (!keepable_id(f->account) || !keepable_id(f->world)) {
      out.faults.push_back(fmt::format("line {}: an id that is not 1 to {} printable characters", number,
                                       kLongestKeptId));
      continue;
    }
    const std::expected<ov_sim::WorldOptions, OptionsFault> rules = read_world_options(f->rules);
    if (!rules) {
      out.faults.push_back(fmt::format("line {}: the rules don't read ({})", number, rules.error().error));
      continue;
    }
    // Counts worlds kept, so faulty lines use up no place. Once the limit is reached, a repeated
    // world gets this fault and not the one below.
    if (out.rules.size() >= kMostKeptRules) {
      out.faults.push_back(fmt::format("line {}: past {} worlds", number, kMostKeptRules));
      continue;
    }
    // try_emplace leaves an existing entry as it is, so a world's first readable line wins.
    if (!out.rules.try_emplace({std::string(f->account), std::string(f->world)}, *rules).second) {
      out.faults.push_back(fmt::format("line {}: the world is listed already", number));
    }
  }
  return out;
}

std::string kept_rules_text(const KeptRules& rules) {
  std::string text(kKeptRulesHeader);
  text.push_back('\n');
  for (const auto& [key, options] : rules) {
    // A space or line feed in an id would change how the line splits on the next read, so the
    // caller must filter ids beforehand.
    if (!keepable_id(key.first) || !keepable_id(key.second)) {
      ov_base::fatal("kept rules under an id the file cannot hold");
    }
    text += fmt::format("{} {} {}\n", key.first, key.second, world_options_text(options));
  }
  return text;
}

}  // namespace ov_app::account
