#include "ov_rules/talk/words.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"
#include "ov_rules/trade/trades.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_rules::talk::words {
namespace {

std::u32string decode(std::string_view text) {
  const std::string valid = ov_base::from_utf8_lossy(text);
  std::u32string out;
  std::string_view rest = valid;
  while (!rest.empty()) {
    const auto c = ov_base::decode_utf8_char(rest);
    // The text is valid UTF-8 after the lossy pass; a failed step can only mean a bug, so skip the byte.
    out.push_back(c ? c->code_point : U'\uFFFD');
    rest.remove_prefix(c ? c->length : 1);
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) ov_base::append_utf8(out, c);
  return out;
}

bool is_sentence_end(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

bool is_word_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

// How long a shaped description may grow before it is cut: the longest kept whole, the span a cutting
// space is looked for in, and where the cut falls without one (all in characters).
struct CutRule {
  std::size_t longest;
  std::size_t cut_within;
  std::size_t cut_at;
};
constexpr CutRule kSiteCut{.longest = 110, .cut_within = 107, .cut_at = 106};
// A landmark's phrase is cut at a space before its 106th character.
constexpr CutRule kAboutCut{.longest = 105, .cut_within = 105, .cut_at = 105};
// A part before a ":" this long stands alone.
constexpr std::size_t kLongLead = 25;

}  // namespace

std::string clock_words(double hour) {
  const double whole = std::floor(hour);
  const std::int64_t h24 = ((ov_base::saturating_cast<std::int64_t>(whole) % 24) + 24) % 24;
  const std::int64_t h12 = h24 % 12 == 0 ? 12 : h24 % 12;
  const double fraction = hour - whole;
  if (fraction >= 0.25 && fraction < 0.75) return fmt::format("half past {}", kHourWords[h12 - 1]);
  if (fraction >= 0.75) return std::string(kHourWords[h12 % 12]);  // twelve is followed by one
  return std::string(kHourWords[h12 - 1]);
}

std::string hours_words(double opening, double closing) {
  return fmt::format("from {} till {}", clock_words(opening), clock_words(closing));
}

std::string shop_hours_words(std::uint8_t shop_kind) {
  const trade::trades::ShopKind& shop = trade::trades::shop_kind(shop_kind);
  return hours_words(shop.opening, shop.closing);
}

std::string list_and(std::uint32_t gold, std::uint32_t things) {
  std::string out;
  if (gold != 0) out = fmt::format("{} gold", gold);
  if (things != 0) {
    if (!out.empty()) out += " and ";
    out += things == 1 ? std::string("1 thing") : fmt::format("{} things", things);
  }
  return out.empty() ? std::string("nothing") : out;
}

namespace {

std::string shape_description(std::string_view description, std::string_view prefix, CutRule cut) {
  std::u32string text = decode(description);

  // The first sentence: up to a white space that follows a closing mark.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (ov_base::is_unicode_whitespace(text[i]) && is_sentence_end(text[i - 1])) {
      text.resize(i);
      break;
    }
  }
  while (!text.empty() && is_sentence_end(text.back())) text.pop_back();

  if (const std::size_t colon = text.find(U':'); colon != std::u32string::npos && colon >= kLongLead) {
    text.resize(colon);
  }

  const std::u32string lead = decode(prefix);
  if (text.starts_with(lead)) {
    std::size_t start = lead.size();
    while (start < text.size() && (ov_base::is_unicode_whitespace(text[start]) || text[start] == U',')) ++start;
    text.erase(0, start);
  }

  if (text.size() > cut.longest) {
    const std::size_t space = std::u32string_view(text).substr(0, cut.cut_within).rfind(U' ');
    text.resize(space != std::u32string::npos ? space : cut.cut_at);
    text.push_back(U'\u2026');
  }

  for (const std::u32string_view article : {U"The", U"An", U"A"}) {
    if (text.starts_with(article) && (text.size() == article.size() || !is_word_char(text[article.size()]))) {
      text[0] = text[0] - U'A' + U'a';
      break;
    }
  }
  return encode(text);
}

}  // namespace

std::string site_words(std::string_view description, std::string_view prefix) {
  return shape_description(description, prefix, kSiteCut);
}

std::string about_words(std::string_view description, std::string_view name) {
  return shape_description(description, name, kAboutCut);
}

std::string hours_text(std::uint8_t trade_kind) { return shop_hours_words(trade_kind); }

namespace {

// A role and the title it gives, without the two roles whose title is made from the trade word.
struct RoleTitle {
  std::string_view role;
  std::string_view title;
};
constexpr std::array<RoleTitle, 24> kRoleTitles = {{
    {"smith", "the smith"},
    {"baker", "the baker"},
    {"guard", "a guard"},
    {"miner", "a miner"},
    {"farmer", "a farmer"},
    {"cottar", "a cottar"},
    {"fisher", "a fisher"},
    {"miller", "the miller"},
    {"sawyer", "the sawyer"},
    {"priest", "the priest"},
    {"porter", "a porter"},
    {"herder", "a herder"},
    {"hunter", "a king's hunter"},
    {"hermit", "the hermit"},
    {"smelter", "a smelter"},
    {"steward", "the king's steward"},
    {"servant", "a servant"},
    {"watchman", "of the watch"},
    {"charcoal", "a charcoal burner"},
    {"ferryman", "the ferryman"},
    {"musician", "a fiddler"},
    {"innkeeper", "of the inn"},
    {"quarryman", "a quarryman"},
    {"beaconwatch", "the beacon watch"},
}};

}  // namespace

std::string role_title(std::string_view role, std::string_view trade_word) {
  if (role == "merchant") return trade_word.empty() ? std::string() : fmt::format("a merchant ({})", trade_word);
  if (role == "craftsman") return trade_word.empty() ? std::string() : fmt::format("a {}", trade_word);
  for (const RoleTitle& row : kRoleTitles) {
    if (row.role == role) return std::string(row.title);
  }
  return std::string();
}

}  // namespace ov_rules::talk::words
